// Runs the built trovel binary as a real process in a scratch directory
// and collects what it did: exit code, console text, error output.
#ifndef TROVEL_TESTS_E2E_HARNESS_H_
#define TROVEL_TESTS_E2E_HARNESS_H_

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/screens.h"

namespace trovel::testing {

// How standard output is set up for the child.
enum class ConsoleMode {
  kCaptured,    // a file that the harness reads afterwards
  kClosed,      // descriptor 1 closed at start
  kBrokenPipe,  // a pipe whose reader has gone
};

using Words = std::vector<std::string>;

struct Launch {
  Launch(Words words, std::string directory)
      : arguments(std::move(words)), working_directory(std::move(directory)) {}

  Words arguments;  // passed as a list: no shell
  std::string working_directory;
  ConsoleMode console = ConsoleMode::kCaptured;
  int standard_input = -1;  // a descriptor to use as fd 0; -1: /dev/null
  bool close_standard_input = false;
  bool close_standard_error = false;
  std::optional<unsigned long> file_size_limit;  // bytes, as `ulimit -f`
  std::optional<mode_t> umask;
  bool ignore_keyboard_break = false;  // SIGINT ignored, as in a script
  bool unprivileged = false;           // run as nobody (when root)
  std::optional<Words> environment;    // replaces the inherited one
  Words wrapper;  // a program that runs the tool, such as strace and its flags
  std::string program;  // a helper started in place of the tool, the same way
};

struct Outcome {
  int exit_code = -1;   // -1 when a signal ended the process
  int signal = 0;       // the signal that ended it, or 0
  std::string console;  // standard output (kCaptured only)
  std::string errors;   // standard error, which must stay empty
  bool timed_out = false;
};

class RunningTrovel {
 public:
  explicit RunningTrovel(const Launch& launch);
  RunningTrovel(const RunningTrovel&) = delete;
  RunningTrovel& operator=(const RunningTrovel&) = delete;
  ~RunningTrovel();

  pid_t pid() const { return pid_; }
  void SendSignal(int signal);
  // What the process has written to its console so far.
  std::string ConsoleSoFar() const;
  // Waits for the end of the process; kills it after `limit`.
  Outcome Wait(std::chrono::seconds limit = std::chrono::seconds(60));

 private:
  pid_t pid_ = -1;
  std::string console_path_;
  std::string errors_path_;
  bool finished_ = false;
};

Outcome RunTrovel(const Launch& launch);

// A fresh directory for one test, removed at its end. Writable by the
// unprivileged user, so the same directory serves runs as nobody.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  ~ScratchDirectory();

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const;
  // The names of the entries in the directory, sorted.
  std::vector<std::string> Entries() const;

 private:
  std::string path_;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);  // without following links
// The bytes of a regular file (after following links), or nullopt when
// there is none by that name.
std::optional<std::string> RegularFileBytes(const std::string& path);

// Bytes in which every value occurs, in a pattern that does not repeat
// every 256 bytes, so a misplaced block shows.
std::string PatternBytes(std::size_t size, unsigned seed = 1);

// The strace program when it is there and can inject faults; empty
// otherwise.
std::string StraceWithInjection();

// True when tests run as root, so unprivileged runs drop to nobody.
bool RunningAsRoot();

// The tool under test is a Windows program (trovel.exe, run under Wine).
bool ToolIsWindowsProgram();

// How the message of a case skipped for trovel.exe begins: the case needs
// what only Linux has.
extern const char kLinuxOnly[];

// The first line of the banner; the screens after it are in screens.h.
extern const char kBannerFirstLine[];

// Splits off the three banner lines, checking their shape: the first as
// documented, the second naming the build date, the third non-empty.
// Returns the text after the banner.
std::string AfterBanner(const std::string& console);

}  // namespace trovel::testing

#endif  // TROVEL_TESTS_E2E_HARNESS_H_
