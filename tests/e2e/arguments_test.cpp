// The words of the command line as the tool takes them: the arguments as
// delivered, empty ones left out, and names up to the longest allowed.
#include <gtest/gtest.h>

#include "tests/e2e/harness.h"

namespace trovel::testing {
namespace {

TEST(ArgumentsTest, EmptyArgumentsAreSkippedAndQuotedSpacesKept) {
  ScratchDirectory dir;
  WriteFileBytes(dir / "my letter.txt", "\x80");
  const Outcome outcome =
      RunTrovel({{"", "my letter.txt", "", "my copy.txt"}, dir.path()});
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(ReadFileBytes(dir / "my copy.txt"), "\xc0");
}

// 255 bytes is the longest name; 256 fails (see errors_test).
TEST(ArgumentsTest, NamesOfExactly255BytesAreUsed) {
  ScratchDirectory dir;
  const std::string in = std::string(251, 'i') + ".txt";
  const std::string out = std::string(251, 'o') + ".txt";
  ASSERT_EQ(in.size(), 255u);
  WriteFileBytes(dir / in, "\xa0");
  const Outcome outcome = RunTrovel({{in, out}, dir.path()});
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(ReadFileBytes(dir / out), "\xe0");
}

}  // namespace
}  // namespace trovel::testing
