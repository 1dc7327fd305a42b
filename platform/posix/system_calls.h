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
  // The calls of an in-place run: names within a directory held open, the
  // copy's owner, mode and times, its extended attributes (ACLs among
  // them), the flushes, the rename over the original, and the rewind of
  // the original after its verdict.
  int (*openat)(int directory, const char* path, int flags, mode_t mode);
  int (*fstatat)(int directory, const char* path, struct stat* status,
                 int flags);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  int (*fchmod)(int fd, mode_t mode);
  int (*futimens)(int fd, const struct timespec times[2]);
  int (*fsync)(int fd);
  int (*renameat)(int from_directory, const char* from, int to_directory,
                  const char* to);
  int (*unlinkat)(int directory, const char* path, int flags);
  ssize_t (*flistxattr)(int fd, char* names, std::size_t size);
  ssize_t (*fgetxattr)(int fd, const char* name, void* value, std::size_t size);
  int (*fsetxattr)(int fd, const char* name, const void* value,
                   std::size_t size, int flags);
  int (*fremovexattr)(int fd, const char* name);
  off_t (*lseek)(int fd, off_t offset, int whence);
};

// The operating system's own calls.
const SystemCalls& RealSystemCalls();

// The calls the platform layer makes; a test may replace any entry. The
// unit fault tests replace every one, so a member added here needs a fake
// there as well: their table of fakes does not build without it.
SystemCalls& ActiveSystemCalls();

}  // namespace trovel::platform::posix

#endif  // TROVEL_PLATFORM_POSIX_SYSTEM_CALLS_H_
