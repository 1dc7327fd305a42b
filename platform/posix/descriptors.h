// What the file layer and the replacement of a file share on POSIX
// systems: descriptors kept above the standard streams, and the lock that
// keeps runs of the tool apart.
#ifndef TROVEL_PLATFORM_POSIX_DESCRIPTORS_H_
#define TROVEL_PLATFORM_POSIX_DESCRIPTORS_H_

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/retry.h"
#include "platform/posix/system_calls.h"

namespace trovel::platform::posix {

// A standard stream that was closed at start and could be filled neither
// with /dev/null nor with the root directory (process.cpp) leaves
// descriptor 0, 1 or 2 free, and the next open would take it: a file of
// the tool would then receive console text. Such a descriptor is moved
// above 2.
inline int AboveStandardStreams(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) {
    return fd;
  }
  const int moved = ActiveSystemCalls().duplicate_above(fd, STDERR_FILENO + 1);
  const int error = errno;
  ActiveSystemCalls().close(fd);
  errno = error;
  return moved;
}

// An exclusive lock, not waited for, that lasts until the process ends:
// only another run holding one (EWOULDBLOCK) refuses. A file system that
// cannot lock (ENOLCK, EOPNOTSUPP, EINVAL, ...) leaves the run as it was.
inline bool HeldByAnotherRun(int fd) {
  const int result = RetryingOnSignal(
      [&] { return ActiveSystemCalls().flock(fd, LOCK_EX | LOCK_NB); });
  return result != 0 && errno == EWOULDBLOCK;
}

}  // namespace trovel::platform::posix

#endif  // TROVEL_PLATFORM_POSIX_DESCRIPTORS_H_
