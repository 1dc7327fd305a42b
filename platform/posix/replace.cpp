// Replacing a file on POSIX systems: every name is taken within the file's
// directory, held open from the first look at the file to the flush after
// the rename, so a directory renamed meanwhile cannot send a step
// elsewhere. Every system call goes through the table of system_calls.h.
#include "platform/replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/posix/descriptors.h"
#include "platform/posix/identity.h"
#include "platform/posix/removed_on_break.h"
#include "platform/posix/retry.h"
#include "platform/posix/system_calls.h"

namespace trovel::platform {
namespace {

using posix::ActiveSystemCalls;
using posix::RetryingOnSignal;

int Descriptor(FileHandle file) { return static_cast<int>(file); }

// The longest name a directory entry may have on the file systems of
// Linux.
constexpr std::size_t kLongestEntryName = 255;

// A name split at its last slash: the directory and the name within it.
// "LETTER.TXT" is in ".", "/LETTER.TXT" in "/". A name that ends in a
// slash has no name within, and names a directory or nothing.
struct SplitName {
  std::string directory;
  std::string entry;
};

SplitName Split(const char* name) {
  const std::string_view text = name;
  const std::size_t slash = text.rfind('/');
  if (slash == std::string_view::npos) {
    return {".", std::string(text)};
  }
  return {std::string(text.substr(0, slash == 0 ? 1 : slash)),
          std::string(text.substr(slash + 1))};
}

ReplacedStatus StatusFrom(const struct stat& status, FileHandle file) {
  ReplacedStatus replaced;
  replaced.identity = posix::IdentityFrom(status, file);
  replaced.accessed_ns = posix::Nanoseconds(status.st_atim);
  return replaced;
}

OpenedToReplace KindOf(const struct stat& status) {
  if (S_ISLNK(status.st_mode)) return OpenedToReplace::kSymbolicLink;
  if (S_ISDIR(status.st_mode)) return OpenedToReplace::kDirectory;
  if (!S_ISREG(status.st_mode)) return OpenedToReplace::kOtherKind;
  return OpenedToReplace::kOpened;
}

// A name whose directory cannot be reached, or that is not there.
OpenedToReplace NotReached(int error) {
  return error == ENOENT || error == ENOTDIR ? OpenedToReplace::kMissing
                                             : OpenedToReplace::kCannotOpen;
}

// A name with nothing after its last slash ("d/", "/"), or "." and "..":
// only its kind is asked for, since there is no entry to replace.
OpenedToReplace KindOfWholeName(const char* name) {
  struct stat status {};
  if (ActiveSystemCalls().fstatat(AT_FDCWD, name, &status,
                                  AT_SYMLINK_NOFOLLOW) != 0) {
    return NotReached(errno);
  }
  const OpenedToReplace kind = KindOf(status);
  return kind == OpenedToReplace::kOpened ? OpenedToReplace::kMissing : kind;
}

int OpenDirectory(const std::string& directory) {
  return posix::AboveStandardStreams(RetryingOnSignal([&] {
    return ActiveSystemCalls().open(directory.c_str(),
                                    O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  }));
}

// The file is looked at before it is opened, so a FIFO, a device or a
// link is never opened at all; O_NOFOLLOW and O_NONBLOCK keep a name
// that is changed in between from following a link or waiting for a
// FIFO's writer, and the open file's own status is what counts.
OpenedToReplace OpenEntry(int directory, const std::string& entry,
                          FileToReplace* file) {
  struct stat status {};
  if (ActiveSystemCalls().fstatat(directory, entry.c_str(), &status,
                                  AT_SYMLINK_NOFOLLOW) != 0) {
    return NotReached(errno);
  }
  if (const OpenedToReplace kind = KindOf(status);
      kind != OpenedToReplace::kOpened) {
    return kind;
  }
  const int fd = posix::AboveStandardStreams(RetryingOnSignal([&] {
    return ActiveSystemCalls().openat(
        directory, entry.c_str(),
        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  }));
  if (fd < 0) {
    return errno == ELOOP ? OpenedToReplace::kSymbolicLink : NotReached(errno);
  }
  if (ActiveSystemCalls().fstat(fd, &status) != 0) {
    ActiveSystemCalls().close(fd);
    return OpenedToReplace::kCannotOpen;
  }
  if (const OpenedToReplace kind = KindOf(status);
      kind != OpenedToReplace::kOpened) {
    ActiveSystemCalls().close(fd);
    return kind;
  }
  file->file = fd;
  file->status = StatusFrom(status, fd);
  return OpenedToReplace::kOpened;
}

// The suffixes of this process's copies, from a state of its own.
std::string CopySuffix() {
  static std::uint64_t state = static_cast<std::uint64_t>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  return NextCopySuffix(&state);
}

std::string CopyName(const std::string& entry) {
  const std::size_t room =
      kLongestEntryName - 1 - kCopyNameMark.size() - kCopyNameSuffixLength;
  return "." + entry.substr(0, room) + std::string(kCopyNameMark) +
         CopySuffix();
}

// The names of a file's extended attributes, each ended by NUL; false
// when they cannot be listed. A file system without extended attributes
// has none.
bool AttributeNames(int fd, std::vector<char>* names) {
  for (;;) {
    const ssize_t size = ActiveSystemCalls().flistxattr(fd, nullptr, 0);
    if (size < 0) {
      names->clear();
      return errno == ENOTSUP;
    }
    names->resize(static_cast<std::size_t>(size));
    const ssize_t listed =
        ActiveSystemCalls().flistxattr(fd, names->data(), names->size());
    if (listed >= 0) {
      names->resize(static_cast<std::size_t>(listed));
      return true;
    }
    if (errno != ERANGE) return false;  // ERANGE: the list grew meanwhile
  }
}

template <typename Each>
bool EveryName(const std::vector<char>& names, Each each) {
  for (std::size_t at = 0; at < names.size();) {
    const char* name = names.data() + at;
    if (!each(name)) return false;
    at += std::strlen(name) + 1;
  }
  return true;
}

bool Holds(const std::vector<char>& names, const char* wanted) {
  return !EveryName(names, [wanted](const char* name) {
    return std::strcmp(name, wanted) != 0;
  });
}

bool CopyAttribute(int from, int to, const char* name) {
  for (;;) {
    const ssize_t size = ActiveSystemCalls().fgetxattr(from, name, nullptr, 0);
    if (size < 0) return false;
    std::vector<char> value(static_cast<std::size_t>(size));
    const ssize_t got =
        ActiveSystemCalls().fgetxattr(from, name, value.data(), value.size());
    if (got >= 0) {
      return ActiveSystemCalls().fsetxattr(
                 to, name, value.data(), static_cast<std::size_t>(got), 0) == 0;
    }
    if (errno != ERANGE) return false;  // ERANGE: the value grew meanwhile
  }
}

}  // namespace

OpenedToReplace OpenFileToReplace(const char* name, FileToReplace* file) {
  SplitName split = Split(name);
  if (split.entry.empty() || split.entry == "." || split.entry == "..") {
    return KindOfWholeName(name);
  }
  const int directory = OpenDirectory(split.directory);
  if (directory < 0) {
    return NotReached(errno);
  }
  const OpenedToReplace opened = OpenEntry(directory, split.entry, file);
  if (opened != OpenedToReplace::kOpened) {
    ActiveSystemCalls().close(directory);
    return opened;
  }
  file->directory = directory;
  file->name = std::move(split.entry);
  return opened;
}

bool HoldAgainstOtherRuns(const FileToReplace& file) {
  return !posix::HeldByAnotherRun(Descriptor(file.file));
}

bool StatusNow(const FileToReplace& file, ReplacedStatus* status) {
  struct stat now {};
  if (ActiveSystemCalls().fstat(Descriptor(file.file), &now) != 0) {
    return false;
  }
  *status = StatusFrom(now, file.file);
  return true;
}

bool NameStillReaches(const FileToReplace& file) {
  struct stat now {};
  return ActiveSystemCalls().fstatat(Descriptor(file.directory),
                                     file.name.c_str(), &now,
                                     AT_SYMLINK_NOFOLLOW) == 0 &&
         static_cast<std::uint64_t>(now.st_dev) ==
             file.status.identity.volume &&
         static_cast<std::uint64_t>(now.st_ino) == file.status.identity.index;
}

bool Rewind(const FileToReplace& file) {
  return ActiveSystemCalls().lseek(Descriptor(file.file), 0, SEEK_SET) == 0;
}

void CloseFileToReplace(FileToReplace* file) {
  if (file->file != kNoFile) ActiveSystemCalls().close(Descriptor(file->file));
  if (file->directory != kNoFile) {
    ActiveSystemCalls().close(Descriptor(file->directory));
  }
  file->file = kNoFile;
  file->directory = kNoFile;
}

// The break is held back from before the open to after the handler knows
// the name: a break in between would otherwise leave the copy behind, or
// remove a file of that name that was there first.
bool CreateCopyBeside(const FileToReplace& file, CopyBeside* copy) {
  constexpr int kTries = 100;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    const std::string name = CopyName(file.name);
    const posix::BreakHeldBack held_back;
    const int fd = posix::AboveStandardStreams(RetryingOnSignal([&] {
      return ActiveSystemCalls().openat(
          Descriptor(file.directory), name.c_str(),
          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }));
    if (fd >= 0) {
      posix::RemoveOnBreak(Descriptor(file.directory), name.c_str());
      copy->file = fd;
      copy->name = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool GiveOwnerAndGroup(const FileToReplace& file, const CopyBeside& copy) {
  const FileAttributes& attributes = file.status.identity.attributes;
  return ActiveSystemCalls().fchown(Descriptor(copy.file),
                                    static_cast<uid_t>(attributes.owner),
                                    static_cast<gid_t>(attributes.group)) == 0;
}

bool CopyExtendedAttributes(const FileToReplace& file, const CopyBeside& copy) {
  const int from = Descriptor(file.file);
  const int to = Descriptor(copy.file);
  std::vector<char> wanted;
  std::vector<char> got;
  if (!AttributeNames(from, &wanted) || !AttributeNames(to, &got)) {
    return false;
  }
  return EveryName(got,
                   [&](const char* name) {
                     return Holds(wanted, name) ||
                            ActiveSystemCalls().fremovexattr(to, name) == 0;
                   }) &&
         EveryName(wanted, [&](const char* name) {
           return CopyAttribute(from, to, name);
         });
}

bool GiveModeAndTimes(const FileToReplace& file, const CopyBeside& copy) {
  constexpr std::int64_t kPerSecond = 1000000000;
  const auto time_of = [](std::int64_t ns) {
    timespec time{};
    time.tv_sec = static_cast<time_t>(ns / kPerSecond);
    time.tv_nsec = static_cast<long>(ns % kPerSecond);
    if (time.tv_nsec < 0) {  // before 1970
      time.tv_nsec += kPerSecond;
      --time.tv_sec;
    }
    return time;
  };
  const ReplacedStatus& status = file.status;
  const timespec times[2] = {time_of(status.accessed_ns),
                             time_of(status.identity.attributes.modified_ns)};
  const auto mode =
      static_cast<mode_t>(status.identity.attributes.mode & 07777);
  return ActiveSystemCalls().fchmod(Descriptor(copy.file), mode) == 0 &&
         ActiveSystemCalls().futimens(Descriptor(copy.file), times) == 0;
}

bool StatusOfCopy(const CopyBeside& copy, ReplacedStatus* status) {
  struct stat now {};
  if (ActiveSystemCalls().fstat(Descriptor(copy.file), &now) != 0) {
    return false;
  }
  *status = StatusFrom(now, copy.file);
  return true;
}

bool FlushCopy(const CopyBeside& copy) {
  return RetryingOnSignal([&] {
           return ActiveSystemCalls().fsync(Descriptor(copy.file));
         }) == 0;
}

// The copy is closed first, since a network file system may report only
// there that its bytes did not fit; the rename and the end of the break's
// removal are one step for the handler.
bool PutCopyInPlace(FileToReplace* file, CopyBeside* copy) {
  const bool closed = ActiveSystemCalls().close(Descriptor(copy->file)) == 0;
  copy->file = kNoFile;
  if (!closed) return false;
  const posix::BreakHeldBack held_back;
  if (ActiveSystemCalls().renameat(
          Descriptor(file->directory), copy->name.c_str(),
          Descriptor(file->directory), file->name.c_str()) != 0) {
    return false;
  }
  posix::RemoveNothingOnBreak();
  copy->name.clear();
  return true;
}

// A file system that cannot flush a directory (EINVAL) has nothing to
// flush there.
bool FlushDirectory(const FileToReplace& file) {
  return RetryingOnSignal([&] {
           return ActiveSystemCalls().fsync(Descriptor(file.directory));
         }) == 0 ||
         errno == EINVAL;
}

void RemoveCopy(const FileToReplace& file, CopyBeside* copy) {
  if (copy->file != kNoFile) ActiveSystemCalls().close(Descriptor(copy->file));
  copy->file = kNoFile;
  if (!copy->name.empty()) {
    ActiveSystemCalls().unlinkat(Descriptor(file.directory), copy->name.c_str(),
                                 0);
    posix::RemoveNothingOnBreak();
  }
  copy->name.clear();
}

}  // namespace trovel::platform
