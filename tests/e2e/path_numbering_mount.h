// A directory seen through a FUSE mount that numbers files by path, as
// share mounts do (tests/fuse/path_numbered_fs.cpp): a hard link, or on a
// mount that ignores letter case another case of a name, shows another
// inode number for the same file. A mount may also have the kernel keep
// each name's attributes, as libfuse does by default and sshfs does, so
// that a name looked at shortly before shows them older than another name
// of the file that has changed it since. The file system runs in the
// foreground for one test and is unmounted at its end.
#ifndef TROVEL_TESTS_E2E_PATH_NUMBERING_MOUNT_H_
#define TROVEL_TESTS_E2E_PATH_NUMBERING_MOUNT_H_

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sshfs_mount.h"

namespace trovel::testing {

// Which mount a row runs on. Those that keep attributes keep them for
// libfuse's default second, or (Long) for an hour, longer than any row;
// sshfs (sshfs_mount.h) keeps them as it does by default.
enum class Mount {
  kNone,
  kPathNumbered,
  kPathNumberedIgnoringCase,
  kPathNumberedKeepingAttributes,
  kPathNumberedKeepingAttributesLong,
  kPathNumberedIgnoringCaseKeepingAttributes,
  kPathNumberedIgnoringCaseKeepingAttributesLong,
  kSshfs,
};

inline bool IgnoresCase(Mount mount) {
  return mount == Mount::kPathNumberedIgnoringCase ||
         mount == Mount::kPathNumberedIgnoringCaseKeepingAttributes ||
         mount == Mount::kPathNumberedIgnoringCaseKeepingAttributesLong;
}

// The test file system's option for how long attributes are kept; empty
// for a mount that keeps none.
inline std::string KeepingOption(Mount mount) {
  switch (mount) {
    case Mount::kPathNumberedKeepingAttributes:
    case Mount::kPathNumberedIgnoringCaseKeepingAttributes:
      return "--keep-attributes";
    case Mount::kPathNumberedKeepingAttributesLong:
    case Mount::kPathNumberedIgnoringCaseKeepingAttributesLong:
      return "--keep-attributes=3600";
    default:
      return "";
  }
}

inline bool KeepsAttributes(Mount mount) {
  return !KeepingOption(mount).empty() || mount == Mount::kSshfs;
}

// Why a path-numbering mount cannot be made here; empty when it can.
inline std::string WhyNoPathNumberingMount() {
  if (*TROVEL_TEST_FS == '\0') {
    return "the test file system was not built (libfuse3 and pkg-config "
           "missing at configure time)";
  }
  if (access("/dev/fuse", R_OK | W_OK) != 0) {
    return "/dev/fuse is missing";
  }
  return "";
}

inline bool IsFuseMount(const std::string& path) {
  struct statfs file_system {};
  return statfs(path.c_str(), &file_system) == 0 &&
         file_system.f_type == FUSE_SUPER_MAGIC;
}

class PathNumberingMount {
 public:
  // Shows `source` at a mount point of its own.
  PathNumberingMount(const std::string& source, Mount mount) {
    std::vector<std::string> words = {TROVEL_TEST_FS};
    if (IgnoresCase(mount)) words.push_back("--ignore-case");
    const std::string keeping = KeepingOption(mount);
    if (!keeping.empty()) words.push_back(keeping);
    words.insert(words.end(), {source, point_.path()});
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive the test
      execv(TROVEL_TEST_FS, argv.data());
      _exit(127);
    }
    mounted_ = pid_ > 0 &&
               WaitFor([&] { return IsFuseMount(point_.path()) || Ended(); }) &&
               IsFuseMount(point_.path());
  }
  PathNumberingMount(const PathNumberingMount&) = delete;
  PathNumberingMount& operator=(const PathNumberingMount&) = delete;

  // SIGTERM makes libfuse unmount and end; a mount left behind by a file
  // system that could not is detached.
  ~PathNumberingMount() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (IsFuseMount(point_.path())) umount2(point_.path().c_str(), MNT_DETACH);
  }

  bool mounted() const { return mounted_; }
  std::string operator/(const std::string& name) const { return point_ / name; }
  const std::string& path() const { return point_.path(); }

 private:
  bool Ended() {
    ended_ = ended_ || waitpid(pid_, nullptr, WNOHANG) == pid_;
    return ended_;
  }

  ScratchDirectory point_;
  pid_t pid_ = -1;
  bool ended_ = false;
  bool mounted_ = false;
};

// Run as root, sshd serves the files as nobody's: the scratch directory's
// entries are given to nobody.
inline void GiveToTheServingUser(const ScratchDirectory& dir) {
  if (geteuid() != 0) return;
  for (const std::string& name : dir.Entries()) {
    EXPECT_EQ(lchown((dir / name).c_str(), SshfsMount::kServingUser,
                     SshfsMount::kServingGroup),
              0)
        << name;
  }
}

// Where a row's run is made: the scratch directory itself, or that
// directory seen through a path-numbering mount (with the reason when
// there is none here; a mount that fails where it could be made fails the
// test as well).
class RunPlace {
 public:
  RunPlace(const ScratchDirectory& dir, Mount mount) : dir_(dir) {
    if (mount == Mount::kNone) return;
    if (ToolIsWindowsProgram()) {
      why_not_ = std::string(kLinuxOnly) + "FUSE mounts";
      return;
    }
    why_not_ =
        mount == Mount::kSshfs ? WhyNoSshfs() : WhyNoPathNumberingMount();
    if (!why_not_.empty()) return;
    if (mount == Mount::kSshfs) {
      GiveToTheServingUser(dir);
      sshfs_.emplace(dir.path());
      why_not_ = sshfs_->why_not();
    } else {
      mount_.emplace(dir.path(), mount);
      if (!mount_->mounted()) why_not_ = "the FUSE file system did not mount";
    }
    if (!why_not_.empty()) ADD_FAILURE() << why_not_;
  }
  const std::string& why_not() const { return why_not_; }
  const std::string& path() const {
    if (mount_) return mount_->path();
    return sshfs_ ? sshfs_->path() : dir_.path();
  }

 private:
  const ScratchDirectory& dir_;
  std::optional<PathNumberingMount> mount_;
  std::optional<SshfsMount> sshfs_;
  std::string why_not_;
};

// On a mount that keeps attributes, the names of a run looked at first, as
// `stat` or `ls -l` does just before the run: the kernel keeps what each
// showed.
inline void LookAt(const std::string& directory, const Words& names) {
  for (const std::string& name : names) {
    std::string path = directory;
    path.append("/").append(name);
    struct stat status {};
    (void)stat(path.c_str(), &status);
  }
}

// A file changed through `path`, a line appended to it or (`empty`) cut to
// nothing, as `echo x >> IN.TXT` or a shell's `>` does: another name of it
// that was looked at before keeps its older attributes.
inline void ChangeThrough(const std::string& path, bool empty = false) {
  const int fd =
      open(path.c_str(), O_WRONLY | (empty ? O_TRUNC : O_APPEND) | O_CLOEXEC);
  ASSERT_GE(fd, 0) << path;
  constexpr char kLine[] = "more\r\n";
  if (!empty) {
    EXPECT_EQ(write(fd, kLine, sizeof kLine - 1),
              static_cast<ssize_t>(sizeof kLine - 1));
  }
  close(fd);
}

}  // namespace trovel::testing

#endif  // TROVEL_TESTS_E2E_PATH_NUMBERING_MOUNT_H_
