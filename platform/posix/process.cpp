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

// The signals that end a run by default besides the break: the terminal
// closed, a request to end, a quit. They remove the copy too.
constexpr int kEndingSignals[] = {SIGHUP, SIGTERM, SIGQUIT};

void RemoveTheCopy() {
  if (removal_armed != 0) {
    unlinkat(removal_directory, removal_name, 0);
  }
}

// Console text is never buffered, so there is nothing to flush: the
// handler removes the copy of an in-place conversion, if there is one, and
// ends the process, with async-signal-safe calls alone.
extern "C" void EndRunOnBreak(int /*signal*/) {
  RemoveTheCopy();
  _exit(kBreakExitCode);
}

// The other ending signals end the process as they would have, once the
// copy is gone: the signal, blocked while its handler runs, comes again
// with its default action as the handler returns.
extern "C" void EndRunOnSignal(int signal_number) {
  RemoveTheCopy();
  (void)signal(signal_number, SIG_DFL);
  (void)raise(signal_number);
}

// A signal ignored as the process started (a background job of a script,
// nohup) stays ignored.
void HandleUnlessIgnored(int signal_number, void (*handler)(int)) {
  struct sigaction current {};
  if (sigaction(signal_number, nullptr, &current) != 0 ||
      current.sa_handler == SIG_IGN) {
    return;
  }
  struct sigaction ending {};
  ending.sa_handler = handler;
  sigemptyset(&ending.sa_mask);
  sigaction(signal_number, &ending, nullptr);
}

void HandleEndingSignals() {
  HandleUnlessIgnored(SIGINT, EndRunOnBreak);
  for (const int signal_number : kEndingSignals) {
    HandleUnlessIgnored(signal_number, EndRunOnSignal);
  }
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
  for (const int signal_number : kEndingSignals) {
    sigaddset(&breaks, signal_number);
  }
  sigprocmask(SIG_BLOCK, &breaks, &before_);
}

BreakHeldBack::~BreakHeldBack() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

}  // namespace posix

void PrepareProcess() {
  NoteStandardStreams();
  OccupyStandardDescriptors();
  HandleEndingSignals();
  IgnoreSignal(SIGXFSZ);  // a file-size limit fails the write: error 5
  IgnoreSignal(SIGPIPE);  // a console with no reader fails silently
}

Arguments CommandArguments(int argc, char** argv) {
  return ArgumentsAfterProgramName(argc, argv);
}

void EndProcess(int code) { std::exit(code); }

}  // namespace trovel::platform
