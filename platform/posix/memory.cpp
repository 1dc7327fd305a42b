// The conversion block on POSIX systems, through the table of
// system_calls.h.
#include "platform/memory.h"

#include <unistd.h>

#include "platform/posix/system_calls.h"

namespace trovel::platform {

std::uint8_t* AcquireBlock(std::size_t size) {
  const long page = sysconf(_SC_PAGESIZE);
  const std::size_t alignment =
      page > 0 ? static_cast<std::size_t>(page) : 4096;
  const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
  return static_cast<std::uint8_t*>(
      posix::ActiveSystemCalls().aligned_alloc(alignment, rounded));
}

void ReleaseBlock(std::uint8_t* block) {
  posix::ActiveSystemCalls().free(block);
}

}  // namespace trovel::platform
