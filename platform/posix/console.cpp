// Console text on POSIX systems: straight to descriptor 1.
#include "platform/console.h"

#include <unistd.h>

#include "platform/posix/retry.h"

namespace trovel::platform {

void WriteConsole(std::string_view text) {
  const char* next = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t put = posix::RetryingOnSignal(
        [&] { return write(STDOUT_FILENO, next, left); });
    if (put <= 0) {
      return;  // console failures are not detected
    }
    next += put;
    left -= static_cast<std::size_t>(put);
  }
}

}  // namespace trovel::platform
