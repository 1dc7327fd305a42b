// The AVX2 kernel: the SSSE3 kernel on 32 bytes at once. The byte shuffle
// works within each 16-byte half, so the flips stand in both halves.
// Compiled for x86 (i386 and x86-64) only: elsewhere this file is empty.
#if defined(__i386__) || defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>

#include "transcode/code_pages.h"
#include "transcode/kernels/converter_kernel.h"
#include "transcode/kernels/row_maps.h"

namespace trovel {
namespace {

constexpr std::size_t kVector = 32;

// Converts the whole vectors at the start of the block and returns how
// many bytes that was; the tail is left to the scalar converter.
template <const RowConversion& kRows>
__attribute__((target("avx2"))) std::size_t ConvertVectors(std::uint8_t* block,
                                                           std::size_t count) {
  const __m256i flips = _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRows.flips.data())));
  const __m256i low_four_bits = _mm256_set1_epi8(0x0F);
  std::size_t done = 0;
#pragma GCC unroll 4
  for (; count - done >= kVector; done += kVector) {
    __m256i* const at = reinterpret_cast<__m256i*>(block + done);
    const __m256i bytes = _mm256_loadu_si256(at);
    const __m256i rows =
        _mm256_and_si256(_mm256_srli_epi16(bytes, 4), low_four_bits);
    __m256i flip = _mm256_shuffle_epi8(flips, rows);
    if constexpr (kRows.marked_flip != 0) {
      const __m256i marked = _mm256_cmpeq_epi8(
          bytes, _mm256_set1_epi8(static_cast<char>(kRows.marked_byte)));
      flip = _mm256_xor_si256(
          flip,
          _mm256_and_si256(
              marked, _mm256_set1_epi8(static_cast<char>(kRows.marked_flip))));
    }
    _mm256_storeu_si256(at, _mm256_xor_si256(bytes, flip));
  }
  return done;
}

bool CpuHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

}  // namespace

ConverterKernel Avx2Kernel() {
  return {"avx2", CpuHasAvx2,
          VectorsThenScalarTail<ConvertVectors<Dos2WinRows>, Dos2Win>,
          VectorsThenScalarTail<ConvertVectors<Win2DosRows>, Win2Dos>};
}

}  // namespace trovel

#endif  // x86
