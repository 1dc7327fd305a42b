// Files on Windows: handles of the system, no user-space buffer, so what a
// write call stored is in the file even if the process ends right after.
// Names are UTF-8 words, handed to the wide-character functions; a name
// like NUL or CON is passed on like any other and names that device.
#include "platform/files.h"

#include <windows.h>

#include <algorithm>
#include <new>
#include <string>

#include "platform/windows/handles.h"
#include "platform/windows/long_paths.h"
#include "platform/windows/wide_text.h"

namespace trovel::platform {
namespace {

using windows::FromHandle;
using windows::Handle;

// FILE_TYPE_DISK for files and directories; false when the handle cannot
// tell.
bool TypeOf(HANDLE handle, DWORD* type) {
  *type = GetFileType(handle);
  return *type != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
}

// A name that cannot be converted, or whose conversion finds no memory,
// fails like a name the system refuses: the caller reports it as the open
// it was for. The run's one block is taken before any file is opened, so a
// run that finds no memory for that block ends with error 1 first.
bool OpenByName(const char* name, DWORD access, DWORD sharing,
                DWORD disposition, HANDLE* handle) {
  std::wstring wide;
  try {
    if (!WideFromUtf8(name, &wide)) {
      SetLastError(ERROR_INVALID_NAME);
      return false;
    }
    ToSystemPath(&wide);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  // Not inherited by child processes (there are none), like O_CLOEXEC.
  *handle = CreateFileW(wide.c_str(), access, sharing, nullptr, disposition,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  return *handle != INVALID_HANDLE_VALUE;
}

// The name as the system must be given it for IdentityOfName, or false
// when it names a device (from its full path, so CON, NUL.TXT and
// C:\dir\COM1 are devices just as \\.\COM1 is, wherever the system
// takes them for one), cannot be converted or finds no memory.
bool FileNameForIdentity(const char* name, std::wstring* wide) {
  try {
    std::wstring full_path;
    if (!WideFromUtf8(name, wide) || !FullPathOf(*wide, &full_path) ||
        IsDevicePath(full_path)) {
      return false;
    }
    *wide = SystemPathFrom(*wide, full_path);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

namespace windows {

bool IsDirectory(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  return GetFileInformationByHandle(handle, &information) &&
         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// One file has one volume serial number and one file index, whatever the
// name that reached it: A.TXT and a.txt on a file system that ignores
// letter case, a hard link, a symbolic link, another path.
bool IdentityOfHandle(HANDLE handle, FileIdentity* identity) {
  DWORD type;
  if (!TypeOf(handle, &type)) {
    return false;
  }
  *identity = FileIdentity{};
  if (type != FILE_TYPE_DISK) {
    return true;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) {
    return false;
  }
  identity->volume = information.dwVolumeSerialNumber;
  identity->index =
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
      information.nFileIndexLow;
  identity->content = FileContent::kItsOwn;
  return true;
}

bool WriteUntilDone(HANDLE handle, const void* data, std::size_t count) {
  const char* next = static_cast<const char*>(data);
  while (count > 0) {
    const DWORD piece =
        static_cast<DWORD>(std::min<std::size_t>(count, MAXDWORD));
    DWORD put = 0;
    if (!WriteFile(handle, next, piece, &put, nullptr) || put == 0) {
      return false;  // an error, or nothing stored: never loop on it
    }
    next += put;
    count -= put;
  }
  return true;
}

}  // namespace windows

using windows::IdentityOfHandle;
using windows::IsDirectory;

// Disk files by volume serial number and file index; a device or a pipe
// is never the same file as another.
bool IsSameFile(const FileIdentity& first, const FileIdentity& second) {
  return first.content == FileContent::kItsOwn &&
         second.content == FileContent::kItsOwn &&
         first.volume == second.volume && first.index == second.index;
}

// Other programs may go on reading, writing and renaming the input, as on
// POSIX systems; one that holds it without sharing makes the open fail.
// A copy takes its folder's inherited permissions: nothing to carry.
bool OpenFileForReading(const char* name, FileHandle* file,
                        FileIdentity* identity,
                        CopyPermissions* /*permissions*/) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (!OpenByName(name, GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  OPEN_EXISTING, &handle)) {
    return false;
  }
  if (!IdentityOfHandle(handle, identity) ||
      (identity->content == FileContent::kItsOwn && IsDirectory(handle))) {
    CloseHandle(handle);
    return false;
  }
  *file = FromHandle(handle);
  return true;
}

namespace {

WholeInputOpen WhyNotOpened(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return WholeInputOpen::kMissing;
    case ERROR_ACCESS_DENIED:
      return WholeInputOpen::kNoPermission;
    case ERROR_FILENAME_EXCED_RANGE:
      return WholeInputOpen::kNameTooLong;
    default:
      return WholeInputOpen::kOther;
  }
}

}  // namespace

// A device is known by its full path (CON, NUL, COM1, \\.\ names) and
// never opened; a directory by its attributes. A pipe reached by a name
// in the \\.\ namespace counts as a device too.
WholeInputOpen OpenWholeInput(const char* name, FileHandle* file) {
  std::wstring wide;
  try {
    std::wstring full_path;
    if (!WideFromUtf8(name, &wide)) {
      return WholeInputOpen::kOther;
    }
    if (FullPathOf(wide, &full_path) && IsDevicePath(full_path)) {
      return WholeInputOpen::kDevice;
    }
    ToSystemPath(&wide);
  } catch (const std::bad_alloc&) {
    return WholeInputOpen::kOther;
  }
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return WhyNotOpened(GetLastError());
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return WholeInputOpen::kDirectory;
  }
  const HANDLE handle =
      CreateFileW(wide.c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return WhyNotOpened(GetLastError());
  }
  DWORD type;
  if (!TypeOf(handle, &type) || type == FILE_TYPE_CHAR ||
      (type == FILE_TYPE_DISK && IsDirectory(handle))) {
    CloseHandle(handle);
    return type == FILE_TYPE_CHAR ? WholeInputOpen::kDevice
                                  : WholeInputOpen::kOther;
  }
  *file = FromHandle(handle);
  return WholeInputOpen::kOpened;
}

// CREATE_NEW first: a file made here is new, so it is neither the input
// nor the console. An existing file is opened as it is (OPEN_EXISTING keeps
// its content, attributes and security) and left for the caller to
// compare; a link to a missing file creates that file (OPEN_ALWAYS),
// compared all the same. Others may read the output meanwhile, but no
// other program may write it, so two writers never interleave: a second
// run of the tool on the same output is refused by the system.
bool OpenOutputKeepingContent(const char* name,
                              const CopyPermissions& /*permissions*/,
                              OutputFile* output) {
  constexpr DWORD kAccess = GENERIC_WRITE | FILE_READ_ATTRIBUTES;
  HANDLE handle = INVALID_HANDLE_VALUE;
  output->created =
      OpenByName(name, kAccess, FILE_SHARE_READ, CREATE_NEW, &handle);
  bool opened = output->created;
  if (!opened && (GetLastError() == ERROR_FILE_EXISTS ||
                  GetLastError() == ERROR_ALREADY_EXISTS)) {
    opened = OpenByName(name, kAccess, FILE_SHARE_READ, OPEN_EXISTING, &handle);
    if (!opened && GetLastError() == ERROR_FILE_NOT_FOUND) {
      opened = OpenByName(name, kAccess, FILE_SHARE_READ, OPEN_ALWAYS, &handle);
    }
  }
  if (!opened) {
    return false;
  }
  if (!output->created && !IdentityOfHandle(handle, &output->identity)) {
    CloseHandle(handle);  // cannot tell: never risk the input
    return false;
  }
  output->file = FromHandle(handle);
  return true;
}

bool IdentityOfFile(FileHandle file, FileIdentity* identity) {
  return IdentityOfHandle(Handle(file), identity);
}

// Opened for its attributes alone, which neither reads nor changes it. A
// device is not opened at all: opening a serial port, a printer or a pipe
// can take it from its owner or wait for it, and a device is never the
// console's file anyway.
bool IdentityOfName(const char* name, FileIdentity* identity) {
  std::wstring wide;
  if (!FileNameForIdentity(name, &wide)) {
    return false;
  }
  const HANDLE handle =
      CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  const bool known = IdentityOfHandle(handle, identity);
  CloseHandle(handle);
  return known;
}

bool TruncateFile(FileHandle file, const FileIdentity& identity) {
  if (identity.content != FileContent::kItsOwn) {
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
  return windows::WriteUntilDone(Handle(file), block, count);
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
