// A directory seen through sshfs, from an sshd of the test's own on
// 127.0.0.1: an unprivileged port, host and user keys made for the test in
// a scratch directory of their own, and a configuration of its own, so
// that nothing of the machine's ssh set-up is read or changed. sshfs
// numbers files by path, as the test file system does, and has the kernel
// keep attributes by default. Run as root, sshd runs as nobody, who owns
// the files it serves; otherwise as the user running the tests. Both
// processes end with the test (or with the test process, should it die),
// the mount first.
#ifndef TROVEL_TESTS_E2E_SSHFS_MOUNT_H_
#define TROVEL_TESTS_E2E_SSHFS_MOUNT_H_

#include <arpa/inet.h>
#include <grp.h>
#include <linux/magic.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace trovel::testing {

// The first of `candidates` that can be run; empty when none can.
inline std::string RunnableOf(const std::vector<std::string>& candidates) {
  for (const std::string& path : candidates) {
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

inline std::string SshdProgram() {
  return RunnableOf({"/usr/sbin/sshd", "/usr/bin/sshd", "/sbin/sshd"});
}
inline std::string SshfsProgram() {
  return RunnableOf({"/usr/bin/sshfs", "/usr/local/bin/sshfs", "/bin/sshfs"});
}
inline std::string KeygenProgram() {
  return RunnableOf({"/usr/bin/ssh-keygen", "/bin/ssh-keygen"});
}

// Why an sshfs mount cannot be made here; empty when it can.
inline std::string WhyNoSshfs() {
  if (SshdProgram().empty()) return "sshd is missing (openssh-server)";
  if (SshfsProgram().empty()) return "sshfs is missing";
  if (KeygenProgram().empty()) return "ssh-keygen is missing";
  if (access("/dev/fuse", R_OK | W_OK) != 0) return "/dev/fuse is missing";
  return "";
}

// Starts `words` as a child that ends with the test process, as the user
// `user` when that is not -1 (the test runs as root), its output into
// `log`; the child's pid, or -1.
inline pid_t StartInBackground(const std::vector<std::string>& words,
                               uid_t user, gid_t group,
                               const std::string& log) {
  std::vector<std::string> copy = words;
  std::vector<char*> argv;
  argv.reserve(copy.size() + 1);
  for (std::string& word : copy) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0 || dup2(in, STDIN_FILENO) < 0 ||
        dup2(out, STDOUT_FILENO) < 0 || dup2(out, STDERR_FILENO) < 0) {
      _exit(127);
    }
    close_range(STDERR_FILENO + 1, ~0U, 0);  // nothing else of the test's
    if (user != static_cast<uid_t>(-1) &&
        (setgroups(0, nullptr) != 0 || setgid(group) != 0 ||
         setuid(user) != 0)) {
      _exit(127);
    }
    // After the change of user, which would clear it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Ends a child that StartInBackground started, and waits for it.
inline void EndChild(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// A port on 127.0.0.1 that was free a moment ago; 0 when none was found.
inline int FreeLoopbackPort() {
  const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  close(probe);
  return port;
}

inline bool AcceptsConnections(int port) {
  const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (client < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool connected = connect(client, reinterpret_cast<sockaddr*>(&address),
                                 sizeof address) == 0;
  close(client);
  return connected;
}

inline bool Succeeds(const std::vector<std::string>& words) {
  const pid_t pid =
      StartInBackground(words, static_cast<uid_t>(-1), 0, "/dev/null");
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

class SshfsMount {
 public:
  // Shows `source` at a mount point of its own. Run as root, the files of
  // `source` are served as nobody's: the caller gives them to nobody.
  explicit SshfsMount(const std::string& source) {
    const bool root = geteuid() == 0;
    const uid_t user = root ? kServingUser : static_cast<uid_t>(-1);
    const passwd* const account = getpwuid(root ? kServingUser : geteuid());
    if (account == nullptr || !MakeKeys(root)) {
      why_not_ = "no account or keys for sshd";
      return;
    }
    // A port found free can be taken by another program before sshd binds
    // it: a few tries.
    int port = 0;
    for (int tries = 0; tries < 3 && port == 0; ++tries) {
      port = StartSshd(user);
    }
    if (port == 0) {
      why_not_ = "sshd did not start: " + ReadFileBytes(keys_ / "sshd.log");
      return;
    }
    const std::string login =
        std::string(account->pw_name) + "@127.0.0.1:" + source;
    sshfs_ = StartInBackground(
        {SshfsProgram(), "-f", "-p", std::to_string(port), "-F", "/dev/null",
         "-o",
         "IdentityFile=" + keys_ / "user_key" +
             ",StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,"
             "BatchMode=yes,LogLevel=ERROR",
         login, point_.path()},
        static_cast<uid_t>(-1), 0, keys_ / "sshfs.log");
    if (!WaitFor([&] { return IsSshfsMount() || SshfsEnded(); }) ||
        !IsSshfsMount()) {
      why_not_ = "sshfs did not mount: " + ReadFileBytes(keys_ / "sshfs.log");
    }
  }
  SshfsMount(const SshfsMount&) = delete;
  SshfsMount& operator=(const SshfsMount&) = delete;

  // The mount first, so that sshfs leaves no mount behind; then sshd.
  ~SshfsMount() {
    if (!sshfs_ended_) EndChild(sshfs_);
    if (IsSshfsMount()) umount2(point_.path().c_str(), MNT_DETACH);
    if (!sshd_ended_) EndChild(sshd_);
  }

  // Why the mount is not there; empty when it is.
  const std::string& why_not() const { return why_not_; }
  const std::string& path() const { return point_.path(); }

  // The user that sshd serves files as when the tests run as root.
  static constexpr uid_t kServingUser = 65534;   // nobody
  static constexpr gid_t kServingGroup = 65534;  // nogroup

 private:
  // sshd on a free port, as `user`; the port, or 0 when it did not start.
  int StartSshd(uid_t user) {
    const int port = FreeLoopbackPort();
    if (port == 0) return 0;
    WriteFileBytes(keys_ / "sshd_config", SshdConfig(port));
    sshd_ended_ = false;
    sshd_ = StartInBackground(
        {SshdProgram(), "-D", "-e", "-f", keys_ / "sshd_config"}, user,
        kServingGroup, keys_ / "sshd.log");
    const bool listening =
        WaitFor([&] { return AcceptsConnections(port) || SshdEnded(); }) &&
        !sshd_ended_;
    if (listening) return port;
    if (!sshd_ended_) EndChild(sshd_);
    sshd_ended_ = true;
    return 0;
  }

  bool MakeKeys(bool root) {
    for (const char* key : {"host_key", "user_key"}) {
      if (!Succeeds({KeygenProgram(), "-q", "-t", "ed25519", "-N", "", "-f",
                     keys_ / key})) {
        return false;
      }
    }
    WriteFileBytes(keys_ / "authorized_keys",
                   ReadFileBytes(keys_ / "user_key.pub"));
    // sshd reads its host key as the user it runs as, and refuses one
    // that others may read.
    return !root || chown((keys_ / "host_key").c_str(), kServingUser,
                          kServingGroup) == 0;
  }

  // Only what this test needs; PAM, since without it sshd refuses an
  // account without a password (nobody's), and sftp inside sshd, since
  // nobody has no shell.
  std::string SshdConfig(int port) const {
    return "ListenAddress 127.0.0.1\n"
           "Port " +
           std::to_string(port) +
           "\n"
           "HostKey " +
           keys_ / "host_key" +
           "\n"
           "AuthorizedKeysFile " +
           keys_ / "authorized_keys" +
           "\n"
           "PidFile none\n"
           "StrictModes no\n"
           "UsePAM yes\n"
           "PasswordAuthentication no\n"
           "KbdInteractiveAuthentication no\n"
           "PubkeyAuthentication yes\n"
           "Subsystem sftp internal-sftp\n";
  }

  bool IsSshfsMount() const {
    struct statfs file_system {};
    return statfs(point_.path().c_str(), &file_system) == 0 &&
           file_system.f_type == FUSE_SUPER_MAGIC;
  }
  bool SshdEnded() {
    sshd_ended_ = sshd_ended_ || waitpid(sshd_, nullptr, WNOHANG) == sshd_;
    return sshd_ended_;
  }
  bool SshfsEnded() {
    sshfs_ended_ = sshfs_ended_ || waitpid(sshfs_, nullptr, WNOHANG) == sshfs_;
    return sshfs_ended_;
  }

  ScratchDirectory keys_;
  ScratchDirectory point_;
  pid_t sshd_ = -1;
  pid_t sshfs_ = -1;
  bool sshd_ended_ = false;
  bool sshfs_ended_ = false;
  std::string why_not_;
};

}  // namespace trovel::testing

#endif  // TROVEL_TESTS_E2E_SSHFS_MOUNT_H_
