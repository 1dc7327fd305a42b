// Replacing a file on Windows: the file is opened so that others may read
// it but no other program writes it meanwhile (one that holds it without
// sharing, or writing, refuses the open), the copy is made beside it for
// its creator alone (creator_alone.h), and ReplaceFileW puts it in the
// file's place, keeping the file's attributes, creation time, security
// and named streams. The file's own times are given to the copy before.
#include "platform/replace.h"

#include <windows.h>

#include <new>

#include "platform/windows/creator_alone.h"
#include "platform/windows/handles.h"
#include "platform/windows/long_paths.h"
#include "platform/windows/removed_on_break.h"
#include "platform/windows/wide_text.h"

namespace trovel::platform {
namespace {

using windows::FromHandle;
using windows::Handle;

// A name as the system must be given it; false when it cannot be
// converted or finds no memory.
bool SystemName(const std::string& name, std::wstring* wide) {
  try {
    if (!WideFromUtf8(name, wide)) return false;
    ToSystemPath(wide);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Windows counts time in ticks of 100 ns since 1601; the status holds
// nanoseconds since 1970, as on POSIX systems, which 64 bits can hold.
constexpr std::int64_t kTicksTo1970 = 116444736000000000;

std::int64_t Nanoseconds(const LARGE_INTEGER& ticks) {
  return (ticks.QuadPart - kTicksTo1970) * 100;
}

FILETIME FileTimeOf(std::int64_t ns) {
  const auto ticks = static_cast<std::uint64_t>(ns / 100 + kTicksTo1970);
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return time;
}

// The status of an open disk file, with what Windows has of the POSIX
// attributes: size, times and links (mode, owner and group stay zero).
bool StatusOfHandle(HANDLE handle, ReplacedStatus* status) {
  BY_HANDLE_FILE_INFORMATION information{};
  FILE_BASIC_INFO basic{};
  if (!windows::IdentityOfHandle(handle, &status->identity) ||
      status->identity.content != FileContent::kItsOwn ||
      !GetFileInformationByHandle(handle, &information) ||
      !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic,
                                    sizeof basic)) {
    return false;
  }
  FileAttributes& attributes = status->identity.attributes;
  attributes.size =
      (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) |
      information.nFileSizeLow;
  attributes.links = information.nNumberOfLinks;
  attributes.modified_ns = Nanoseconds(basic.LastWriteTime);
  attributes.changed_ns = Nanoseconds(basic.ChangeTime);
  status->accessed_ns = Nanoseconds(basic.LastAccessTime);
  return true;
}

bool NotThere(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_NAME;
}

// What a name is, from its attributes alone: a device is never opened.
OpenedToReplace KindOfName(const std::wstring& wide) {
  std::wstring full_path;
  if (FullPathOf(wide, &full_path) && IsDevicePath(full_path)) {
    return OpenedToReplace::kOtherKind;
  }
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return NotThere(GetLastError()) ? OpenedToReplace::kMissing
                                    : OpenedToReplace::kCannotOpen;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return OpenedToReplace::kSymbolicLink;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return OpenedToReplace::kDirectory;
  }
  return OpenedToReplace::kOpened;
}

// The folder of a name, with its separator: "C:\dir\" of "C:\dir\a.txt",
// "C:" of "C:a.txt", nothing of "a.txt".
std::size_t FolderLength(const std::string& name) {
  const std::size_t last = name.find_last_of("\\/:");
  return last == std::string::npos ? 0 : last + 1;
}

// The suffixes of this process's copies, from a state of its own.
std::string CopySuffix() {
  static std::uint64_t state = GetTickCount64() ^ GetCurrentProcessId();
  return NextCopySuffix(&state);
}

std::string NameBeside(const std::string& name) {
  const std::size_t folder = FolderLength(name);
  return name.substr(0, folder) + "." + name.substr(folder) +
         std::string(kCopyNameMark) + CopySuffix();
}

// Creates a new file beside `name`, exclusively, under a name of the
// copies' form, for its creator alone; with `remove_on_break`, a break
// removes it. Where the system does not keep the security a file is
// given (Wine derives it from the POSIX mode, FAT keeps none), ReplaceFileW
// cannot be trusted to give the copy the file's own either, and a copy for
// its creator alone would leave the converted file so: there the copy is
// made again with the security any new file of its folder gets.
bool CreateBeside(const std::string& name, CopyBeside* copy,
                  bool remove_on_break) {
  SECURITY_ATTRIBUTES* const creator_alone = windows::CreatorAloneSecurity();
  if (creator_alone == nullptr) return false;
  bool security_kept = true;
  constexpr int kTries = 100;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    const std::string beside = NameBeside(name);
    std::wstring wide;
    if (!SystemName(beside, &wide)) return false;
    const windows::BreakHeldBack held_back;
    const HANDLE handle = CreateFileW(
        wide.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES | READ_CONTROL,
        FILE_SHARE_DELETE, security_kept ? creator_alone : nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE && security_kept &&
        !windows::HoldsCreatorAloneSecurity(handle)) {
      CloseHandle(handle);
      DeleteFileW(wide.c_str());
      security_kept = false;
      continue;
    }
    if (handle != INVALID_HANDLE_VALUE) {
      if (remove_on_break) windows::RemoveOnBreak(wide);
      copy->file = FromHandle(handle);
      copy->name = beside;
      return true;
    }
    if (GetLastError() != ERROR_FILE_EXISTS &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
      return false;
    }
  }
  return false;
}

void DeleteByName(const std::string& name) {
  std::wstring wide;
  if (SystemName(name, &wide)) DeleteFileW(wide.c_str());
}

}  // namespace

