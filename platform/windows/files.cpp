// Files on Windows: handles of the system, no user-space buffer, so what a
// write call stored is in the file even if the process ends right after.
// Names are UTF-8 words, handed to the wide-character functions; a name
// like NUL or CON is passed on like any other and names that device.
#include "platform/files.h"

#include <windows.h>

#include <algorithm>

#include "platform/windows/wide_text.h"

namespace trovel::platform {
namespace {

// The platform layer hands handles around as integers (FileHandle).
HANDLE Handle(FileHandle file) {
  return reinterpret_cast<HANDLE>(file);  // NOLINT(performance-no-int-to-ptr)
}

FileHandle FromHandle(HANDLE handle) {
  return reinterpret_cast<FileHandle>(handle);
}

// FILE_TYPE_DISK for files and directories; false when the handle cannot
// tell.
bool TypeOf(HANDLE handle, DWORD* type) {
  *type = GetFileType(handle);
  return *type != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
}

bool IsDirectory(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  return GetFileInformationByHandle(handle, &information) &&
         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool OpenByName(const std::string& name, DWORD access, DWORD sharing,
                DWORD disposition, HANDLE* handle) {
  std::wstring wide;
  if (!WideFromUtf8(name, &wide)) {
    return false;
  }
  // Not inherited by child processes (there are none), like O_CLOEXEC.
  *handle = CreateFileW(wide.c_str(), access, sharing, nullptr, disposition,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  return *handle != INVALID_HANDLE_VALUE;
}

}  // namespace

// Other programs may go on reading, writing and renaming the input, as on
// POSIX systems; one that holds it without sharing makes the open fail.
bool OpenFileForReading(const std::string& name, FileHandle* file) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (!OpenByName(name, GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  OPEN_EXISTING, &handle)) {
    return false;
  }
  DWORD type;
  if (!TypeOf(handle, &type) ||
      (type == FILE_TYPE_DISK && IsDirectory(handle))) {
    CloseHandle(handle);
    return false;
  }
  *file = FromHandle(handle);
  return true;
}

// OPEN_ALWAYS creates a missing file and keeps an existing one as it is,
// attributes and security included. Others may read the output meanwhile,
// but no other program may write it, so two writers never interleave.
bool OpenFileForWritingKeepingContent(const std::string& name,
                                      FileHandle* file) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  const bool opened = OpenByName(name, GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ, OPEN_ALWAYS, &handle);
  if (opened) {
    *file = FromHandle(handle);
  }
  return opened;
}

// One file has one volume serial number and one file index, whatever the
// name that reached it: A.TXT and a.txt on a file system that ignores
// letter case, a hard link, a symbolic link, another path. A device or a
// pipe has no content that emptying could destroy, so it is never the
// same file as the input.
bool IsSameFile(FileHandle first, FileHandle second) {
  DWORD first_type;
  DWORD second_type;
  if (!TypeOf(Handle(first), &first_type) ||
      !TypeOf(Handle(second), &second_type)) {
    return true;  // cannot tell: assume the worst, never risk the input
  }
  if (first_type != FILE_TYPE_DISK || second_type != FILE_TYPE_DISK) {
    return false;
  }
  BY_HANDLE_FILE_INFORMATION a{};
  BY_HANDLE_FILE_INFORMATION b{};
  if (!GetFileInformationByHandle(Handle(first), &a) ||
      !GetFileInformationByHandle(Handle(second), &b)) {
    return true;
  }
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
         a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

bool TruncateFile(FileHandle file) {
  DWORD type;
  if (!TypeOf(Handle(file), &type)) {
    return false;
  }
  if (type != FILE_TYPE_DISK) {
    return true;
  }
  const LARGE_INTEGER start{};
  return SetFilePointerEx(Handle(file), start, nullptr, FILE_BEGIN) &&
         SetEndOfFile(Handle(file));
}

// A pipe whose writer has gone reports ERROR_BROKEN_PIPE: that is its end.
bool ReadBlock(FileHandle file, std::uint8_t* block, std::size_t capacity,
               std::size_t* count) {
  const DWORD wanted =
      static_cast<DWORD>(std::min<std::size_t>(capacity, MAXDWORD));
  DWORD got = 0;
  if (!ReadFile(Handle(file), block, wanted, &got, nullptr)) {
    if (GetLastError() != ERROR_BROKEN_PIPE) {
      return false;
    }
    got = 0;
  }
  *count = got;
  return true;
}

bool WriteBlock(FileHandle file, const std::uint8_t* block, std::size_t count) {
  while (count > 0) {
    const DWORD piece =
        static_cast<DWORD>(std::min<std::size_t>(count, MAXDWORD));
    DWORD put = 0;
    if (!WriteFile(Handle(file), block, piece, &put, nullptr) || put == 0) {
      return false;  // an error, or nothing stored: never loop on it
    }
    block += put;
    count -= put;
  }
  return true;
}

bool QueryInputExtent(FileHandle file, InputExtent* extent) {
  DWORD type;
  if (!TypeOf(Handle(file), &type)) {
    return false;
  }
  LARGE_INTEGER size{};
  if (type == FILE_TYPE_DISK && !GetFileSizeEx(Handle(file), &size)) {
    return false;
  }
  if (type != FILE_TYPE_DISK || size.QuadPart <= 0) {
    *extent = InputExtent{};  // a device or a pipe: read until it ends
    return true;
  }
  extent->has_size = true;
  extent->size = static_cast<std::uint64_t>(size.QuadPart);
  return true;
}

bool CloseFile(FileHandle file) { return CloseHandle(Handle(file)) != 0; }

}  // namespace trovel::platform
