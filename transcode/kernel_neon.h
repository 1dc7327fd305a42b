// The Advanced SIMD (NEON) block converters of AArch64, compiled only
// there. Same contract as Dos2Win and Win2Dos of code_pages.h.
#ifndef TROVEL_TRANSCODE_KERNEL_NEON_H_
#define TROVEL_TRANSCODE_KERNEL_NEON_H_

#include <cstddef>
#include <cstdint>

namespace trovel {

void NeonDos2Win(std::uint8_t* block, std::size_t count);
void NeonWin2Dos(std::uint8_t* block, std::size_t count);

}  // namespace trovel

#endif  // TROVEL_TRANSCODE_KERNEL_NEON_H_
