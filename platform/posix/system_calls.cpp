#include "platform/posix/system_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/posix/fresh_status.h"

namespace trovel::platform::posix {
namespace {

// open, openat and the allocator are not plain functions of fixed type
// everywhere (open takes a variable argument list), so they get a wrapper
// each.
int OpenFile(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}

void* AlignedAlloc(std::size_t alignment, std::size_t size) {
  return std::aligned_alloc(alignment, size);
}

void Free(void* block) { std::free(block); }

int DuplicateAbove(int fd, int lowest) {
  return ::fcntl(fd, F_DUPFD_CLOEXEC, lowest);
}

int OpenAt(int directory, const char* path, int flags, mode_t mode) {
  return ::openat(directory, path, flags, mode);
}

// clang-format off
constexpr SystemCalls kRealSystemCalls = {
    OpenFile,     ::read, ::write, ::fstat,        ::ftruncate, ::close,
    AlignedAlloc, Free,   ::stat,  DuplicateAbove, ::flock,     ::fstatfs,
    KernelStatx,
    OpenAt, ::fstatat, ::fchown, ::fchmod, ::futimens, ::fsync, ::renameat,
    ::unlinkat, ::flistxattr, ::fgetxattr, ::fsetxattr, ::fremovexattr,
    ::lseek,
};
// clang-format on

// Initialised from constants before any code runs: no guard on each use.
SystemCalls active_system_calls = kRealSystemCalls;

}  // namespace

const SystemCalls& RealSystemCalls() { return kRealSystemCalls; }

SystemCalls& ActiveSystemCalls() { return active_system_calls; }

}  // namespace trovel::platform::posix
