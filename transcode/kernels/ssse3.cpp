// The SSSE3 kernel: one byte shuffle looks up the flips of sixteen bytes'
// rows at once (row_maps.h).
// Compiled for x86 (i386 and x86-64) only: elsewhere this file is empty.
#if defined(__i386__) || defined(__x86_64__) || defined(_M_X64)
#include <tmmintrin.h>

#include "transcode/code_pages.h"
#include "transcode/kernels/converter_kernel.h"
#include "transcode/kernels/row_maps.h"

namespace trovel {
namespace {

constexpr std::size_t kVector = 16;

// Converts the whole vectors at the start of the block and returns how
// many bytes that was; the tail is left to the scalar converter.
template <const RowConversion& kRows>
__attribute__((target("ssse3"))) std::size_t ConvertVectors(std::uint8_t* block,
                                                            std::size_t count) {
  const __m128i flips =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRows.flips.data()));
  const __m128i low_four_bits = _mm_set1_epi8(0x0F);
  std::size_t done = 0;
  for (; count - done >= kVector; done += kVector) {
    __m128i* const at = reinterpret_cast<__m128i*>(block + done);
    const __m128i bytes = _mm_loadu_si128(at);
    const __m128i rows = _mm_and_si128(_mm_srli_epi16(bytes, 4), low_four_bits);
    __m128i flip = _mm_shuffle_epi8(flips, rows);
    if constexpr (kRows.marked_flip != 0) {
      const __m128i marked = _mm_cmpeq_epi8(
          bytes, _mm_set1_epi8(static_cast<char>(kRows.marked_byte)));
      flip = _mm_xor_si128(
          flip,
          _mm_and_si128(marked,
                        _mm_set1_epi8(static_cast<char>(kRows.marked_flip))));
    }
    _mm_storeu_si128(at, _mm_xor_si128(bytes, flip));
  }
  return done;
}

bool CpuHasSsse3() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3");
}

}  // namespace

ConverterKernel Ssse3Kernel() {
  return {"ssse3", CpuHasSsse3,
          VectorsThenScalarTail<ConvertVectors<Dos2WinRows>, Dos2Win>,
          VectorsThenScalarTail<ConvertVectors<Win2DosRows>, Win2Dos>};
}

}  // namespace trovel

#endif  // x86
