// The tool run inside the test process, started as its main() starts it:
// the process set up first (the standard streams noted and kept occupied,
// the signals), then the words as the operating system hands them over.
// Only there can a test replace the system calls of the platform layer.
// A run ends the process, as the tool's does, so this is called in the
// child of a death test.
#ifndef TROVEL_TESTS_SUPPORT_IN_PROCESS_H_
#define TROVEL_TESTS_SUPPORT_IN_PROCESS_H_

#include <functional>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace trovel::testing {

struct InProcessRun {
  std::string working_directory;
  std::vector<const char*> words;  // the command line after the program name
  // Standard output into this file, emptied first as a shell's `>` does,
  // or appended to as `>>` does; empty: the test process's own.
  std::string console_file;
  bool console_appended = false;
  // A descriptor put in place of standard error (see ErrorStreamPipe);
  // -1: the test process's own, which a death test captures in a file.
  int error_stream = -1;
  // Standard descriptors (0 to 2) closed when the process starts and left
  // closed by its set-up, as where neither /dev/null nor the root
  // directory can be opened to fill them.
  std::vector<int> closed_streams;
  // Called once the process is set up, just before the run: the place to
  // plant fake system calls, which the set-up never uses.
  std::function<void()> before_run;
};

// The exit code of a run whose own set-up failed here.
inline constexpr int kInProcessSetUpFailed = 126;

[[noreturn]] void RunToolInThisProcess(const InProcessRun& run);

// Standard error of a run as a pipe, read once the run has ended: like a
// terminal, a stream that holds no content, so the line of a refusal is
// written there whatever file the run could not examine. The run's few
// lines fit in the pipe, so the run never waits for a reader.
class ErrorStreamPipe {
 public:
  ErrorStreamPipe();

  int writer() const { return writer_.get(); }
  // What the run wrote; closes the writing end first.
  std::string ReadAfterRun();

 private:
  Descriptor reader_;
  Descriptor writer_;
};

}  // namespace trovel::testing

#endif  // TROVEL_TESTS_SUPPORT_IN_PROCESS_H_
