// Runs the built trovel binary as a real process in a scratch directory
// and collects what it did: exit code, console text, error output. A test
// may act on the run while it goes on, and watch it for the run invariant.
#ifndef TROVEL_TESTS_SUPPORT_LAUNCH_H_
#define TROVEL_TESTS_SUPPORT_LAUNCH_H_

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/observe.h"

namespace trovel::testing {

// How standard output is set up for the child.
enum class ConsoleMode {
  kCaptured,    // a file that the harness reads afterwards
  kClosed,      // descriptor 1 closed at start
  kBrokenPipe,  // a pipe whose reader has gone
};

using Words = std::vector<std::string>;

// The user and group that an unprivileged launch runs as, when root.
inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNoGroup = 65534;

// Resource limits of the child: (RLIMIT_FSIZE, 40000) is `ulimit -f`, in
// bytes.
using Limits = std::vector<std::pair<int, unsigned long>>;

// A standard stream sent to a named file, as a shell's `>` (the file
// emptied first) or `>>` (appended to) sends it.
struct Redirection {
  std::string path;
  bool append = true;
};

class RunningTrovel;

// What a test does while the tool runs: feeds or drains a FIFO
// (tests/support/fifo.h), changes or removes a file, sends a signal. It is
// given the running tool, and notes in `end` what only it knows of the
// run: on the input's side what the input held as the run read it and
// what the test left at the input's name, on the output's side what an
// output FIFO gave out or what the test left at the output's name. The
// tool is waited for once it returns.
using During = std::function<void(RunningTrovel& running, RunEnd& end)>;

struct Launch {
  Launch(Words words, std::string directory)
      : arguments(std::move(words)), working_directory(std::move(directory)) {}

  Words arguments;  // passed as a list: no shell
  std::string working_directory;
  ConsoleMode console = ConsoleMode::kCaptured;
  int standard_input = -1;  // a descriptor to use as fd 0; -1: /dev/null
  bool close_standard_input = false;
  bool close_standard_error = false;
  // Standard output into a named file in place of `console` (whose
  // capture then stays empty), or onto a descriptor the test opened
  // beforehand, as a script's `exec >> file` does; standard error into a
  // named file in place of the harness's, or on standard output's
  // descriptor (`2>&1`).
  std::optional<Redirection> console_file;
  int console_descriptor = -1;
  std::optional<Redirection> errors_file;
  bool errors_on_console = false;
  Limits limits;  // set before the tool starts, as `ulimit` does
  std::optional<mode_t> umask;
  bool ignore_keyboard_break = false;  // SIGINT ignored, as in a script
  bool unprivileged = false;           // run as nobody (when root)
  // In a private mount namespace whose /dev is an empty file system, so
  // that /dev/null cannot be opened, as in a minimal chroot or container.
  // Needs root; WhyNoEmptyDev says whether it can be made here.
  bool without_dev_null = false;
  std::optional<Words> environment;  // replaces the inherited one
  Words wrapper;  // a program that runs the tool, such as strace and its flags
  std::string program;  // a helper started in place of the tool, the same way
  During during;        // none: the tool runs alone to its end
};

struct Outcome {
  int exit_code = -1;   // -1 when a signal ended the process
  int signal = 0;       // the signal that ended it, or 0
  std::string console;  // standard output (kCaptured only)
  std::string errors;   // standard error, which must stay empty
};

class RunningTrovel {
 public:
  explicit RunningTrovel(const Launch& launch);
  RunningTrovel(const RunningTrovel&) = delete;
  RunningTrovel& operator=(const RunningTrovel&) = delete;
  ~RunningTrovel();

  void SendSignal(int signal);
  // The process started: the tool, or the wrapper that runs it.
  pid_t pid() const { return pid_; }
  // What the process has written to its console so far.
  std::string ConsoleSoFar() const;
  // Whether the process has a file of that path open now (from /proc).
  bool HoldsOpen(const std::string& path) const;
  // Waits for the end of the process; kills it after `limit`.
  Outcome Wait(std::chrono::seconds limit = std::chrono::seconds(60));

 private:
  pid_t pid_ = -1;
  std::string console_path_;
  std::string errors_path_;
  bool finished_ = false;
};

Outcome RunTrovel(const Launch& launch);

// The run of `launch` between the two snapshots of `watched`, with what
// its `during` noted; the screen is read from the console when the
// harness captured it. `outcome` receives how the process ended.
RunEvidence ObserveRun(const Watched& watched, const Launch& launch,
                       Outcome* outcome);

// Why a launch without_dev_null cannot be made on this machine; empty
// when it can.
std::string WhyNoEmptyDev();

// The tool under test is a Windows program (trovel.exe, run under Wine).
bool ToolIsWindowsProgram();

// The tool runs natively: built for this machine, started without an
// emulator, and without the sanitizers' run-time.
bool ToolRunsNatively();

// How the message of a case skipped for trovel.exe begins: the case needs
// what only Linux has.
extern const char kLinuxOnly[];

}  // namespace trovel::testing

#endif  // TROVEL_TESTS_SUPPORT_LAUNCH_H_
