// Process set-up, signals and exit on POSIX systems.
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/console.h"
#include "platform/posix/removed_on_break.h"

namespace trovel::platform {
namespace {

// A descriptor from 0 to 2 that is closed would be taken by the next open.
// It is filled with /dev/null where there is one; where there is none (a
// minimal chroot or container), with the root directory, opened for
// reading, on which every write fails. Either way no file of the tool can
// land there. Should both fail, the files of the tool still move above 2
// by themselves (files.h); the console, noted as closed beforehand, stays
// silent in any case.
void OccupyStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // The lowest free descriptor is handed out first: this one.
      int placeholder = open("/dev/null", O_RDWR);
      if (placeholder < 0) {
        placeholder = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      }
      if (placeholder != fd && placeholder >= 0) {
        close(placeholder);  // not where it was meant to go: never leave it
      }
    }
  }
}

// The copy that a break removes (removed_on_break.h): written only while
// the break is held back, so the handler never sees half a name.
volatile sig_atomic_t removal_armed = 0;
int removal_directory = -1;
char removal_name[256];

// Console text is never buffered, so there is nothing to flush: the
// handler removes the copy of an in-place conversion, if there is one, and
// ends the process, with async-signal-safe calls alone.
extern "C" void EndRunOnBreak(int /*signal*/) {
  if (removal_armed != 0) {
    unlinkat(removal_directory, removal_name, 0);
  }
  _exit(kBreakExitCode);
}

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

namespace posix {

void RemoveOnBreak(int directory, const char* name) {
  removal_armed = 0;
  removal_directory = directory;
  const std::size_t length =
      std::min(std::strlen(name), sizeof removal_name - 1);
  std::memcpy(removal_name, name, length);
  removal_name[length] = '\0';
  removal_armed = 1;
}

void RemoveNothingOnBreak() { removal_armed = 0; }

BreakHeldBack::BreakHeldBack() {
  sigset_t breaks;
  sigemptyset(&breaks);
  sigaddset(&breaks, SIGINT);
  sigprocmask(SIG_BLOCK, &breaks, &before_);
}

BreakHeldBack::~BreakHeldBack() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

}  // namespace posix

void PrepareProcess() {
  NoteStandardStreams();
  OccupyStandardDescriptors();
  HandleKeyboardBreak();
  IgnoreSignal(SIGXFSZ);  // a file-size limit fails the write: error 5
  IgnoreSignal(SIGPIPE);  // a console with no reader fails silently
}

Arguments CommandArguments(int argc, char** argv) {
  return ArgumentsAfterProgramName(argc, argv);
}

void EndProcess(int code) { std::exit(code); }

}  // namespace trovel::platform
