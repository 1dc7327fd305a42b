// The portable kernel: a machine word of bytes at a time, in plain integer
// operations, for processors without a vector kernel. It follows the row
// structure of row_maps.h: a byte from 0x80 keeps its low four bits and
// its row moves to another upper row, by a number of rows modulo 8. That
// move is a sum of steps at the row boundaries, each added to the bytes
// from its row up; the marked byte of a table, found by an exact per-byte
// equality test, takes one step more.
//
// No operation carries from one byte into the next, so the result does
// not depend on the byte order. This file is compiled without
// auto-vectorisation (CMakeLists.txt), so that its speed is that of a
// processor without a vector unit.
//
// Flipping the row bits instead, each a boolean function of the row's
// three low bits, ran within 1% of the steps in a whole run and needed a
// search for its formulas. A 256-entry table, one lookup per byte, was
// slower on x86-64: 2.2 GB/s both ways, 2.6 GB/s with a word's eight
// lookups stored at once. The table of byte pairs is pairs.cpp.
#include <cstring>
#include <utility>

#include "transcode/kernels/converter_kernel.h"
#include "transcode/kernels/row_maps.h"

namespace trovel {
namespace {

// A register's width: 8 bytes on 64-bit processors, 4 on 32-bit ones.
using Word = std::uintptr_t;

constexpr Word EveryByte(std::uint8_t byte) {
  return static_cast<Word>(~Word{0} / 0xFF * byte);
}

constexpr Word kHighBit = EveryByte(0x80);
constexpr Word kLowSevenBits = EveryByte(0x7F);

// The flip of rows 8 to 15 touches only bits 4 to 6: rows 0 to 7 have
// none, and every upper row stays in the upper half. So does the marked
// byte's, which is an upper byte.
constexpr bool FlipsOnlyRowBitsOfUpperBytes(const RowConversion& rows) {
  for (unsigned row = 0; row < 16; ++row) {
    const unsigned allowed = row < 8 ? 0x00 : 0x70;
    if ((rows.flips[row] & ~allowed) != 0) return false;
  }
  return rows.marked_flip == 0 ||
         (rows.marked_byte >= 0x80 && (rows.marked_flip & ~0x70U) == 0);
}
static_assert(
    FlipsOnlyRowBitsOfUpperBytes(Dos2WinRows) &&
        FlipsOnlyRowBitsOfUpperBytes(Win2DosRows),
    "the portable kernel moves upper bytes among the upper rows only");

// Bit 7 of each byte whose low seven bits are those of `byte`, and 0 in
// the others; the other bits are left over and must be masked. Exact in
// every byte: 0x80 less seven bits never borrows from the next byte, and
// keeps bit 7 exactly when they are 0.
constexpr Word LowSevenBitsEqual(Word low_seven, std::uint8_t byte) {
  return kHighBit - (low_seven ^ EveryByte(byte & 0x7F));
}

// The row steps. An upper byte's low seven bits plus 16 times its row's
// move, modulo 0x80, are the result's low seven bits, and its bit 7 stays.
// The move of row 8 applies to every upper byte, and at each row from 9 a
// step, the change of the move from the row below, to the bytes from that
// row up: a byte is in row `row` or above when its low seven bits plus
// 0x80 - 16 * (row - 8) reach bit 7. The marked byte takes one more step.

using row_maps::MarkedStep;
using row_maps::StepAt;

// The rising steps are added first and the falling ones taken off after,
// so no byte's sum borrows, and a byte's sum is its move in the end. So
// that it never carries either, the rising steps that one byte can meet
// add up to at most 15 rows.
constexpr bool RisingStepsFitInAByte(const RowConversion& rows) {
  int rising = MarkedStep(rows) > 0 ? MarkedStep(rows) : 0;
  for (unsigned row = 8; row < 16; ++row) {
    rising += StepAt(rows, row) > 0 ? StepAt(rows, row) : 0;
  }
  return rising <= 15;
}

// 16 times the step's size in each upper byte that takes it (bit 7 of
// `takes`), when the step rises (kRising) or falls as asked; 0 elsewhere.
template <int kStep, bool kRising>
constexpr Word StepOf(Word takes) {
  if constexpr (kStep == 0 || (kStep > 0) != kRising) {
    return 0;
  } else {
    constexpr Word kSize = static_cast<Word>(kStep > 0 ? kStep : -kStep);
    return (takes >> 3) * kSize;
  }
}

// The sum of the rising (or the falling) steps of every upper byte.
template <const RowConversion& kRows, bool kRising, std::size_t... kRow>
constexpr Word StepsOf(Word low_seven, Word upper,
                       std::index_sequence<kRow...>) {
  Word sum = StepOf<StepAt(kRows, 8), kRising>(upper);
  ((sum += StepOf<StepAt(kRows, 9 + kRow), kRising>(
        (low_seven + EveryByte(0x80 - 16 * (1 + kRow))) & upper)),
   ...);
  if constexpr (kRows.marked_flip != 0) {
    sum += StepOf<MarkedStep(kRows), kRising>(
        LowSevenBitsEqual(low_seven, kRows.marked_byte) & upper);
  }
  return sum;
}

template <const RowConversion& kRows>
constexpr Word AddRowSteps(Word word) {
  static_assert(RisingStepsFitInAByte(kRows),
                "the row steps of a table add up to more than a byte holds");
  const Word low_seven = word & kLowSevenBits;
  const Word upper = word & kHighBit;
  constexpr auto kRowsFrom9 = std::make_index_sequence<7>{};
  const Word move = StepsOf<kRows, true>(low_seven, upper, kRowsFrom9) -
                    StepsOf<kRows, false>(low_seven, upper, kRowsFrom9);
  return ((low_seven + move) & kLowSevenBits) | upper;
}

// Every byte gets its table's entry. (That no byte carries into the next
// is the kernel tests' to show, on whole blocks.)
template <Word (*kConvertWord)(Word), const CodePageTable& kTable>
constexpr bool FollowsTable() {
  for (unsigned byte = 0; byte < 256; ++byte) {
    const unsigned entry = byte < 0x80 ? byte : kTable[byte - 0x80];
    if (kConvertWord(byte) != entry) return false;
  }
  return true;
}
static_assert(FollowsTable<AddRowSteps<Dos2WinRows>, Dos2WinTable>() &&
                  FollowsTable<AddRowSteps<Win2DosRows>, Win2DosTable>(),
              "the portable kernel differs from a table");

// The bytes one by one up to a word boundary, then whole words, then the
// last bytes, each byte as the low byte of a word. The words are loaded
// aligned: a processor without unaligned loads (ARMv5) would otherwise
// take each word in and out through two calls of memcpy: 21 instructions
// a byte in a whole run on armel, against 5 aligned.
template <Word (*kConvertWord)(Word)>
void ConvertBlock(std::uint8_t* block, std::size_t count) {
  const std::size_t to_boundary =
      (sizeof(Word) - reinterpret_cast<std::uintptr_t>(block) % sizeof(Word)) %
      sizeof(Word);
  const std::size_t head = count < to_boundary ? count : to_boundary;
  std::size_t done = 0;
  for (; done < head; ++done) {
    block[done] = static_cast<std::uint8_t>(kConvertWord(block[done]));
  }
#pragma GCC unroll 4
  for (; count - done >= sizeof(Word); done += sizeof(Word)) {
    void* const at = __builtin_assume_aligned(block + done, sizeof(Word));
    Word word;
    std::memcpy(&word, at, sizeof word);
    word = kConvertWord(word);
    std::memcpy(at, &word, sizeof word);
  }
  for (; done < count; ++done) {
    block[done] = static_cast<std::uint8_t>(kConvertWord(block[done]));
  }
}

bool Everywhere() { return true; }

}  // namespace

ConverterKernel PortableKernel() {
  return {"portable", Everywhere, ConvertBlock<AddRowSteps<Dos2WinRows>>,
          ConvertBlock<AddRowSteps<Win2DosRows>>};
}

}  // namespace trovel
