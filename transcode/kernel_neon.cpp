// The NEON converters. Both tables move whole rows of 16: a byte from 0x80
// up keeps its low four bits and takes its high four bits from a 16-entry
// row map, which one TBL instruction applies to 16 bytes at once; bytes
// below 0x80 map their row to itself. One entry of Win2DosTable (0xA8)
// lies outside its row and is put right with a compare and a select. The
// row maps are derived from the tables at compile time, so the tables stay
// the single definition. Whole vectors only: the tail of a block goes to
// the scalar converter.
#include "transcode/kernel_neon.h"

#include <arm_neon.h>

#include <array>

#include "transcode/code_pages.h"

namespace trovel {
namespace {

// Input byte 16 * h + k becomes row_map[h] | k, except one marked entry.
struct RowStructure {
  std::array<std::uint8_t, 16> row_map{};  // high four bits, in place
  bool has_marked = false;
  std::uint8_t marked_byte = 0;
  std::uint8_t marked_result = 0;
  std::size_t outside = 0;  // further entries that fit nowhere
};

constexpr RowStructure RowStructureOf(const CodePageTable& table) {
  RowStructure rows{};
  for (std::size_t h = 0; h < 8; ++h) {
    rows.row_map[h] = static_cast<std::uint8_t>(h << 4);
  }
  for (std::size_t r = 0; r < 8; ++r) {
    rows.row_map[8 + r] = static_cast<std::uint8_t>(table[16 * r] & 0xF0);
  }
  for (std::size_t k = 0; k < table.size(); ++k) {
    const auto in_row =
        static_cast<std::uint8_t>(rows.row_map[8 + k / 16] | (k & 0x0F));
    if (table[k] == in_row) {
      continue;
    }
    if (rows.has_marked) {
      ++rows.outside;
    } else {
      rows.has_marked = true;
      rows.marked_byte = static_cast<std::uint8_t>(0x80 + k);
      rows.marked_result = table[k];
    }
  }
  return rows;
}

constexpr RowStructure kDos2WinRows = RowStructureOf(Dos2WinTable);
constexpr RowStructure kWin2DosRows = RowStructureOf(Win2DosTable);
static_assert(kDos2WinRows.outside == 0 && kWin2DosRows.outside == 0,
              "the NEON converters need whole rows and one marked entry");

template <const RowStructure& kRows>
uint8x16_t ConvertVector(uint8x16_t bytes, uint8x16_t row_map) {
  const uint8x16_t high = vqtbl1q_u8(row_map, vshrq_n_u8(bytes, 4));
  const uint8x16_t result = vorrq_u8(high, vandq_u8(bytes, vdupq_n_u8(0x0F)));
  if constexpr (kRows.has_marked) {
    const uint8x16_t marked = vceqq_u8(bytes, vdupq_n_u8(kRows.marked_byte));
    return vbslq_u8(marked, vdupq_n_u8(kRows.marked_result), result);
  } else {
    return result;
  }
}

template <const RowStructure& kRows,
          void (*kScalar)(std::uint8_t*, std::size_t)>
void ConvertBlock(std::uint8_t* block, std::size_t count) {
  const uint8x16_t row_map = vld1q_u8(kRows.row_map.data());
  std::size_t done = 0;
  // Four independent vectors per step keep the TBL unit busy.
  for (; count - done >= 64; done += 64) {
    uint8x16x4_t lanes = vld1q_u8_x4(block + done);
    lanes.val[0] = ConvertVector<kRows>(lanes.val[0], row_map);
    lanes.val[1] = ConvertVector<kRows>(lanes.val[1], row_map);
    lanes.val[2] = ConvertVector<kRows>(lanes.val[2], row_map);
    lanes.val[3] = ConvertVector<kRows>(lanes.val[3], row_map);
    vst1q_u8_x4(block + done, lanes);
  }
  for (; count - done >= 16; done += 16) {
    vst1q_u8(block + done,
             ConvertVector<kRows>(vld1q_u8(block + done), row_map));
  }
  kScalar(block + done, count - done);
}

}  // namespace

void NeonDos2Win(std::uint8_t* block, std::size_t count) {
  ConvertBlock<kDos2WinRows, Dos2Win>(block, count);
}

void NeonWin2Dos(std::uint8_t* block, std::size_t count) {
  ConvertBlock<kWin2DosRows, Win2Dos>(block, count);
}

}  // namespace trovel
