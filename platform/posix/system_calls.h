// The system calls of a conversion run, reached through one table, so that
// a test can put in their place calls that fail, are interrupted or store
// less, as full disks, failing media and signals do. The table holds the
// real calls unless a test changed it. One indirect call per system call
// costs nothing next to the call itself.
//
// Console text and process set-up use the system directly: a fault planted
// for the files must never silence the screen that reports it.
#ifndef TROVEL_PLATFORM_POSIX_SYSTEM_CALLS_H_
#define TROVEL_PLATFORM_POSIX_SYSTEM_CALLS_H_

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/vfs.h>

#include <cstddef>

namespace trovel::platform::posix {

struct SystemCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* buffer, std::size_t count);
  ssize_t (*write)(int fd, const void* buffer, std::size_t count);
  int (*fstat)(int fd, struct stat* status);
  int (*ftruncate)(int fd, off_t length);
  int (*close)(int fd);
  void* (*aligned_alloc)(std::size_t alignment, std::size_t size);
  void (*free)(void* block);
  int (*stat)(const char* path, struct stat* status);
  // fcntl(fd, F_DUPFD_CLOEXEC, lowest): a copy of `fd` at `lowest` or above.
  int (*duplicate_above)(int fd, int lowest);
  int (*flock)(int fd, int operation);
  int (*fstatfs)(int fd, struct statfs* file_system);
  // statx, the status asked of the file system itself (fresh_status.h):
  // of a name, or with AT_EMPTY_PATH and an empty name of the open file
  // `dirfd`.
  int (*statx)(int dirfd, const char* path, int flags, unsigned int mask,
               struct statx* status);
};

// The operating system's own calls.
const SystemCalls& RealSystemCalls();

// The calls the platform layer makes; a test may replace any entry. The
// unit fault tests replace every one, so a member added here needs a fake
// there as well: their table of fakes does not build without it.
SystemCalls& ActiveSystemCalls();

}  // namespace trovel::platform::posix

#endif  // TROVEL_PLATFORM_POSIX_SYSTEM_CALLS_H_
