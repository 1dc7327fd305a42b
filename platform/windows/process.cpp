// Process set-up, keyboard breaks, arguments and exit on Windows.
#include "platform/process.h"

#include <windows.h>
// After <windows.h>, which it needs.
#include <shellapi.h>

#include <cstddef>
#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/windows/removed_on_break.h"
#include "platform/windows/wide_text.h"

namespace trovel::platform {
namespace windows {
namespace {

// The copy that a break removes, guarded by one lock that the steps that
// create, move and remove it hold, and that the handler takes and never
// gives back.
struct Removal {
  Removal() { InitializeCriticalSection(&guard); }
  CRITICAL_SECTION guard;
  std::wstring name;
  bool armed = false;
};
Removal& TheRemoval() {
  static Removal removal;
  return removal;
}

}  // namespace

void RemoveOnBreak(const std::wstring& name) {
  TheRemoval().name = name;
  TheRemoval().armed = true;
}

void RemoveNothingOnBreak() { TheRemoval().armed = false; }

void RemoveCopyOfABreak() {
  Removal& removal = TheRemoval();
  EnterCriticalSection(&removal.guard);
  if (removal.armed) DeleteFileW(removal.name.c_str());
}

BreakHeldBack::BreakHeldBack() { EnterCriticalSection(&TheRemoval().guard); }

BreakHeldBack::~BreakHeldBack() { LeaveCriticalSection(&TheRemoval().guard); }

}  // namespace windows

namespace {

// The system runs this in a thread of its own. It removes the copy of an
// in-place conversion, if there is one, whatever the event (the console
// closed, logoff and shutdown included); nothing is buffered, so the
// process ends at once, as the POSIX side does with _exit. When Ctrl-C was
// already ignored as the process started (inherited from a parent that
// ignores it), the system does not call handlers for it: it stays ignored.
BOOL WINAPI EndRunOnBreak(DWORD event) {
  windows::RemoveCopyOfABreak();
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(kBreakExitCode));
  }
  return FALSE;  // closing the console, logoff, shutdown: the system's way
}

// The UTF-8 arguments for the whole run, in fixed storage, so that taking
// them needs no memory: a command line has at most 32767 UTF-16 units
// (the limit of CreateProcess), each of them at most three bytes of UTF-8,
// and no more words than one for every two units, plus one (each word but
// the last takes a separator), each ended by a NUL.
constexpr std::size_t kMaxCommandLine = 32767;
constexpr std::size_t kMaxWords = kMaxCommandLine / 2 + 1;
char utf8_storage[3 * kMaxCommandLine + kMaxWords];
const char* argument_texts[kMaxWords];

}  // namespace

void PrepareProcess() {
  // A drive without a disk or a failing device fails the call, as any
  // other error does; the system never asks the user.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // Standard output and error are noted as they are now, and a handle that
  // was not open now is never written to (see console.cpp).
  NoteStandardStreams();
  SetConsoleCtrlHandler(EndRunOnBreak, TRUE);
}

// The wide-character command line, whatever the console's code page, split
// by the system's own rules; the narrow argv of the C runtime has already
// lost every letter outside the ANSI code page. Only when the system finds
// no memory to split it does the narrow argv stand in. The words are
// copied, as UTF-8, into fixed storage, so nothing here can fail for want
// of memory once the split has been had.
Arguments CommandArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* const words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr) {
    return ArgumentsAfterProgramName(argc, argv);  // out of memory
  }
  Arguments arguments;
  std::size_t used = 0;
  for (int i = 1; i < count; ++i) {
    std::size_t length = 0;
    if (arguments.count == kMaxWords ||
        !Utf8IntoBuffer(words[i], utf8_storage + used,
                        sizeof utf8_storage - used, &length)) {
      LocalFree(words);  // longer than the system passes: cannot happen
      return ArgumentsAfterProgramName(argc, argv);
    }
    argument_texts[arguments.count++] = utf8_storage + used;
    used += length + 1;
  }
  LocalFree(words);
  arguments.texts = argument_texts;
  return arguments;
}

void EndProcess(int code) { std::exit(code); }

}  // namespace trovel::platform
