// The one memory block of a conversion run.
#ifndef TROVEL_PLATFORM_MEMORY_H_
#define TROVEL_PLATFORM_MEMORY_H_

#include <cstddef>
#include <cstdint>

namespace trovel::platform {

// A page-aligned block of `size` bytes, or nullptr when it cannot be had.
// Page alignment lets the kernel copy whole pages in and out of it.
std::uint8_t* AcquireBlock(std::size_t size);
void ReleaseBlock(std::uint8_t* block);

}  // namespace trovel::platform

#endif  // TROVEL_PLATFORM_MEMORY_H_
