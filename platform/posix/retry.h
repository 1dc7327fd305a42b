// A system call that a signal interrupted (EINTR) is made again: the tool
// handles no signal that should cut a call short.
#ifndef TROVEL_PLATFORM_POSIX_RETRY_H_
#define TROVEL_PLATFORM_POSIX_RETRY_H_

#include <cerrno>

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

}  // namespace trovel::platform::posix

#endif  // TROVEL_PLATFORM_POSIX_RETRY_H_
