// The portable kernel: a machine word of bytes at a time, in plain integer
// operations, for processors without a vector kernel. It follows the row
// structure of row_maps.h: a byte from 0x80 keeps its low four bits and
// its row moves to another upper row. A table's rows can be applied in
// two ways, and each table takes the one that is faster for it:
//
// - flipping the row bits: each bit that a row flips is a boolean
//   function of the row's three low bits, for which the cheapest short
//   formula is found at compile time (Dos2Win: 4.8 GB/s on text in a
//   block in cache on x86-64, against 4.4 by steps);
// - adding row steps: a row moves by a number of rows modulo 8, which is
//   a sum of steps at the row boundaries, each added to the bytes from
//   its row up (Win2Dos: 4.3 GB/s, against 3.6 by flipping, whose marked
//   byte costs more there).
//
// The marked byte of a table is found by an exact per-byte equality test.
// No operation carries from one byte into the next, so the result does
// not depend on the byte order. This file is compiled without
// auto-vectorisation (CMakeLists.txt), so that its speed is that of a
// processor without a vector unit.
//
// A 256-entry table, one lookup per byte, was slower on x86-64: 2.2 GB/s
// both ways, 2.6 GB/s with a word's eight lookups stored at once. A table
// of the 65536 byte pairs was 10 to 20% faster on text and slower on
// random bytes, for 128 KiB of table in each direction.
#include <array>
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
constexpr Word kBitFour = EveryByte(0x10);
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
static_assert(FlipsOnlyRowBitsOfUpperBytes(Dos2WinRows) &&
                  FlipsOnlyRowBitsOfUpperBytes(Win2DosRows),
              "the portable kernel flips bits 4 to 6 of upper bytes only");

// The row bits 4, 5 and 6 (x, y, z) of every upper byte, and its bit 7
// (upper), each moved to bit 4: 0 in the bytes below 0x80.
struct RowBits {
  Word upper, x, y, z;
};

// A formula of at most three operations on the planes x, y, z and upper
// (leaves 0 to 3), each operation an AND, an OR or an XOR, in one of the
// two shapes that three operations can take: top(left(a, b), right(c, d))
// or top(left(right(a, b), c), d). An AND or an OR of a leaf with itself
// is that leaf, and costs nothing.
enum Operation : unsigned { kAnd, kOr, kXor };
struct Formula {
  bool chain;  // the second shape
  unsigned top, left, right, a, b, c, d;
  unsigned cost;  // 4: no such formula
};

// The truth tables of the leaves over the eight upper rows: bit 4z + 2y + x.
constexpr unsigned kLeafTruth[4] = {0xAA, 0xCC, 0xF0, 0xFF};

constexpr unsigned Apply(unsigned operation, unsigned p, unsigned q) {
  return operation == kAnd ? p & q : operation == kOr ? p | q : p ^ q;
}

constexpr unsigned CostOf(unsigned operation, unsigned p, unsigned q) {
  return p == q && operation != kXor ? 0 : 1;
}

constexpr unsigned ValueOf(const Formula& f) {
  const unsigned a = kLeafTruth[f.a], b = kLeafTruth[f.b];
  const unsigned c = kLeafTruth[f.c], d = kLeafTruth[f.d];
  return f.chain ? Apply(f.top, Apply(f.left, Apply(f.right, a, b), c), d)
                 : Apply(f.top, Apply(f.left, a, b), Apply(f.right, c, d));
}

constexpr unsigned CostOf(const Formula& f) {
  if (f.chain) return CostOf(f.right, f.a, f.b) + 2;
  const bool same_sides = f.left == f.right && f.a == f.c && f.b == f.d;
  return CostOf(f.left, f.a, f.b) + CostOf(f.right, f.c, f.d) +
         (same_sides ? CostOf(f.top, 0, 0) : 1);
}

// The cheapest such formula of the function with this truth table, found
// by trying them all (13824) at compile time.
constexpr Formula CheapestFormula(unsigned truth) {
  Formula best{false, 0, 0, 0, 0, 0, 0, 0, 4};
  for (unsigned shape = 0; shape < 2; ++shape) {
    for (unsigned operations = 0; operations < 27; ++operations) {
      for (unsigned leaves = 0; leaves < 256; ++leaves) {
        Formula f{shape == 1,        operations % 3, operations / 3 % 3,
                  operations / 9,    leaves & 3,     (leaves >> 2) & 3,
                  (leaves >> 4) & 3, leaves >> 6,    0};
        f.cost = CostOf(f);
        if (ValueOf(f) == truth && f.cost < best.cost) best = f;
      }
    }
  }
  return best;
}

template <unsigned kLeaf>
constexpr Word Leaf(const RowBits& bits) {
  const Word leaves[4] = {bits.x, bits.y, bits.z, bits.upper};
  return leaves[kLeaf];
}

template <unsigned kOperation>
constexpr Word Operate(Word p, Word q) {
  if constexpr (kOperation == kAnd) {
    return p & q;
  } else if constexpr (kOperation == kOr) {
    return p | q;
  } else {
    return p ^ q;
  }
}

// The truth table of bit `bit` of the flip of the upper rows, over their
// row bits: bit 4z + 2y + x.
constexpr unsigned FlipTruth(const RowConversion& rows, unsigned bit) {
  unsigned truth = 0;
  for (unsigned row = 8; row < 16; ++row) {
    truth |= ((unsigned{rows.flips[row]} >> bit) & 1U) << (row - 8);
  }
  return truth;
}

// The formula of bit `kBit` of the flip, found once for every use.
template <const RowConversion& kRows, unsigned kBit>
constexpr Formula kFlipFormula = CheapestFormula(FlipTruth(kRows, kBit));

