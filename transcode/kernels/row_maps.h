// The row structure of the two tables, derived from them at compile time
// for the vector converters. A byte from 0x80 keeps its low four bits and
// its high four bits (its row) go through a 16-entry row map; the one
// exception is the marked entry 0xA8 of Win2DosTable. The static_asserts
// below check that the tables really are built so, so the tables stay the
// single source of truth and a changed entry stops the build instead of
// making the vector converters disagree with the scalar ones.
#ifndef TROVEL_TRANSCODE_KERNELS_ROW_MAPS_H_
#define TROVEL_TRANSCODE_KERNELS_ROW_MAPS_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "transcode/code_pages.h"

namespace trovel {

// What a vector converter applies to a byte: the byte XOR flips[its row],
// then, for the marked byte alone, XOR marked_flip as well. Rows 0 to 7
// (the bytes below 0x80) have flip 0. A table without an exception has
// marked_flip 0.
struct RowConversion {
  std::array<std::uint8_t, 16> flips;
  std::uint8_t marked_byte;
  std::uint8_t marked_flip;
};

// The entry of Win2DosTable that breaks the row structure.
inline constexpr std::uint8_t Win2DosMarkedByte = 0xA8;

namespace row_maps {

constexpr std::uint8_t Entry(const CodePageTable& table, unsigned byte) {
  return table[byte - 0x80];
}

// The result row of each row, read from the first column (0x80, 0x90, ...)
// of the table; rows 0 to 7 stay where they are. The first column holds no
// marked entry, and FollowsRows checks every other column against it.
constexpr std::array<std::uint8_t, 16> RowsOf(const CodePageTable& table) {
  std::array<std::uint8_t, 16> rows{};
  for (unsigned row = 0; row < 16; ++row) {
    rows[row] =
        static_cast<std::uint8_t>(row < 8 ? row : Entry(table, row << 4) >> 4);
  }
  return rows;
}

constexpr std::uint8_t ByRows(const std::array<std::uint8_t, 16>& rows,
                              unsigned byte) {
  return static_cast<std::uint8_t>(
      (static_cast<unsigned>(rows[byte >> 4]) << 4) | (byte & 0x0F));
}

// True when every entry but `exception` (none when it is below 0x80) is
// its byte's row mapped through `rows` with the low four bits kept, every
// upper row lands in the upper half, and the exception, if any, is one.
constexpr bool FollowsRows(const CodePageTable& table, unsigned exception) {
  const std::array<std::uint8_t, 16> rows = RowsOf(table);
  for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
    const bool follows = Entry(table, byte) == ByRows(rows, byte);
    if (rows[byte >> 4] < 8 || follows == (byte == exception)) {
      return false;
    }
  }
  return true;
}

constexpr RowConversion ConversionOf(const CodePageTable& table,
                                     unsigned exception) {
  const std::array<std::uint8_t, 16> rows = RowsOf(table);
  RowConversion conversion{};
  for (unsigned row = 0; row < 16; ++row) {
    conversion.flips[row] = static_cast<std::uint8_t>((rows[row] ^ row) << 4);
  }
  if (exception >= 0x80) {
    conversion.marked_byte = static_cast<std::uint8_t>(exception);
    conversion.marked_flip = static_cast<std::uint8_t>(Entry(table, exception) ^
                                                       ByRows(rows, exception));
  }
  return conversion;
}

// The same conversion as row moves: an upper byte's row moves by a
// number of rows modulo 8, with bit 7 kept. StepAt(rows, 8) is the move
// of row 8, StepAt(rows, r) from row 9 the change of the move from row
// r - 1 to row r, so the move of a row is the sum of the steps up to it;
// the marked byte moves by MarkedStep more than its row.
constexpr int MoveOf(const RowConversion& rows, unsigned row) {
  const unsigned result = row ^ (rows.flips[row] >> 4U);
  return static_cast<int>((result - row) & 7U);
}

constexpr int StepAt(const RowConversion& rows, unsigned row) {
  return row == 8 ? MoveOf(rows, 8) : MoveOf(rows, row) - MoveOf(rows, row - 1);
}

constexpr int MarkedStep(const RowConversion& rows) {
  if (rows.marked_flip == 0) return 0;
  const unsigned row = rows.marked_byte >> 4U;
  const unsigned result = row ^ ((rows.flips[row] ^ rows.marked_flip) >> 4U);
  return static_cast<int>((result - row) & 7U) - MoveOf(rows, row);
}

}  // namespace row_maps

static_assert(row_maps::FollowsRows(Dos2WinTable, 0),
              "Dos2WinTable must move whole rows of 16 bytes");
static_assert(row_maps::FollowsRows(Win2DosTable, Win2DosMarkedByte),
              "Win2DosTable must move whole rows of 16 bytes, except at "
              "its marked entry");

inline constexpr RowConversion Dos2WinRows =
    row_maps::ConversionOf(Dos2WinTable, 0);
inline constexpr RowConversion Win2DosRows =
    row_maps::ConversionOf(Win2DosTable, Win2DosMarkedByte);

}  // namespace trovel

#endif  // TROVEL_TRANSCODE_KERNELS_ROW_MAPS_H_
