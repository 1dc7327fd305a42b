// The row conversions derived from the tables, applied byte by byte as the
// vector kernels apply them, against the row table of the code pages.
#include "transcode/kernels/row_maps.h"

#include <gtest/gtest.h>

#include "tests/support/reference_mapping.h"

namespace trovel {
namespace {

using testing::Direction;

std::uint8_t ApplyRows(const RowConversion& conversion, std::uint8_t byte) {
  std::uint8_t result =
      static_cast<std::uint8_t>(byte ^ conversion.flips[byte >> 4]);
  if (byte == conversion.marked_byte) {
    result = static_cast<std::uint8_t>(result ^ conversion.marked_flip);
  }
  return result;
}

struct DerivedRows {
  Direction direction;
  const RowConversion* conversion;
};

TEST(RowMapsTest, GiveEveryByteAsTheRowTableDoes) {
  const DerivedRows cases[] = {{Direction::kDos2Win, &Dos2WinRows},
                               {Direction::kWin2Dos, &Win2DosRows}};
  for (const DerivedRows& rows : cases) {
    for (unsigned value = 0; value < 256; ++value) {
      const auto byte = static_cast<std::uint8_t>(value);
      EXPECT_EQ(ApplyRows(*rows.conversion, byte),
                testing::ReferenceByte(rows.direction, byte))
          << testing::DirectionName(rows.direction) << " of 0x" << std::hex
          << value;
    }
  }
}

}  // namespace
}  // namespace trovel
