// The NEON kernel: one table lookup (TBL) finds the flips of sixteen bytes'
// rows at once (row_maps.h), four vectors a step to keep the unit busy.
// Compiled for AArch64 only: elsewhere this file is empty.
#if defined(__aarch64__) || defined(_M_ARM64)
#include <arm_neon.h>

#include "transcode/code_pages.h"
#include "transcode/kernels/converter_kernel.h"
#include "transcode/kernels/row_maps.h"

namespace trovel {
namespace {

constexpr std::size_t kVector = 16;
constexpr std::size_t kStep = 4 * kVector;

template <const RowConversion& kRows>
uint8x16_t ConvertVector(uint8x16_t bytes, uint8x16_t flips) {
  // The row (high four bits) indexes the 16 flips directly.
  uint8x16_t flip = vqtbl1q_u8(flips, vshrq_n_u8(bytes, 4));
  if constexpr (kRows.marked_flip != 0) {
    const uint8x16_t marked = vceqq_u8(bytes, vdupq_n_u8(kRows.marked_byte));
    flip = veorq_u8(flip, vandq_u8(marked, vdupq_n_u8(kRows.marked_flip)));
  }
  return veorq_u8(bytes, flip);
}

// Converts the whole vectors at the start of the block and returns how
// many bytes that was; the tail is left to the scalar converter.
template <const RowConversion& kRows>
std::size_t ConvertVectors(std::uint8_t* block, std::size_t count) {
  const uint8x16_t flips = vld1q_u8(kRows.flips.data());
  std::size_t done = 0;
  for (; count - done >= kStep; done += kStep) {
    uint8x16x4_t lanes = vld1q_u8_x4(block + done);
    lanes.val[0] = ConvertVector<kRows>(lanes.val[0], flips);
    lanes.val[1] = ConvertVector<kRows>(lanes.val[1], flips);
    lanes.val[2] = ConvertVector<kRows>(lanes.val[2], flips);
    lanes.val[3] = ConvertVector<kRows>(lanes.val[3], flips);
    vst1q_u8_x4(block + done, lanes);
  }
  for (; count - done >= kVector; done += kVector) {
    vst1q_u8(block + done, ConvertVector<kRows>(vld1q_u8(block + done), flips));
  }
  return done;
}

bool AlwaysOnAarch64() { return true; }

}  // namespace

ConverterKernel NeonKernel() {
  return {"neon", AlwaysOnAarch64,
          VectorsThenScalarTail<ConvertVectors<Dos2WinRows>, Dos2Win>,
          VectorsThenScalarTail<ConvertVectors<Win2DosRows>, Win2Dos>};
}

}  // namespace trovel

#endif  // AArch64
