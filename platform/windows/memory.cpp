// The conversion block on Windows: whole pages straight from the system.
#include "platform/memory.h"

#include <windows.h>

namespace trovel::platform {

std::uint8_t* AcquireBlock(std::size_t size) {
  return static_cast<std::uint8_t*>(
      VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}

void ReleaseBlock(std::uint8_t* block) {
  if (block != nullptr) {
    VirtualFree(block, 0, MEM_RELEASE);
  }
}

}  // namespace trovel::platform
