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
// has looked, it is no file of the run.
struct StreamAtStart {
  bool regular = false;
  FileIdentity identity;
};
StreamAtStart standard_output;
StreamAtStart standard_error;

bool Usable(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

StreamAtStart Examine(DWORD which) {
  StreamAtStart stream;
  const HANDLE handle = GetStdHandle(which);
  BY_HANDLE_FILE_INFORMATION information{};
  if (Usable(handle) && GetFileType(handle) == FILE_TYPE_DISK &&
      GetFileInformationByHandle(handle, &information) &&
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    stream.regular = true;
    stream.identity.volume = information.dwVolumeSerialNumber;
    stream.identity.index =
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
        information.nFileIndexLow;
    stream.identity.regular = true;
  }
  return stream;
}

void WriteAll(DWORD which, std::string_view text) {
  const HANDLE stream = GetStdHandle(which);
  if (!Usable(stream)) {
    return;  // started without it
  }
  const char* next = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const DWORD piece =
        static_cast<DWORD>(std::min<std::size_t>(left, UINT32_MAX));
    DWORD put = 0;
    if (!WriteFile(stream, next, piece, &put, nullptr) || put == 0) {
      return;  // console failures are not detected
    }
    next += put;
    left -= put;
  }
}

bool StreamIsFile(const StreamAtStart& stream, const FileIdentity& file) {
  return stream.regular && IsSameFile(stream.identity, file);
}

}  // namespace

void NoteStandardStreams() {
  standard_output = Examine(STD_OUTPUT_HANDLE);
  standard_error = Examine(STD_ERROR_HANDLE);
}

void WriteConsole(std::string_view text) { WriteAll(STD_OUTPUT_HANDLE, text); }

void WriteErrorStream(std::string_view text) {
  WriteAll(STD_ERROR_HANDLE, text);
}

bool ConsoleIsFile(const FileIdentity& file) {
  return StreamIsFile(standard_output, file);
}

bool ErrorStreamIsFile(const FileIdentity& file) {
  return StreamIsFile(standard_error, file);
}

bool ConsoleIsRegularFile() { return standard_output.regular; }

}  // namespace trovel::platform
