// The tables and block converters against the row table of the code pages.
#include "transcode/code_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

#include "tests/support/reference_mapping.h"

namespace trovel {
namespace {

using testing::Direction;
using testing::ReferenceByte;

// Overwrites the block in place, so a test that needs the earlier bytes must copy them first.
void Convert(Direction direction, std::uint8_t* block, std::size_t count) {
  if (direction == Direction::kDos2Win) {
    Dos2Win(block, count);
  } else {
    Win2Dos(block, count);
  }
}

std::array<std::uint8_t, 256> AllByteValues() {
  std::array<std::uint8_t, 256> bytes{};
  // Index and value are equal here, so after a conversion the index still tells which byte stood
  // there.
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
  return bytes;
}

class DirectionTest : public ::testing::TestWithParam<Direction> {};

TEST_P(DirectionTest, EveryByteValueFollowsTheRowTable) {
  auto bytes = AllByteValues();
  Convert(GetParam(), bytes.data(), bytes.size());
  for (std::size_t value = 0; value < bytes.size(); ++value) {
    EXPECT_EQ(bytes[value],
              ReferenceByte(GetParam(), static_cast<std::uint8_t>(value)))
        << "byte 0x" << std::hex << value;
  }
}

TEST_P(DirectionTest, TouchesOnlyTheFirstCountBytes) {
  for (std::size_t count : {0u, 1u, 100u, 255u}) {
    auto bytes = AllByteValues();
    // Index i now holds 0xFF - i. With count 100 the first byte past the end is 0x9B, which
    // Dos2Win would turn into 0xDB, so an overrun shows; in ascending order it would be 0x64,
    // which both directions leave alone.
    std::reverse(bytes.begin(), bytes.end());  // 0xFF first: all converted
    const auto original = bytes;
    Convert(GetParam(), bytes.data(), count);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const std::uint8_t expected =
          i < count ? ReferenceByte(GetParam(), original[i]) : original[i];
      ASSERT_EQ(bytes[i], expected) << "count " << count << ", index " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothDirections, DirectionTest,
                         ::testing::Values(Direction::kDos2Win,
                                           Direction::kWin2Dos),
                         [](const auto& test) {
                           // This becomes part of the test's name, where gtest takes only letters,
                           // digits and underscores.
                           return testing::DirectionName(test.param);
                         });

// Pairs written out as literals also catch a mistake that the tool's tables and ReferenceByte
// share.
struct SpotCheck {
  Direction direction;
  std::uint8_t in;
  std::uint8_t out;
};

TEST(CodePagesTest, LettersRowsAndControlBytesMapByTheRowTable) {
  // Dos2Win of 0xF8: row 0xF becomes 0xB and the low four bits stay, giving 0xB8. Win2Dos of 0xA8
  // leaves that pattern: its row would give 0xD8, the entry gives 0xF8.
  const SpotCheck checks[] = {
      {Direction::kDos2Win, 0x80, 0xC0}, {Direction::kDos2Win, 0xA0, 0xE0},
      {Direction::kDos2Win, 0xE0, 0xF0}, {Direction::kDos2Win, 0xB0, 0x80},
      {Direction::kDos2Win, 0xF0, 0xB0}, {Direction::kDos2Win, 0xF8, 0xB8},
      {Direction::kWin2Dos, 0xC0, 0x80}, {Direction::kWin2Dos, 0xFF, 0xEF},
      {Direction::kWin2Dos, 0x80, 0xB0}, {Direction::kWin2Dos, 0xA8, 0xF8},
      {Direction::kWin2Dos, 0xB8, 0xF8}, {Direction::kWin2Dos, 0xD8, 0x98},
      {Direction::kDos2Win, 0x1A, 0x1A}, {Direction::kWin2Dos, 0x0D, 0x0D},
  };
  for (const SpotCheck& check : checks) {
    std::uint8_t byte = check.in;
    Convert(check.direction, &byte, 1);
    EXPECT_EQ(byte, check.out) << testing::DirectionName(check.direction)
                               << " of 0x" << std::hex << int{check.in};
  }
}

TEST(CodePagesTest, Dos2WinIsAPermutationOfTheUpperHalf) {
  std::vector<std::uint8_t> sorted(Dos2WinTable.begin(), Dos2WinTable.end());
  std::sort(sorted.begin(), sorted.end());
  // Once sorted, a duplicate or a value below 0x80 breaks the unbroken climb from 0x80.
  for (std::size_t k = 0; k < sorted.size(); ++k) {
    ASSERT_EQ(sorted[k], 0x80 + k);
  }
}

// Row 0xA maps to 0xD, so only 0xA8 could give 0xD8, and its special entry gives 0xF8 instead.
// 0xB8 gives 0xF8 as well, by its row.
TEST(CodePagesTest, Win2DosNeverGivesD8AndGivesF8Twice) {
  EXPECT_EQ(std::count(Win2DosTable.begin(), Win2DosTable.end(), 0xD8), 0);
  EXPECT_EQ(std::count(Win2DosTable.begin(), Win2DosTable.end(), 0xF8), 2);
}

// There and back gives every byte again, except the one the marked entry
// folds: 0xD8 of code page 866, and 0xA8 of code page 1251.
TEST(CodePagesTest, RoundTripsChangeOnlyTheFoldedByte) {
  struct RoundTrip {
    Direction first;
    Direction second;
    std::uint8_t folded;
    std::uint8_t folded_into;
  };
  // 0xD8 goes to 0xA8 by Dos2Win, and the special entry takes that to 0xF8. The other way, 0xA8
  // goes to 0xF8, which Dos2Win takes to 0xB8.
  const RoundTrip trips[] = {
      {Direction::kDos2Win, Direction::kWin2Dos, 0xD8, 0xF8},
      {Direction::kWin2Dos, Direction::kDos2Win, 0xA8, 0xB8},
  };
  for (const RoundTrip& trip : trips) {
    auto bytes = AllByteValues();
    Convert(trip.first, bytes.data(), bytes.size());
    Convert(trip.second, bytes.data(), bytes.size());
    for (std::size_t value = 0; value < bytes.size(); ++value) {
      const std::size_t expected =
          value == trip.folded ? trip.folded_into : value;
      EXPECT_EQ(bytes[value], expected)
          << testing::DirectionName(trip.first) << " then back, byte 0x"
          << std::hex << value;
    }
  }
}

}  // namespace
}  // namespace trovel
