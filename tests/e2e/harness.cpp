/*
 * Runs the built tool in a child process, with its error output and, if captured, its console sent
 * to files in a temporary directory, then reports how it ended and what it wrote. The constructor
 * picks the binary and forks, StartChild arranges the child and execs, Wait polls until the end
 * and reads the files, and the destructor kills a child nobody waited for and removes the
 * directory. Trouble in the parent becomes a gtest failure; trouble in the child becomes a message
 * on its standard error and exit code 126. The remaining functions prepare and read files, make
 * test data, probe strace and check the banner.
 */
#include "tests/e2e/harness.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string_view>
#include <thread>

#ifndef TROVEL_BINARY
#error "TROVEL_BINARY must name the built tool"
#endif
#ifndef TROVEL_TOOL_LAUNCHER
#error "TROVEL_TOOL_LAUNCHER must list the words that start the tool, if any"
#endif
#ifndef TROVEL_TOOL_SYSTEM
#error "TROVEL_TOOL_SYSTEM must name the system the tool is built for"
#endif
#ifndef TROVEL_BUILD_DATE
#error "TROVEL_BUILD_DATE must be the date the tool was built with"
#endif

namespace trovel::testing {
namespace fs = std::filesystem;

const char kBannerFirstLine[] = "TROVELLINE  version 1.02\r\n";

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// A TMPDIR that is set but empty counts as unset.
std::string TemporaryRoot() {
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
}

std::string MakeTemporaryDirectory(const std::string& prefix) {
  std::string pattern = TemporaryRoot() + "/" + prefix + "XXXXXX";
  // mkdtemp replaces the six X's in place, so pattern then holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed for " << pattern;
  }
  return pattern;
}

// A copy of the binary that an unprivileged user can reach: the build
// tree may sit in a directory only root can enter.
class ReachableBinary {
 public:
  ReachableBinary() : directory_(MakeTemporaryDirectory("trovel-bin-")) {
    path_ = directory_ + "/trovel";
    fs::copy_file(TROVEL_BINARY, path_);
    // mkdtemp creates the directory with mode 0700, which would keep any other user from reaching
    // the copy inside.
    chmod(directory_.c_str(), 0755);
    chmod(path_.c_str(), 0755);
  }
  ~ReachableBinary() { fs::remove_all(directory_); }
  const std::string& path() const { return path_; }

 private:
  std::string directory_;
  std::string path_;
};

// The program and its first arguments that start the tool, when it is built
// for another machine: Wine for trovel.exe, qemu-user for another
// processor. Empty for a tool of this machine.
const Words& ToolLauncher() {
  static const Words launcher = {TROVEL_TOOL_LAUNCHER};
  return launcher;
}

// The copy is made once, at the first launch that needs it, and shared by later ones. This has to
// be called before the fork: in the child, the static would be built anew for each run and never
// cleaned up.
const std::string& BinaryFor(const Launch& launch) {
  if (!launch.program.empty()) {
    return launch.program;
  }
  static const std::string built = TROVEL_BINARY;
  if (!(launch.unprivileged && RunningAsRoot())) {
    return built;
  }
  static const ReachableBinary reachable;
  return reachable.path();
}

[[noreturn]] void ChildFails(const char* what) {
  const std::string text = std::string("harness child: ") + what + "\n";
  (void)!write(STDERR_FILENO, text.data(), text.size());
  // _exit skips static destructors; with exit, the child would delete the ReachableBinary
  // directory that the parent still uses.
  _exit(126);
}

void MoveDescriptor(int from, int to) {
  // When both numbers are equal, closing `from` would close the target itself. A failed open
  // arrives here as -1, makes dup2 fail and so ends the child.
  if (from != to) {
    if (dup2(from, to) < 0) ChildFails("dup2");
    close(from);
  }
}

