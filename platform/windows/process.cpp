// Process set-up, keyboard breaks, arguments and exit on Windows.
#include "platform/process.h"

#include <windows.h>
// After <windows.h>, which it needs.
#include <shellapi.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/windows/wide_text.h"

namespace trovel::platform {
namespace {

// The system runs this in a thread of its own. Nothing is buffered, so the
// process ends at once, as the POSIX side does with _exit. When Ctrl-C was
// already ignored as the process started (inherited from a parent that
// ignores it), the system does not call handlers for it: it stays ignored.
BOOL WINAPI EndRunOnBreak(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(kBreakExitCode));
  }
  return FALSE;  // closing the console, logoff, shutdown: the system's way
}

// A standard output handle that the parent named but did not hand over is
// a number that a file opened later may receive; console text would then
// land in that file. Such a handle is dropped, so the console stays silent.
void DropInvalidStandardOutput() {
  const HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
  if (console == nullptr || console == INVALID_HANDLE_VALUE) {
    return;
  }
  if (GetFileType(console) == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
    SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
  }
}

// The UTF-8 arguments for the whole run, and the texts handed out.
std::vector<std::string> utf8_arguments;
std::vector<const char*> argument_texts;

Arguments NarrowArguments(int argc, char** argv) {
  Arguments arguments;
  if (argc > 1) {
    arguments.texts = argv + 1;
    arguments.count = static_cast<std::size_t>(argc - 1);
  }
  return arguments;
}

}  // namespace

void PrepareProcess() {
  // A drive without a disk or a failing device fails the call, as any
  // other error does; the system never asks the user.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  DropInvalidStandardOutput();
  NoteStandardStreams();
  SetConsoleCtrlHandler(EndRunOnBreak, TRUE);
}

// The wide-character command line, whatever the console's code page, split
// by the system's own rules; the narrow argv of the C runtime has already
// lost every letter outside the ANSI code page. CommandLineToArgvW
// allocates whatever the tool does, so here, unlike on POSIX systems, the
// words are copied.
Arguments CommandArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* const words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr) {
    return NarrowArguments(argc, argv);  // out of memory
  }
  for (int i = 1; i < count; ++i) {
    utf8_arguments.push_back(Utf8FromWide(words[i]));
  }
  LocalFree(words);
  for (const std::string& argument : utf8_arguments) {
    argument_texts.push_back(argument.c_str());
  }
  Arguments arguments;
  arguments.texts = argument_texts.data();
  arguments.count = argument_texts.size();
  return arguments;
}

void EndProcess(int code) { std::exit(code); }

}  // namespace trovel::platform
