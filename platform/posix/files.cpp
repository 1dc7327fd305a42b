// Files on POSIX systems: plain descriptors, no user-space buffer, so what
// a write call stored is in the file even if the process ends right after.
// Every system call goes through the table of system_calls.h.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/retry.h"
#include "platform/posix/system_calls.h"

namespace trovel::platform {
namespace {

using posix::ActiveSystemCalls;
using posix::RetryingOnSignal;

int Descriptor(FileHandle file) { return static_cast<int>(file); }

bool StatusOf(FileHandle file, struct stat* status) {
  return ActiveSystemCalls().fstat(Descriptor(file), status) == 0;
}

int OpenRetryingOnSignal(const std::string& name, int flags, mode_t mode) {
  return RetryingOnSignal(
      [&] { return ActiveSystemCalls().open(name.c_str(), flags, mode); });
}

}  // namespace

bool OpenFileForReading(const std::string& name, FileHandle* file) {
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
  return true;
}

bool OpenFileForWritingKeepingContent(const std::string& name,
                                      FileHandle* file) {
  constexpr mode_t kOrdinaryPermissions = 0666;  // less the umask
  const int fd = OpenRetryingOnSignal(name, O_WRONLY | O_CREAT | O_CLOEXEC,
                                      kOrdinaryPermissions);
  if (fd < 0) {
    return false;
  }
  *file = fd;
  return true;
}

bool IsSameFile(FileHandle first, FileHandle second) {
  struct stat a {};
  struct stat b {};
  if (!StatusOf(first, &a) || !StatusOf(second, &b)) {
    return true;  // cannot tell: assume the worst, never risk the input
  }
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool TruncateFile(FileHandle file) {
  struct stat status {};
  if (!StatusOf(file, &status)) {
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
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