// Bit `kBit` of the flip of every upper byte, at bit 4.
template <const RowConversion& kRows, unsigned kBit>
constexpr Word FlipBit(const RowBits& bits) {
  constexpr Formula kFormula = kFlipFormula<kRows, kBit>;
  static_assert(kFormula.cost <= 3,
                "a flip bit of the rows needs a formula of more than three "
                "operations: give the portable kernel longer ones");
  const Word a = Leaf<kFormula.a>(bits), b = Leaf<kFormula.b>(bits);
  const Word c = Leaf<kFormula.c>(bits), d = Leaf<kFormula.d>(bits);
  if constexpr (kFormula.chain) {
    return Operate<kFormula.top>(
        Operate<kFormula.left>(Operate<kFormula.right>(a, b), c), d);
  } else {
    return Operate<kFormula.top>(Operate<kFormula.left>(a, b),
                                 Operate<kFormula.right>(c, d));
  }
}

// Bit 7 of each byte whose low seven bits are those of `byte`, and 0 in
// the others; the other bits are left over and must be masked. Exact in
// every byte: 0x80 less seven bits never borrows from the next byte, and
// keeps bit 7 exactly when they are 0.
constexpr Word LowSevenBitsEqual(Word low_seven, std::uint8_t byte) {
  return kHighBit - (low_seven ^ EveryByte(byte & 0x7F));
}

// Bit `kBit` of the flip of every upper byte, the marked ones (bit 4 of
// `marked`) included, at bit 4.
template <const RowConversion& kRows, unsigned kBit>
constexpr Word FlipPlane(const RowBits& bits, Word marked) {
  const Word flip = FlipBit<kRows, kBit>(bits);
  return ((kRows.marked_flip >> kBit) & 1U) != 0 ? flip ^ marked : flip;
}

template <const RowConversion& kRows>
constexpr Word FlipRowBits(Word word) {
  const Word upper = (word >> 3) & kBitFour;
  const RowBits bits = {upper, word & upper, (word >> 1) & upper,
                        (word >> 2) & upper};
  Word marked = 0;
  if constexpr (kRows.marked_flip != 0) {
    marked = (LowSevenBitsEqual(word & kLowSevenBits, kRows.marked_byte) >> 3) &
             upper;
  }
  // Each term has at most bit 4 of a byte set, so the sum never carries.
  const Word flip = FlipPlane<kRows, 4>(bits, marked) +
                    2 * FlipPlane<kRows, 5>(bits, marked) +
                    4 * FlipPlane<kRows, 6>(bits, marked);
  return word ^ flip;
}

// The row steps. An upper byte's low seven bits plus 16 times its row's
// move, modulo 0x80, are the result's low seven bits, and its bit 7 stays.
// The move of row 8 applies to every upper byte, and at each row from 9 a
// step, the change of the move from the row below, to the bytes from that
// row up: a byte is in row `row` or above when its low seven bits plus
// 0x80 - 16 * (row - 8) reach bit 7. The marked byte takes one more step.

// By how many rows, modulo 8, the upper row `row` moves.
constexpr int MoveOf(const RowConversion& rows, unsigned row) {
  const unsigned result = row ^ (rows.flips[row] >> 4U);
  return static_cast<int>((result - row) & 7U);
}

constexpr int StepAt(const RowConversion& rows, unsigned row) {
  return row == 8 ? MoveOf(rows, 8) : MoveOf(rows, row) - MoveOf(rows, row - 1);
}

// The marked byte's move less that of its row.
constexpr int MarkedStep(const RowConversion& rows) {
  if (rows.marked_flip == 0) return 0;
  const unsigned row = rows.marked_byte >> 4U;
  const unsigned result = row ^ ((rows.flips[row] ^ rows.marked_flip) >> 4U);
  return static_cast<int>((result - row) & 7U) - MoveOf(rows, row);
}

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

// Either form gives every byte its table's entry, whichever table it is
// given, so the choice below is one of speed alone. (That no byte carries
// into the next is the kernel tests' to show, on whole blocks.)
template <Word (*kConvertWord)(Word), const CodePageTable& kTable>
constexpr bool FollowsTable() {
  for (unsigned byte = 0; byte < 256; ++byte) {
    const unsigned entry = byte < 0x80 ? byte : kTable[byte - 0x80];
    if (kConvertWord(byte) != entry) return false;
  }
  return true;
}
static_assert(FollowsTable<FlipRowBits<Dos2WinRows>, Dos2WinTable>() &&
                  FollowsTable<FlipRowBits<Win2DosRows>, Win2DosTable>() &&
                  FollowsTable<AddRowSteps<Dos2WinRows>, Dos2WinTable>() &&
                  FollowsTable<AddRowSteps<Win2DosRows>, Win2DosTable>(),
              "a form of the portable kernel differs from a table");

// Whole words first, then the last bytes one by one, each as the low byte
// of a word.
template <Word (*kConvertWord)(Word)>
void ConvertBlock(std::uint8_t* block, std::size_t count) {
  std::size_t done = 0;
#pragma GCC unroll 4
  for (; count - done >= sizeof(Word); done += sizeof(Word)) {
    Word word;
    std::memcpy(&word, block + done, sizeof word);
    word = kConvertWord(word);
    std::memcpy(block + done, &word, sizeof word);
  }
  for (; done < count; ++done) {
    block[done] = static_cast<std::uint8_t>(kConvertWord(block[done]));
  }
}

bool Everywhere() { return true; }

}  // namespace

ConverterKernel PortableKernel() {
  return {"portable", Everywhere, ConvertBlock<FlipRowBits<Dos2WinRows>>,
          ConvertBlock<AddRowSteps<Win2DosRows>>};
}

}  // namespace trovel
