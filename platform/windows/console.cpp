// Console text on Windows: WriteFile on the standard output handle, which
// serves a console, a file and a pipe alike. The texts are ASCII with CR
// LF breaks, so the console's code page does not matter.
#include "platform/console.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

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
  BY_HANDLE_FILE_INFORMATION information{};
  if (type == FILE_TYPE_DISK &&
      GetFileInformationByHandle(stream.handle, &information) &&
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    stream.identity.volume = information.dwVolumeSerialNumber;
    stream.identity.index =
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
        information.nFileIndexLow;
    stream.identity.regular = true;
  }
  return stream;
}

void WriteAll(const StreamAtStart& stream, std::string_view text) {
  if (!stream.open) {
    return;  // started without it
  }
  const char* next = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const DWORD piece =
        static_cast<DWORD>(std::min<std::size_t>(left, UINT32_MAX));
    DWORD put = 0;
    if (!WriteFile(stream.handle, next, piece, &put, nullptr) || put == 0) {
      return;  // console failures are not detected
    }
    next += put;
    left -= put;
  }
}

}  // namespace

void NoteStandardStreams() {
  standard_output = Examine(STD_OUTPUT_HANDLE);
  standard_error = Examine(STD_ERROR_HANDLE);
}

void WriteConsole(std::string_view text) { WriteAll(standard_output, text); }

void WriteErrorStream(std::string_view text) { WriteAll(standard_error, text); }

// IsSameFile holds for regular files only.
bool ConsoleIsFile(const FileIdentity& file) {
  return IsSameFile(standard_output.identity, file);
}

bool ErrorStreamIsFile(const FileIdentity& file) {
  return IsSameFile(standard_error.identity, file);
}

bool ConsoleIsRegularFile() { return standard_output.identity.regular; }

}  // namespace trovel::platform
