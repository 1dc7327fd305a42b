// The SSE2 kernel, for x86-64 CPUs without SSSE3's byte shuffle. The rows
// are told apart by signed comparisons: the bytes from 0x80 are the
// negative ones, in row order, so "row r or above" is one comparison with
// the last byte of row r - 1. Starting from the flip of row 0x8, each
// comparison XORs in the change of flip from row r - 1 to row r, so a byte
// of row r ends with flips[r]; the bytes below 0x80 get none.
// Compiled for x86-64 only: elsewhere this file is empty.
#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>

#include "transcode/code_pages.h"
#include "transcode/kernels/converter_kernel.h"
#include "transcode/kernels/row_maps.h"

namespace trovel {
namespace {

constexpr std::size_t kVector = 16;

__attribute__((target("sse2"))) __m128i Splat(unsigned byte) {
  return _mm_set1_epi8(static_cast<char>(byte));
}

// Converts the whole vectors at the start of the block and returns how
// many bytes that was; the tail is left to the scalar converter.
template <const RowConversion& kRows>
__attribute__((target("sse2"))) std::size_t ConvertVectors(std::uint8_t* block,
                                                           std::size_t count) {
  const __m128i zero = _mm_setzero_si128();
  std::size_t done = 0;
  for (; count - done >= kVector; done += kVector) {
    __m128i* const at = reinterpret_cast<__m128i*>(block + done);
    const __m128i bytes = _mm_loadu_si128(at);
    __m128i flip = Splat(kRows.flips[0x8]);
    for (unsigned row = 0x9; row <= 0xF; ++row) {
      const unsigned change = kRows.flips[row] ^ kRows.flips[row - 1];
      if (change != 0) {
        const __m128i at_or_above = _mm_cmpgt_epi8(bytes, Splat(row * 16 - 1));
        flip = _mm_xor_si128(flip, _mm_and_si128(at_or_above, Splat(change)));
      }
    }
    flip = _mm_and_si128(flip, _mm_cmpgt_epi8(zero, bytes));
    if constexpr (kRows.marked_flip != 0) {
      const __m128i marked = _mm_cmpeq_epi8(bytes, Splat(kRows.marked_byte));
      flip =
          _mm_xor_si128(flip, _mm_and_si128(marked, Splat(kRows.marked_flip)));
    }
    _mm_storeu_si128(at, _mm_xor_si128(bytes, flip));
  }
  return done;
}

bool CpuHasSse2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse2");
}

}  // namespace

ConverterKernel Sse2Kernel() {
  return {"sse2", CpuHasSse2,
          VectorsThenScalarTail<ConvertVectors<Dos2WinRows>, Dos2Win>,
          VectorsThenScalarTail<ConvertVectors<Win2DosRows>, Win2Dos>};
}

}  // namespace trovel

#endif  // x86-64
