// A system call that a signal interrupted (EINTR) is made again: the tool
// handles no signal that should cut a call short. A write that stored part
// of its bytes goes on with the rest.
#ifndef TROVEL_PLATFORM_POSIX_RETRY_H_
#define TROVEL_PLATFORM_POSIX_RETRY_H_

#include <cerrno>
#include <cstddef>

namespace trovel::platform::posix {

// Makes `call` until it gives a result other than -1 with errno EINTR, and
// returns that result.
template <typename Call>
auto RetryingOnSignal(Call call) {
  auto result = call();
  while (result == -1 && errno == EINTR) {
    result = call();
  }
  return result;
}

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

#endif  // TROVEL_PLATFORM_POSIX_RETRY_H_
