// The vector kernel written once, in the compiler's generic vectors of 16
// bytes, for every processor whose vector unit compares bytes as signed
// numbers: SSE2 on x86 (i386 and x86-64), NEON on 32-bit ARM, the vector
// facility on s390x and VSX on 64-bit POWER. The rows are told apart by
// signed comparisons: the bytes from 0x80 are the negative ones, in
// row order, so "row r or above" is one comparison with the last byte of
// row r - 1. An upper byte's row moves by a number of rows modulo 8, the
// sum of the row steps of row_maps.h up to its row: starting from the
// move of row 0x8, each row where the move changes adds that step to the
// bytes from there up, the marked byte takes its own, and the bytes below
// 0x80 get none. Adding 16 a row moves the row, modulo the eight upper
// rows once bit 7 is put back. Every operation stays within its byte, so the
// byte order of the processor does not matter.
//
// Where the vector unit is not part of the architecture's baseline, its
// functions are compiled for it alone (function target attributes) and
// run only where the processor reports it; elsewhere this file is empty.
#include "transcode/kernels/converter_kernel.h"

#if defined(__i386__) || defined(__x86_64__)
#define TROVEL_VECTOR_TARGET __attribute__((target("sse2")))
#define TROVEL_VECTOR_NAME "sse2"
#elif defined(__arm__) && defined(__ARM_PCS_VFP) && defined(__linux__)
// armhf: NEON is optional in ARMv7, and the kernel reports it.
#define TROVEL_VECTOR_TARGET __attribute__((target("fpu=neon")))
#define TROVEL_VECTOR_NAME "neon"
#define TROVEL_VECTOR_HWCAP HWCAP_ARM_NEON
#elif defined(__s390x__) && defined(__linux__)
// The vector facility came with z13, above Debian's baseline.
#define TROVEL_VECTOR_TARGET __attribute__((target("arch=z13")))
#define TROVEL_VECTOR_NAME "vx"
#define TROVEL_VECTOR_HWCAP HWCAP_S390_VX
#elif defined(__powerpc64__) && defined(__VSX__)
// VSX is in the baseline (POWER8 for ppc64el).
#define TROVEL_VECTOR_TARGET
#define TROVEL_VECTOR_NAME "vsx"
#endif

#ifdef TROVEL_VECTOR_TARGET
#include <cstring>
#include <utility>

#include "transcode/code_pages.h"
#include "transcode/kernels/row_maps.h"
#ifdef TROVEL_VECTOR_HWCAP
#include <sys/auxv.h>  // the names of the bits, HWCAP_*

#include "platform/processor.h"
#endif

namespace trovel {
namespace {

// Unsigned lanes, whose sums wrap; compared as signed ones.
using Bytes = std::uint8_t __attribute__((vector_size(16)));
using SignedBytes = std::int8_t __attribute__((vector_size(16)));
constexpr std::size_t kVector = sizeof(Bytes);
constexpr std::size_t kStep = 4 * kVector;

// Every value below is a template argument, computed at compile time:
// a function without the vector target is not inlined into one with it
// everywhere (GCC on s390x calls it), and the loop would call it.

// All lanes of `kByte`.
template <unsigned kByte>
TROVEL_VECTOR_TARGET inline Bytes Splat() {
  return Bytes{} + static_cast<std::uint8_t>(kByte);
}

// Every bit set in the lanes where `bytes`, as signed bytes, is above
// `kByte`'s; none elsewhere. (A cast between vectors keeps their bits.)
template <unsigned kByte>
TROVEL_VECTOR_TARGET inline Bytes SignedAbove(Bytes bytes) {
  return (Bytes)((SignedBytes)bytes > (SignedBytes)Splat<kByte>());
}

// 16 times a number of rows, modulo 8 rows: what a byte adds to move by
// them, modulo 0x80.
constexpr unsigned RowsAdded(int rows) {
  return static_cast<unsigned>(rows * 16) & 0x70U;
}

// The step at `kRow` (from 9) added to the bytes of that row and above.
template <const RowConversion& kRows, unsigned kRow>
TROVEL_VECTOR_TARGET inline Bytes StepFrom(Bytes bytes) {
  constexpr unsigned kAdded = RowsAdded(row_maps::StepAt(kRows, kRow));
  if constexpr (kAdded == 0) {
    return Bytes{};
  } else {
    return SignedAbove<kRow * 16 - 1>(bytes) & Splat<kAdded>();
  }
}

template <const RowConversion& kRows, std::size_t... kFrom9>
TROVEL_VECTOR_TARGET inline Bytes MoveOf(Bytes bytes,
                                         std::index_sequence<kFrom9...>) {
  Bytes move = Splat<RowsAdded(row_maps::StepAt(kRows, 0x8))>();
  ((move += StepFrom<kRows, 0x9 + kFrom9>(bytes)), ...);
  if constexpr (row_maps::MarkedStep(kRows) != 0) {
    move += (Bytes)(bytes == Splat<kRows.marked_byte>()) &
            Splat<RowsAdded(row_maps::MarkedStep(kRows))>();
  }
  return move & (Bytes)((SignedBytes)bytes < SignedBytes{});  // from 0x80
}

template <const RowConversion& kRows>
TROVEL_VECTOR_TARGET inline Bytes ConvertVector(Bytes bytes) {
  // An upper byte whose sum passes 0xFF wraps to its low seven bits, and
  // gets bit 7 back; a byte below 0x80 moves by 0.
  const Bytes move = MoveOf<kRows>(bytes, std::make_index_sequence<7>{});
  return (bytes + move) | (bytes & Splat<0x80>());
}

TROVEL_VECTOR_TARGET inline Bytes Load(const std::uint8_t* at) {
  Bytes bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  return bytes;
}

TROVEL_VECTOR_TARGET inline void Store(std::uint8_t* at, Bytes bytes) {
  std::memcpy(at, &bytes, sizeof bytes);
}

// Converts the whole vectors at the start of the block and returns how
// many bytes that was; the tail is left to the scalar converter. Four
// vectors a step, to keep the unit busy.
template <const RowConversion& kRows>
TROVEL_VECTOR_TARGET std::size_t ConvertVectors(std::uint8_t* block,
                                                std::size_t count) {
  std::size_t done = 0;
  for (; count - done >= kStep; done += kStep) {
    for (std::size_t at = done; at < done + kStep; at += kVector) {
      Store(block + at, ConvertVector<kRows>(Load(block + at)));
    }
  }
  for (; count - done >= kVector; done += kVector) {
    Store(block + done, ConvertVector<kRows>(Load(block + done)));
  }
  return done;
}

bool CpuHasVectorUnit() {
#if defined(TROVEL_VECTOR_HWCAP)
  return (platform::HardwareCapabilities() & TROVEL_VECTOR_HWCAP) != 0;
#elif defined(__i386__) || defined(__x86_64__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse2");
#else
  return true;
#endif
}

}  // namespace

ConverterKernel GenericVectorKernel() {
  return {TROVEL_VECTOR_NAME, CpuHasVectorUnit,
          VectorsThenScalarTail<ConvertVectors<Dos2WinRows>, Dos2Win>,
          VectorsThenScalarTail<ConvertVectors<Win2DosRows>, Win2Dos>};
}

}  // namespace trovel

#endif  // TROVEL_VECTOR_TARGET