OpenedToReplace OpenFileToReplace(const char* name, FileToReplace* file) {
  std::wstring wide;
  if (!SystemName(name, &wide)) return OpenedToReplace::kCannotOpen;
  if (const OpenedToReplace kind = KindOfName(wide);
      kind != OpenedToReplace::kOpened) {
    return kind;
  }
  const HANDLE handle = CreateFileW(
      wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
      return OpenedToReplace::kHeldOpen;
    }
    return NotThere(error) ? OpenedToReplace::kMissing
                           : OpenedToReplace::kCannotOpen;
  }
  if (windows::IsDirectory(handle)) {
    CloseHandle(handle);
    return OpenedToReplace::kDirectory;
  }
  if (!StatusOfHandle(handle, &file->status)) {
    CloseHandle(handle);
    return OpenedToReplace::kOtherKind;
  }
  file->file = FromHandle(handle);
  file->name = name;
  return OpenedToReplace::kOpened;
}

// A lock on one byte far past any end, which no read or write of the
// file meets: only another run asking for it is refused.
bool HoldAgainstOtherRuns(const FileToReplace& file) {
  OVERLAPPED far_away{};
  far_away.Offset = 0xFFFFFFFEu;
  far_away.OffsetHigh = 0x7FFFFFFFu;
  if (LockFileEx(Handle(file.file),
                 LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                 &far_away)) {
    return true;
  }
  return GetLastError() != ERROR_LOCK_VIOLATION;
}

bool StatusNow(const FileToReplace& file, ReplacedStatus* status) {
  return StatusOfHandle(Handle(file.file), status);
}

bool NameStillReaches(const FileToReplace& file) {
  std::wstring wide;
  if (!SystemName(file.name, &wide)) return false;
  const HANDLE handle = CreateFileW(
      wide.c_str(), FILE_READ_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
      nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  FileIdentity now;
  const bool known = windows::IdentityOfHandle(handle, &now);
  CloseHandle(handle);
  return known && now.volume == file.status.identity.volume &&
         now.index == file.status.identity.index;
}

bool Rewind(const FileToReplace& file) {
  const LARGE_INTEGER start{};
  return SetFilePointerEx(Handle(file.file), start, nullptr, FILE_BEGIN) != 0;
}

void CloseFileToReplace(FileToReplace* file) {
  if (file->file != kNoFile) CloseHandle(Handle(file->file));
  file->file = kNoFile;
}

bool CreateCopyBeside(const FileToReplace& file, CopyBeside* copy) {
  return CreateBeside(file.name, copy, /*remove_on_break=*/true);
}

// ReplaceFileW gives the copy the file's own security.
bool GiveOwnerAndGroup(const FileToReplace& /*file*/,
                       const CopyBeside& /*copy*/) {
  return true;
}

// ReplaceFileW keeps the file's named streams.
bool CopyExtendedAttributes(const FileToReplace& /*file*/,
                            const CopyBeside& /*copy*/) {
  return true;
}

// ReplaceFileW keeps the file's attributes; the times are the copy's own.
bool GiveModeAndTimes(const FileToReplace& file, const CopyBeside& copy) {
  const FILETIME accessed = FileTimeOf(file.status.accessed_ns);
  const FILETIME modified =
      FileTimeOf(file.status.identity.attributes.modified_ns);
  return SetFileTime(Handle(copy.file), nullptr, &accessed, &modified) != 0;
}

bool StatusOfCopy(const CopyBeside& copy, ReplacedStatus* status) {
  return StatusOfHandle(Handle(copy.file), status);
}

bool FlushCopy(const CopyBeside& copy) {
  return FlushFileBuffers(Handle(copy.file)) != 0;
}

// ReplaceFileW opens both files itself, so both are closed first. It is
// given a backup name of the copies' form, so that a failure half-way
// leaves the file under one of the two names: when the copy could not
// take the file's name, the file is moved back to it.
bool PutCopyInPlace(FileToReplace* file, CopyBeside* copy) {
  const bool closed = CloseHandle(Handle(copy->file)) != 0;
  copy->file = kNoFile;
  CloseFileToReplace(file);
  CopyBeside backup;
  if (!closed || !CreateBeside(file->name, &backup, false)) return false;
  CloseHandle(Handle(backup.file));
  std::wstring replaced;
  std::wstring replacement;
  std::wstring kept;
  if (!SystemName(file->name, &replaced) ||
      !SystemName(copy->name, &replacement) ||
      !SystemName(backup.name, &kept)) {
    DeleteByName(backup.name);
    return false;
  }
  const windows::BreakHeldBack held_back;
  if (!ReplaceFileW(replaced.c_str(), replacement.c_str(), kept.c_str(), 0,
                    nullptr, nullptr)) {
    if (GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
      MoveFileExW(kept.c_str(), replaced.c_str(), MOVEFILE_WRITE_THROUGH);
    } else {
      DeleteFileW(kept.c_str());
    }
    return false;
  }
  windows::RemoveNothingOnBreak();
  copy->name.clear();
  DeleteFileW(kept.c_str());
  return true;
}

// Windows has no flush of a folder's entries.
bool FlushDirectory(const FileToReplace& /*file*/) { return true; }

void RemoveCopy(const FileToReplace& /*file*/, CopyBeside* copy) {
  if (copy->file != kNoFile) CloseHandle(Handle(copy->file));
  copy->file = kNoFile;
  if (!copy->name.empty()) {
    DeleteByName(copy->name);
    windows::RemoveNothingOnBreak();
  }
  copy->name.clear();
}

}  // namespace trovel::platform