// Runs in the child between fork and exec; the test process is single
// threaded, so anything may be called here.
[[noreturn]] void StartChild(const Launch& launch, const std::string& binary,
                             const std::string& console_path,
                             const std::string& errors_path) {
  const int input = launch.standard_input >= 0 ? launch.standard_input
                                               : open("/dev/null", O_RDONLY);
  MoveDescriptor(input, STDIN_FILENO);

  int console = -1;
  if (launch.console == ConsoleMode::kCaptured) {
    console = open(console_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  } else if (launch.console == ConsoleMode::kBrokenPipe) {
    int ends[2];
    if (pipe(ends) != 0) ChildFails("pipe");
    // With no reader left, the tool's first write to the console meets a broken pipe.
    close(ends[0]);
    console = ends[1];
  }
  if (console >= 0) {
    MoveDescriptor(console, STDOUT_FILENO);
  } else {
    close(STDOUT_FILENO);
  }
  // If standard output was closed above, this open gets descriptor 1, the lowest free one; the
  // move copies it to 2 and closes 1 again, so standard output stays closed.
  MoveDescriptor(open(errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                 STDERR_FILENO);

  if (launch.close_standard_input) close(STDIN_FILENO);
  // Nothing else of the test process leaks into the child: a write end of
  // a pipe held there would keep the tool's input from ever ending.
  close_range(STDERR_FILENO + 1, ~0U, 0);
  // exec keeps ignored signals ignored, so one ignored by the test process would stay so in the
  // tool unless reset here. The same rule carries ignore_keyboard_break across the exec.
  if (signal(SIGPIPE, SIG_DFL) == SIG_ERR ||
      signal(SIGXFSZ, SIG_DFL) == SIG_ERR ||
      signal(SIGINT, launch.ignore_keyboard_break ? SIG_IGN : SIG_DFL) ==
          SIG_ERR) {
    ChildFails("signal");
  }
  if (launch.file_size_limit) {
    const rlimit limit{*launch.file_size_limit, *launch.file_size_limit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) ChildFails("setrlimit");
  }
  if (launch.umask) umask(*launch.umask);
  if (chdir(launch.working_directory.c_str()) != 0) ChildFails("chdir");
  // Comes after the console and error files are opened, since their directory is closed to other
  // users. Groups go before the user: once setuid has given up root, they could no longer be
  // changed.
  if (launch.unprivileged && geteuid() == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(kNoGroup) != 0 ||
        setuid(kNobody) != 0) {
      ChildFails("dropping privileges");
    }
  }

  // wrapper..., launcher..., the tool, its arguments.
  Words starters = launch.wrapper;
  starters.insert(starters.end(), ToolLauncher().begin(), ToolLauncher().end());
  // Holds bare pointers into starters, binary and launch, so none of these strings may change
  // before the exec.
  std::vector<char*> argv;
  for (const std::string& word : starters) {
    argv.push_back(const_cast<char*>(word.c_str()));
  }
  // Started directly, the tool sees "trovel" as its argv[0]. Behind a wrapper or launcher, this
  // place holds the binary's path, as in `strace -o log /path/to/trovel in.txt out.txt`.
  argv.push_back(
      const_cast<char*>(starters.empty() ? "trovel" : binary.c_str()));
  for (const std::string& argument : launch.arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  // The error file is closed last, so that a failing exec is still seen.
  if (launch.close_standard_error) close(STDERR_FILENO);
  // execvp looks a bare name up in PATH; execve does not, so a launch with its own environment
  // needs a program given by path.
  const std::string program = starters.empty() ? binary : starters.front();
  if (launch.environment) {
    std::vector<char*> envp;
    for (const std::string& entry : *launch.environment) {
      envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);
    execve(program.c_str(), argv.data(), envp.data());
  } else {
    execvp(program.c_str(), argv.data());
  }
  ChildFails("exec");
}

}  // namespace

RunningTrovel::RunningTrovel(const Launch& launch) {
  const std::string directory = MakeTemporaryDirectory("trovel-console-");
  console_path_ = directory + "/stdout";
  errors_path_ = directory + "/stderr";
  const std::string& binary = BinaryFor(launch);
  pid_ = fork();
  if (pid_ == 0) {
    StartChild(launch, binary, console_path_, errors_path_);
  }
  if (pid_ < 0) {
    ADD_FAILURE() << "fork failed";
  }
}

RunningTrovel::~RunningTrovel() {
  // After Wait the child is reaped and its number may belong to another process, so finished_
  // prevents the kill. The waitpid leaves no zombie and ensures nothing writes to the directory
  // while it is removed.
  if (pid_ > 0 && !finished_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  fs::remove_all(fs::path(console_path_).parent_path());
}

void RunningTrovel::SendSignal(int signal_number) { kill(pid_, signal_number); }

std::string RunningTrovel::ConsoleSoFar() const {
  // The child creates this file some time after the fork, and only when the console is captured.
  return FileExists(console_path_) ? ReadFileBytes(console_path_) : "";
}

Outcome RunningTrovel::Wait(std::chrono::seconds limit) {
  Outcome outcome;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  // WNOHANG returns 0 while the child still runs. Past the deadline the child is killed and then
  // reaped with a blocking wait, so status is set for the decoding below.
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      outcome.timed_out = true;
      ADD_FAILURE() << "trovel did not end within " << limit.count() << " s";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  finished_ = true;
  if (WIFEXITED(status)) {
    outcome.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
  }
  if (FileExists(console_path_)) outcome.console = ReadFileBytes(console_path_);
  outcome.errors = ReadFileBytes(errors_path_);
  return outcome;
}

Outcome RunTrovel(const Launch& launch) {
  RunningTrovel running(launch);
  return running.Wait();
}

ScratchDirectory::ScratchDirectory()
    : path_(MakeTemporaryDirectory("trovel-test-")) {
  // Lets a tool that runs as another user create files here; chmod, unlike a creation mode, is not
  // narrowed by the umask.
  chmod(path_.c_str(), 0777);
}

ScratchDirectory::~ScratchDirectory() { fs::remove_all(path_); }

std::string ScratchDirectory::operator/(const std::string& name) const {
  return path_ + "/" + name;
}

std::vector<std::string> ScratchDirectory::Entries() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator gives no fixed order, and tests need one to compare.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  // In pieces rather than by character: fast in unoptimised builds too.
  std::string bytes;
  std::string piece(1 << 16, '\0');
  // The last, short read fails but still delivers bytes, hence the gcount test: 100000 bytes
  // arrive as 65536, then 34464, and the next read yields 0 and ends the loop.
  while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) ||
         in.gcount() > 0) {
    bytes.append(piece, 0, static_cast<std::size_t>(in.gcount()));
  }
  return bytes;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

