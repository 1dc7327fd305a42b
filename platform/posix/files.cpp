// Files on POSIX systems: plain descriptors, no user-space buffer, so what
// a write call stored is in the file even if the process ends right after.
// Every system call goes through the table of system_calls.h.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/identity.h"
#include "platform/posix/retry.h"
#include "platform/posix/system_calls.h"

namespace trovel::platform {
namespace {

using posix::ActiveSystemCalls;
using posix::IdentityFrom;
using posix::RetryingOnSignal;

int Descriptor(FileHandle file) { return static_cast<int>(file); }

bool StatusOf(FileHandle file, struct stat* status) {
  return ActiveSystemCalls().fstat(Descriptor(file), status) == 0;
}

// Sizes, file numbers, block counts and times are 64 bits wide (on 32-bit
// Linux through _FILE_OFFSET_BITS=64 and _TIME_BITS=64, CMakeLists.txt),
// so no status query fails with EOVERFLOW because a file is past 2 GiB or
// dated after 2038.
static_assert(sizeof(off_t) >= 8 && sizeof(ino_t) >= 8 &&
                  sizeof(blkcnt_t) >= 8 && sizeof(time_t) >= 8,
              "status fields of 32 bits: large or late files would fail");

// The failures of a by-name query that the open of the same name meets as
// well: no such file, a part that is no directory or cannot be searched, a
// name too long, a loop of links. Any other (EIO from a failing disk or a
// network file system) says nothing about the file. EOVERFLOW, the one
// failure of a query that means "too large", cannot come (above).
bool NameDoesNotResolve(int error) {
  return error == ENOENT || error == ENOTDIR || error == EACCES ||
         error == ENAMETOOLONG || error == ELOOP;
}

// A standard stream that was closed at start and could be filled neither
// with /dev/null nor with the root directory (process.cpp) leaves
// descriptor 0, 1 or 2 free, and the next open would take it: a file of
// the tool would then receive console text. Such a descriptor is moved
// above 2.
int AboveStandardStreams(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) {
    return fd;
  }
  const int moved = ActiveSystemCalls().duplicate_above(fd, STDERR_FILENO + 1);
  const int error = errno;
  ActiveSystemCalls().close(fd);
  errno = error;
  return moved;
}

int OpenRetryingOnSignal(const char* name, int flags, mode_t mode) {
  return AboveStandardStreams(RetryingOnSignal(
      [&] { return ActiveSystemCalls().open(name, flags, mode); }));
}

}  // namespace

bool IsSameFile(const FileIdentity& first, const FileIdentity& second) {
  return first.volume == second.volume && first.index == second.index;
}

bool OpenFileForReading(const char* name, FileHandle* file,
                        FileIdentity* identity) {
  const int fd = OpenRetryingOnSignal(name, O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) {
    return false;
  }
  struct stat status {};
  if (!StatusOf(fd, &status) || S_ISDIR(status.st_mode)) {
    ActiveSystemCalls().close(fd);
    return false;
  }
  *file = fd;
  *identity = IdentityFrom(status);
  return true;
}

// O_EXCL first: a file made here is new, so it is neither the input nor
// the console, and nothing needs to be asked about it. Only a name that
// exists is opened as it is and left for the caller to compare. When that
// name is a link to a missing file, O_EXCL refuses it and the plain open
// finds nothing; it is then created through the link, and compared all the
// same, since the link could have been changed meanwhile.
bool OpenOutputKeepingContent(const char* name, FileHandle* file,
                              bool* created) {
  constexpr mode_t kOrdinaryPermissions = 0666;  // less the umask
  int fd = OpenRetryingOnSignal(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                kOrdinaryPermissions);
  *created = fd >= 0;
  if (fd < 0 && errno == EEXIST) {
    fd = OpenRetryingOnSignal(name, O_WRONLY | O_CLOEXEC, 0);
    if (fd < 0 && errno == ENOENT) {
      fd = OpenRetryingOnSignal(name, O_WRONLY | O_CREAT | O_CLOEXEC,
                                kOrdinaryPermissions);
    }
  }
  if (fd < 0) {
    return false;
  }
  *file = fd;
  return true;
}

bool IdentityOfFile(FileHandle file, FileIdentity* identity) {
  struct stat status {};
  if (!StatusOf(file, &status)) {
    return false;
  }
  *identity = IdentityFrom(status);
  return true;
}

bool IdentityOfName(const char* name, FileIdentity* identity) {
  struct stat status {};
  if (ActiveSystemCalls().stat(name, &status) != 0) {
    if (NameDoesNotResolve(errno)) {
      return false;
    }
    *identity = kUnknownFile;  // cannot tell: never risk the input
    return true;
  }
  *identity = IdentityFrom(status);
  return true;
}

bool TruncateFile(FileHandle file, const FileIdentity& identity) {
  if (!identity.regular) {
    return true;
  }
  return RetryingOnSignal([&] {
           return ActiveSystemCalls().ftruncate(Descriptor(file), 0);
         }) == 0;
}

bool ReadBlock(FileHandle file, std::uint8_t* block, std::size_t capacity,
               std::size_t* count) {
  const ssize_t got = RetryingOnSignal([&] {
    return ActiveSystemCalls().read(Descriptor(file), block, capacity);
  });
  if (got < 0) {
    return false;
  }
  *count = static_cast<std::size_t>(got);
  return true;
}

bool WriteBlock(FileHandle file, const std::uint8_t* block, std::size_t count) {
  while (count > 0) {
    const ssize_t put = RetryingOnSignal([&] {
      return ActiveSystemCalls().write(Descriptor(file), block, count);
    });
    if (put <= 0) {
      return false;  // an error, or nothing stored: never loop on it
    }
    block += put;
    count -= static_cast<std::size_t>(put);
  }
  return true;
}

bool QueryInputExtent(FileHandle file, InputExtent* extent) {
  struct stat status {};
  if (!StatusOf(file, &status)) {
    return false;
  }
  if (!S_ISREG(status.st_mode) || status.st_size <= 0) {
    *extent = InputExtent{};
    return true;
  }
  extent->has_size = true;
  extent->size = static_cast<std::uint64_t>(status.st_size);
  return true;
}

bool CloseFile(FileHandle file) {
  // Not retried on EINTR: on Linux the descriptor is gone either way.
  return ActiveSystemCalls().close(Descriptor(file)) == 0;
}

}  // namespace trovel::platform
