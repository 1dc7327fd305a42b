// The byte-table kernel: each byte replaced by its entry in a table of all
// 256, derived from code_pages.h at compile time, with no test of the
// byte. On a 32-bit processor without a vector kernel it counts fewer
// instructions than the portable kernel, whose word holds only four bytes
// for its twenty-odd operations: three a byte, a load, a load from the
// table and a store, in 256 bytes of table that any cache holds. The
// 65536 byte pairs would take two instructions fewer every four bytes for
// 128 KiB of table, built at run time, that a small cache does not hold.
// Compiled without auto-vectorisation, like the portable kernel.
#include <array>

#include "transcode/code_pages.h"
#include "transcode/kernels/converter_kernel.h"

namespace trovel {
namespace {

using ByteTable = std::array<std::uint8_t, 256>;

constexpr ByteTable FullTable(const CodePageTable& upper_half) {
  ByteTable table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    table[byte] =
        static_cast<std::uint8_t>(byte < 0x80 ? byte : upper_half[byte - 0x80]);
  }
  return table;
}

constexpr ByteTable kDos2Win = FullTable(Dos2WinTable);
constexpr ByteTable kWin2Dos = FullTable(Win2DosTable);

// The table comes as an argument, in a register of its own: inlined,
// the compiler would reach the second table as an offset from the first,
// one addition more a byte on ARM.
__attribute__((noinline)) void LookUpEach(const ByteTable& table,
                                          std::uint8_t* block,
                                          std::size_t count) {
#pragma GCC unroll 8
  for (std::size_t i = 0; i < count; ++i) {
    block[i] = table[block[i]];
  }
}

template <const ByteTable& kTable>
void ConvertBlock(std::uint8_t* block, std::size_t count) {
  LookUpEach(kTable, block, count);
}

bool Everywhere() { return true; }

}  // namespace

ConverterKernel ByteTableKernel() {
  return {"table", Everywhere, ConvertBlock<kDos2Win>, ConvertBlock<kWin2Dos>};
}

}  // namespace trovel
