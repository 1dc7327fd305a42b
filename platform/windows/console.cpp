// Console text on Windows: WriteFile on the standard output handle, which
// serves a console, a file and a pipe alike. The texts are ASCII with CR
// LF breaks, so the console's code page does not matter.
#include "platform/console.h"

#include <windows.h>

#include "platform/windows/handles.h"

// <windows.h> maps WriteConsole to WriteConsoleW; the tool's own function
// of that name is meant here.
#undef WriteConsole

namespace trovel::platform {
namespace {

// A standard stream as the process found it; until NoteStandardStreams
// has looked, there is none, and it is no file of the run. Only the handle
// noted then is ever written to, and only when it was open then: a handle
// that the parent named but did not hand over is a number that a file
// opened later may receive, and console text would land in that file.
struct StreamAtStart {
  HANDLE handle = nullptr;
  bool open = false;
  FileIdentity identity;
};
StreamAtStart standard_output;
StreamAtStart standard_error;

StreamAtStart Examine(DWORD which) {
  StreamAtStart stream;
  stream.handle = GetStdHandle(which);
  if (stream.handle == nullptr || stream.handle == INVALID_HANDLE_VALUE) {
    return stream;
  }
  SetLastError(NO_ERROR);  // GetFileType leaves it so for a type it knows
  const DWORD type = GetFileType(stream.handle);
  if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
    return stream;  // not a handle of this process
  }
  stream.open = true;
  // A handle that cannot be examined, or a directory, is no file: see
  // StandardOutputAtStart.
  FileIdentity identity;
  if (windows::IdentityOfHandle(stream.handle, &identity) &&
      !(identity.content == FileContent::kItsOwn &&
        windows::IsDirectory(stream.handle))) {
    stream.identity = identity;
  }
  return stream;
}

void WriteAll(const StreamAtStart& stream, std::string_view text) {
  if (stream.open) {  // else started without it
    // Console failures are not detected.
    windows::WriteUntilDone(stream.handle, text.data(), text.size());
  }
}

}  // namespace

void NoteStandardStreams() {
  standard_output = Examine(STD_OUTPUT_HANDLE);
  standard_error = Examine(STD_ERROR_HANDLE);
}

void WriteConsole(std::string_view text) { WriteAll(standard_output, text); }

void WriteErrorStream(std::string_view text) { WriteAll(standard_error, text); }

FileIdentity StandardOutputAtStart() { return standard_output.identity; }

FileIdentity StandardErrorAtStart() { return standard_error.identity; }

// A volume serial number and file index do not change as the file is
// written: nothing to ask again.
FileIdentity StandardOutputNow() { return standard_output.identity; }

}  // namespace trovel::platform
