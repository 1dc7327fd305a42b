// A file's status as its file system gives it now, for every status that
// tells whether two files are one: statx(2) with AT_STATX_FORCE_SYNC, so
// that a FUSE or network mount asks its server again rather than answer
// from the kernel's cache of attributes. On such a mount one name of a
// file can otherwise show its size and times older than another name of
// it, and the rule that compares them would take one file for two. A
// local file system answers as stat(2) does. For the file layer (through
// the system-call table) and the console alike.
#ifndef TROVEL_PLATFORM_POSIX_FRESH_STATUS_H_
#define TROVEL_PLATFORM_POSIX_FRESH_STATUS_H_

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/retry.h"

namespace trovel::platform::posix {

// What every status query asks: stat(2)'s fields. As stat(2) does, a query
// never mounts an automounted directory.
inline constexpr unsigned int kStatusFields = STATX_BASIC_STATS;
inline constexpr int kFreshByName = AT_STATX_FORCE_SYNC | AT_NO_AUTOMOUNT;
inline constexpr int kFreshOfOpenFile = kFreshByName | AT_EMPTY_PATH;

// statx(2) as the kernel's own call. The C library's wrapper stands in for
// a kernel without statx with fstatat, which cannot force a sync, and so
// refuses AT_STATX_FORCE_SYNC there (EINVAL); the kernel's call says
// ENOSYS, which FreshStatus knows.
inline int KernelStatx(int dirfd, const char* path, int flags,
                       unsigned int mask, struct statx* status) {
  return static_cast<int>(syscall(SYS_statx, dirfd, path, flags, mask, status));
}

// A time of statx(2) as stat(2) gives it: 64-bit seconds everywhere
// (_TIME_BITS=64), nanoseconds below a second in the C library's own type.
inline struct timespec Timespec(const struct statx_timestamp& time) {
  struct timespec converted {};
  converted.tv_sec = time.tv_sec;
  converted.tv_nsec = static_cast<decltype(converted.tv_nsec)>(time.tv_nsec);
  return converted;
}

// The fields of a statx(2) answer that the platform layer reads, as
// stat(2) gives them; the device number made as the C library makes it.
inline struct stat StatusFromStatx(const struct statx& fresh) {
  struct stat status {};
  status.st_dev = makedev(fresh.stx_dev_major, fresh.stx_dev_minor);
  status.st_ino = fresh.stx_ino;
  status.st_mode = fresh.stx_mode;
  status.st_nlink = fresh.stx_nlink;
  status.st_uid = fresh.stx_uid;
  status.st_gid = fresh.stx_gid;
  status.st_size = static_cast<off_t>(fresh.stx_size);
  status.st_mtim = Timespec(fresh.stx_mtime);
  status.st_ctim = Timespec(fresh.stx_ctime);
  return status;
}

// `ask_fresh(struct statx*)` makes the statx(2) call, `ask_plain(struct
// stat*)` the plain stat(2) or fstat(2) of the same file, each returning 0
// or -1 with errno. The plain call stands in only where statx is refused
// as such: ENOSYS (a kernel before 4.11) or EPERM (a sandbox's filter);
// any other failure, such as EIO from a server, is the query's own, and
// then false. A call that a signal interrupted is made again.
template <typename AskFresh, typename AskPlain>
bool FreshStatus(AskFresh ask_fresh, AskPlain ask_plain, struct stat* status) {
  struct statx fresh {};
  if (RetryingOnSignal([&] { return ask_fresh(&fresh); }) == 0) {
    *status = StatusFromStatx(fresh);
    return true;
  }
  if (errno != ENOSYS && errno != EPERM) {
    return false;
  }
  return RetryingOnSignal([&] { return ask_plain(status); }) == 0;
}

}  // namespace trovel::platform::posix

#endif  // TROVEL_PLATFORM_POSIX_FRESH_STATUS_H_
