// An output that is the input under another name is refused before it is
// emptied: the same text, links, other paths to one file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/e2e/harness.h"

namespace trovel::testing {
namespace {

// An output that is the input is refused before it is emptied.
struct SameFileCase {
  std::string title;
  Words words;
};
void PrintTo(const SameFileCase& c, std::ostream* os) { *os << c.title; }

class SameFileTest : public ::testing::TestWithParam<SameFileCase> {};

TEST_P(SameFileTest, IsRefusedAsError3WithTheInputUnchanged) {
  const Words& words = GetParam().words;
  ScratchDirectory dir;
  WriteFileBytes(dir / "x.001", PatternBytes(50000));
  ASSERT_EQ(link((dir / "x.001").c_str(), (dir / "hard.txt").c_str()), 0);
  ASSERT_EQ(symlink("x.001", (dir / "soft.txt").c_str()), 0);
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0777), 0);

  // The first word names the input, the last the output; /BACK only ever
  // stands between them.
  const Direction direction =
      words[1] == "/BACK" ? Direction::kWin2Dos : Direction::kDos2Win;
  Outcome outcome;
  const RunEvidence run = Observe(
      {dir.path(), dir / words.front(), dir / words.back(), direction}, [&] {
        outcome = RunTrovel({words, dir.path()});
        return EndOf(outcome);
      });

  EXPECT_EQ(outcome.exit_code, 3);
  // The refusal's screen, the input as it was, no entry added or removed.
  ExpectRunInvariant(run);
  ASSERT_TRUE(run.input_was_there);
}

INSTANTIATE_TEST_SUITE_P(
    OneFileTwoNames, SameFileTest,
    ::testing::Values(SameFileCase{"SameText", {"x.001", "x.001"}},
                      SameFileCase{"HardLink", {"x.001", "hard.txt"}},
                      SameFileCase{"SymbolicLink", {"x.001", "soft.txt"}},
                      SameFileCase{"LinkAsInput", {"soft.txt", "x.001"}},
                      SameFileCase{"DotPath", {"x.001", "./x.001"}},
                      SameFileCase{"ParentPath", {"x.001", "sub/../x.001"}},
                      SameFileCase{"Backwards",
                                   {"x.001", "/BACK", "hard.txt"}}),
    [](const auto& test) { return test.param.title; });

}  // namespace
}  // namespace trovel::testing