bool FileExists(const std::string& path) {
  struct stat status {};
  // lstat does not follow links, so a dangling symbolic link counts as existing.
  return lstat(path.c_str(), &status) == 0;
}

std::optional<std::string> RegularFileBytes(const std::string& path) {
  struct stat status {};
  // Checked before opening, because opening a FIFO could block; links are followed here.
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::nullopt;
  }
  return ReadFileBytes(path);
}

// The same size and seed give the same bytes everywhere, as the standard fixes mt19937's output.
// With size 262, bytes 0 to 255 count up, the first draw fills 256 to 259, lowest byte first, and
// the second fills 260 and 261.
std::string PatternBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  // Every value early on, then random bytes, four from each number drawn.
  std::size_t i = 0;
  for (; i < size && i < 256; ++i) bytes[i] = static_cast<char>(i);
  for (; i < size; i += 4) {
    std::uint32_t drawn = static_cast<std::uint32_t>(random());
    for (std::size_t k = i; k < size && k < i + 4; ++k, drawn >>= 8) {
      bytes[k] = static_cast<char>(drawn & 0xFF);
    }
  }
  return bytes;
}

std::string StraceWithInjection() {
  // Fault injection came with strace 4.15; a run that injects nothing
  // into `true` tells whether this one has it and may trace at all.
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execlp("strace", "strace", "-o", "/dev/null", "-e", "trace=getpid", "-e",
           "inject=getpid:retval=1", "true", static_cast<char*>(nullptr));
    // Reached only when strace could not be started; the nonzero code makes the probe return an
    // empty string.
    _exit(127);
  }
  int status = -1;
  if (child < 0 || waitpid(child, &status, 0) != child) return "";
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "strace" : "";
}

bool RunningAsRoot() { return geteuid() == 0; }

bool ToolIsWindowsProgram() {
  return std::string_view(TROVEL_TOOL_SYSTEM) == "Windows";
}

const char kLinuxOnly[] = "Linux-specific: ";

std::string AfterBanner(const std::string& console) {
  std::istringstream lines(console);
  std::string banner[3];
  std::size_t length = 0;
  for (std::string& line : banner) {
    std::getline(lines, line);  // keeps the CR
    // getline drops the newline, so it is put back to make length count console bytes. A console
    // that ends early gets newlines it never had: an empty one gives length 3, more than its size,
    // and the result is empty.
    line += '\n';
    length += line.size();
  }
  EXPECT_EQ(banner[0], kBannerFirstLine);
  EXPECT_NE(banner[1].find(TROVEL_BUILD_DATE), std::string::npos)
      << "second banner line lacks the build date: " << banner[1];
  EXPECT_GT(banner[2].size(), 2u);
  for (const std::string& line : banner) {
    EXPECT_EQ(line.substr(line.size() >= 2 ? line.size() - 2 : 0), "\r\n");
  }
  return length <= console.size() ? console.substr(length) : std::string();
}

}  // namespace trovel::testing
