// The process: its arguments, its start-up set-up, its signals and its end.
#ifndef TROVEL_PLATFORM_PROCESS_H_
#define TROVEL_PLATFORM_PROCESS_H_

#include <cstddef>

namespace trovel::platform {

// The exit code of a run that a keyboard break ended.
inline constexpr int kBreakExitCode = 255;

// Make the process ready before anything is opened: keep standard input,
// output and error occupied (so no file the tool opens can take their
// place and receive console text), let a keyboard break end the run with
// kBreakExitCode (unless breaks were ignored when the process started),
// have it and the other signals that end a run remove the copy of an
// in-place conversion first, and let a file-size limit or a closed console
// fail a write instead of killing the process.
void PrepareProcess();

// The arguments as the operating system delivers them, without the
// program's own name: texts ended by NUL, valid to the end of the process.
struct Arguments {
  const char* const* texts = nullptr;
  std::size_t count = 0;
};
Arguments CommandArguments(int argc, char** argv);

// The C runtime's words after the program's own name, used where they
// are: nothing is copied or allocated.
inline Arguments ArgumentsAfterProgramName(int argc, char** argv) {
  Arguments arguments;
  if (argc > 1) {
    arguments.texts = argv + 1;
    arguments.count = static_cast<std::size_t>(argc - 1);
  }
  return arguments;
}

// End the process with the given exit code.
[[noreturn]] void EndProcess(int code);

}  // namespace trovel::platform

#endif  // TROVEL_PLATFORM_PROCESS_H_
