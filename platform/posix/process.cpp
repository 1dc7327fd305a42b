// Process set-up, signals and exit on POSIX systems.
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace trovel::platform {
namespace {

// A descriptor from 0 to 2 that is closed would be taken by the next open,
// and console text would then be written into that file.
void OccupyStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // The lowest free descriptor is handed out first: this one.
      (void)open("/dev/null", O_RDWR);
    }
  }
}

// Console text is never buffered, so there is nothing to flush: the
// handler only ends the process, with an async-signal-safe call.
extern "C" void EndRunOnBreak(int /*signal*/) { _exit(kBreakExitCode); }

void HandleKeyboardBreak() {
  struct sigaction current {};
  if (sigaction(SIGINT, nullptr, &current) != 0 ||
      current.sa_handler == SIG_IGN) {
    return;  // a background job of a script: breaks stay ignored
  }
  struct sigaction on_break {};
  on_break.sa_handler = EndRunOnBreak;
  sigemptyset(&on_break.sa_mask);
  sigaction(SIGINT, &on_break, nullptr);
}

void IgnoreSignal(int signal_number) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(signal_number, &ignore, nullptr);
}

}  // namespace

void PrepareProcess() {
  OccupyStandardDescriptors();
  HandleKeyboardBreak();
  IgnoreSignal(SIGXFSZ);  // a file-size limit fails the write: error 5
  IgnoreSignal(SIGPIPE);  // a console with no reader fails silently
}

std::vector<std::string> CommandArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    arguments.emplace_back(argv[i]);
  }
  return arguments;
}

void EndProcess(int code) { std::exit(code); }

}  // namespace trovel::platform
