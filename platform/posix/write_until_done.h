// A write that stored part of its bytes goes on with the rest, and one
// that a signal interrupted is made again: for the files and the console
// alike.
#ifndef TROVEL_PLATFORM_POSIX_WRITE_UNTIL_DONE_H_
#define TROVEL_PLATFORM_POSIX_WRITE_UNTIL_DONE_H_

#include <cstddef>

#include "platform/posix/retry.h"

namespace trovel::platform::posix {

// Writes all `count` bytes through `write` (a write(2) of the same
// shape), continuing a write that stored fewer and retrying one that a
// signal interrupted. False when the system reports an error or stores
// nothing: such a write is never repeated forever.
template <typename Write>
bool WriteUntilDone(Write write, const void* data, std::size_t count) {
  const char* next = static_cast<const char*>(data);
  while (count > 0) {
    const auto put = RetryingOnSignal([&] { return write(next, count); });
    if (put <= 0) {
      return false;
    }
    next += put;
    count -= static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace trovel::platform::posix

#endif  // TROVEL_PLATFORM_POSIX_WRITE_UNTIL_DONE_H_
