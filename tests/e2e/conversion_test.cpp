// Whole files through the real binary: every length that matters, both
// directions, and the shipped sample against its expected output.
#include <gtest/gtest.h>

#include "tests/e2e/fault_table.h"
#include "tests/support/reference_mapping.h"

#ifndef TROVEL_SOURCE_DIR
#error "TROVEL_SOURCE_DIR must name the source tree"
#endif

namespace trovel::testing {
namespace {

struct SizeRow {
  std::string title;
  std::size_t size;
  Direction direction;
};

class ConversionTest : public ::testing::TestWithParam<TableRow<SizeRow>> {};

TEST_P(ConversionTest, OutputIsTheExactConversionAndInputIsUnchanged) {
  const std::size_t size = GetParam().row.size;
  const Direction direction = GetParam().row.direction;
  ScratchDirectory dir;
  const std::string input = PatternBytes(size, static_cast<unsigned>(size));
  WriteFileBytes(dir / "in.txt", input);
  Words words{"in.txt", "out.txt"};
  if (direction == Direction::kWin2Dos) words.push_back("/BACK");

  const Outcome outcome = RunTrovel({words, dir.path()});

  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(AfterBanner(outcome.console), kSuccessScreenTail);
  EXPECT_EQ(ReadFileBytes(dir / "out.txt"),
            ReferenceConversion(direction, input));
  EXPECT_EQ(ReadFileBytes(dir / "in.txt"), input);
}

// Every length that matters in both directions, each titled by both.
std::vector<SizeRow> SizeRows() {
  std::vector<SizeRow> rows;
  for (Direction direction : {Direction::kDos2Win, Direction::kWin2Dos}) {
    for (std::size_t size :
         {0u, 1u, 256u, 32767u, 32768u, 32769u, 65536u, 200001u}) {
      rows.push_back(
          {std::string(DirectionName(direction)) + "_" + std::to_string(size),
           size, direction});
    }
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(LengthsAndDirections, ConversionTest,
                         RowsOf(SizeRows()), RowTitle());

// The sample in code page 866 and its expected code page 1251 text, made
// with tr from the row table, not with this tool.
const std::string kSample = std::string(TROVEL_SOURCE_DIR) + "/examples/";

TEST(SampleTest, LetterConvertsToTheExpectedFileUnderTheDefaultName) {
  ScratchDirectory dir;
  WriteFileBytes(dir / "LETTER.TXT", ReadFileBytes(kSample + "LETTER.TXT"));
  const Outcome outcome = RunTrovel({{"LETTER"}, dir.path()});
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(ReadFileBytes(dir / "LETTER.000"),
            ReadFileBytes(kSample + "LETTER.WIN"));
}

TEST(SampleTest, ExpectedFileConvertsBackToTheLetter) {
  ScratchDirectory dir;
  WriteFileBytes(dir / "LETTER.WIN", ReadFileBytes(kSample + "LETTER.WIN"));
  const Outcome outcome = RunTrovel({{"LETTER.WIN", "/back"}, dir.path()});
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(ReadFileBytes(dir / "LETTER.000"),
            ReadFileBytes(kSample + "LETTER.TXT"));
}

}  // namespace
}  // namespace trovel::testing
