#include "tests/support/launch.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string_view>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/screens.h"

#ifndef TROVEL_BINARY
#error "TROVEL_BINARY must name the built tool"
#endif
#ifndef TROVEL_TOOL_LAUNCHER
#error "TROVEL_TOOL_LAUNCHER must list the words that start the tool, if any"
#endif
#ifndef TROVEL_TOOL_SYSTEM
#error "TROVEL_TOOL_SYSTEM must name the system the tool is built for"
#endif
#ifndef TROVEL_TOOL_SANITIZED
#error "TROVEL_TOOL_SANITIZED must be 1 when the tool has the sanitizers"
#endif

namespace trovel::testing {
namespace fs = std::filesystem;

namespace {

// True when tests run as root, so unprivileged runs drop to nobody.
bool RunningAsRoot() { return geteuid() == 0; }

// A copy of the binary that an unprivileged user can reach: the build
// tree may sit in a directory only root can enter.
class ReachableBinary {
 public:
  ReachableBinary() : directory_(MakeTemporaryDirectory("trovel-bin-")) {
    path_ = directory_ + "/trovel";
    fs::copy_file(TROVEL_BINARY, path_);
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

// Says what failed without allocating: the child may be short of memory.
[[noreturn]] void ChildFails(const char* what) {
  const std::string_view parts[] = {"harness child: ", what, "\n"};
  for (const std::string_view part : parts) {
    (void)!write(STDERR_FILENO, part.data(), part.size());
  }
  _exit(126);
}

void MoveDescriptor(int from, int to) {
  if (from != to) {
    if (dup2(from, to) < 0) ChildFails("dup2");
    close(from);
  }
}

int OpenRedirection(const Redirection& redirection) {
  const int flags =
      O_WRONLY | O_CREAT | (redirection.append ? O_APPEND : O_TRUNC);
  const int descriptor = open(redirection.path.c_str(), flags, 0666);
  if (descriptor < 0) ChildFails("opening a redirection");
  return descriptor;
}

// This process alone sees a /dev that is an empty file system.
bool MakeEmptyDev() {
  return unshare(CLONE_NEWNS) == 0 &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("none", "/dev", "tmpfs", 0, nullptr) == 0;
}

// Runs in the child between fork and exec; the test process is single
// threaded, so anything may be called here. What allocates comes before
// the limits are set, so that a limit on memory meets the tool alone.
[[noreturn]] void StartChild(const Launch& launch, const std::string& binary,
                             const std::string& console_path,
                             const std::string& errors_path) {
  const int input = launch.standard_input >= 0 ? launch.standard_input
                                               : open("/dev/null", O_RDONLY);
  MoveDescriptor(input, STDIN_FILENO);

  int console = -1;
  if (launch.console_descriptor >= 0) {
    console = launch.console_descriptor;
  } else if (launch.console_file) {
    console = OpenRedirection(*launch.console_file);
  } else if (launch.console == ConsoleMode::kCaptured) {
    console = open(console_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  } else if (launch.console == ConsoleMode::kBrokenPipe) {
    int ends[2];
    if (pipe(ends) != 0) ChildFails("pipe");
    close(ends[0]);
    console = ends[1];
  }
  if (console >= 0) {
    MoveDescriptor(console, STDOUT_FILENO);
  } else {
    close(STDOUT_FILENO);
  }
  if (launch.errors_on_console) {
    if (dup2(STDOUT_FILENO, STDERR_FILENO) < 0) ChildFails("dup2");
  } else if (launch.errors_file) {
    MoveDescriptor(OpenRedirection(*launch.errors_file), STDERR_FILENO);
  } else {
    MoveDescriptor(
        open(errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
        STDERR_FILENO);
  }

  if (launch.close_standard_input) close(STDIN_FILENO);
  // Nothing else of the test process leaks into the child: a write end of
  // a pipe held there would keep the tool's input from ever ending.
  close_range(STDERR_FILENO + 1, ~0U, 0);
  if (signal(SIGPIPE, SIG_DFL) == SIG_ERR ||
      signal(SIGXFSZ, SIG_DFL) == SIG_ERR ||
      signal(SIGINT, launch.ignore_keyboard_break ? SIG_IGN : SIG_DFL) ==
          SIG_ERR) {
    ChildFails("signal");
  }

  // wrapper..., launcher..., the tool, its arguments.
  Words starters = launch.wrapper;
  starters.insert(starters.end(), ToolLauncher().begin(), ToolLauncher().end());
  std::vector<char*> argv;
  for (const std::string& word : starters) {
    argv.push_back(const_cast<char*>(word.c_str()));
  }
  argv.push_back(
      const_cast<char*>(starters.empty() ? "trovel" : binary.c_str()));
  for (const std::string& argument : launch.arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  const std::string program = starters.empty() ? binary : starters.front();
  std::vector<char*> envp;
  if (launch.environment) {
    for (const std::string& entry : *launch.environment) {
      envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);
  }

  if (launch.umask) umask(*launch.umask);
  if (chdir(launch.working_directory.c_str()) != 0) ChildFails("chdir");
  if (launch.without_dev_null && !MakeEmptyDev()) ChildFails("an empty /dev");
  if (launch.unprivileged && geteuid() == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(kNoGroup) != 0 ||
        setuid(kNobody) != 0) {
      ChildFails("dropping privileges");
    }
  }
  for (const auto& [resource, value] : launch.limits) {
    const rlimit limit{value, value};
    if (setrlimit(resource, &limit) != 0) ChildFails("setrlimit");
  }
  // The error file is closed last, so that a failing exec is still seen.
  if (launch.close_standard_error) close(STDERR_FILENO);
  if (launch.environment) {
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
  if (pid_ > 0 && !finished_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  fs::remove_all(fs::path(console_path_).parent_path());
}

void RunningTrovel::SendSignal(int signal_number) { kill(pid_, signal_number); }

std::string RunningTrovel::ConsoleSoFar() const {
  return FileExists(console_path_) ? ReadFileBytes(console_path_) : "";
}

bool RunningTrovel::HoldsOpen(const std::string& path) const {
  std::error_code error;
  const fs::path descriptors = "/proc/" + std::to_string(pid_) + "/fd";
  for (const auto& entry : fs::directory_iterator(descriptors, error)) {
    if (fs::read_symlink(entry.path(), error) == path) return true;
  }
  return false;
}

Outcome RunningTrovel::Wait(std::chrono::seconds limit) {
  Outcome outcome;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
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
  if (FileExists(errors_path_)) outcome.errors = ReadFileBytes(errors_path_);
  return outcome;
}

namespace {

Outcome RunNoting(const Launch& launch, RunEnd* end) {
  RunningTrovel running(launch);
  if (launch.during) launch.during(running, *end);
  return running.Wait();
}

}  // namespace

Outcome RunTrovel(const Launch& launch) {
  RunEnd unused;
  return RunNoting(launch, &unused);
}

RunEvidence ObserveRun(const Watched& watched, const Launch& launch,
                       Outcome* outcome) {
  return Observe(watched, [&] {
    RunEnd end;
    *outcome = RunNoting(launch, &end);
    end.exit_code = outcome->exit_code;
    if (launch.console == ConsoleMode::kCaptured && !launch.console_file) {
      end.screen = AfterBanner(outcome->console);
    }
    return end;
  });
}

std::string WhyNoEmptyDev() {
  if (!RunningAsRoot()) {
    return "an empty /dev needs root (a private mount namespace)";
  }
  static const bool can = [] {
    const pid_t child = fork();
    if (child == 0) {
      _exit(MakeEmptyDev() && access("/dev/null", F_OK) != 0 ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child &&
           WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }();
  return can ? "" : "no private mount namespace with an empty /dev here";
}

bool ToolIsWindowsProgram() {
  return std::string_view(TROVEL_TOOL_SYSTEM) == "Windows";
}

bool ToolRunsNatively() {
  return ToolLauncher().empty() && TROVEL_TOOL_SANITIZED == 0;
}

const char kLinuxOnly[] = "Linux-specific: ";

}  // namespace trovel::testing
