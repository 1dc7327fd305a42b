// An output that is the input under another name is refused before it is
// emptied: the same text, links, other paths to one file, and on a mount
// that numbers files by path, a link or another letter case too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/e2e/harness.h"
#include "tests/e2e/path_numbering_mount.h"

namespace trovel::testing {
namespace {

// An output that is the input is refused before it is emptied.
struct SameFileCase {
  std::string title;
  Words words;
  Mount mount = Mount::kNone;  // the scratch directory seen through one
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
  const RunPlace place(dir, GetParam().mount);
  if (!place.why_not().empty()) GTEST_SKIP() << place.why_not();

  // The first word names the input, the last the output; /BACK only ever
  // stands between them. The files are watched beneath any mount.
  const Direction direction =
      words[1] == "/BACK" ? Direction::kWin2Dos : Direction::kDos2Win;
  Outcome outcome;
  const RunEvidence run =
      Observe({dir.path(), dir / words.front(), dir / "x.001", direction}, [&] {
        outcome = RunTrovel({words, place.path()});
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
                      SameFileCase{"Backwards", {"x.001", "/BACK", "hard.txt"}},
                      SameFileCase{"HardLinkOnAPathNumberingMount",
                                   {"x.001", "hard.txt"},
                                   Mount::kPathNumbered},
                      SameFileCase{"OtherLetterCaseOnAMountIgnoringCase",
                                   {"x.001", "X.001"},
                                   Mount::kPathNumberedIgnoringCase}),
    [](const auto& test) { return test.param.title; });

// The control of the rows on a mount: two distinct files of one size and
// content, their modification times a second apart, are two files there
// too, and the run converts.
TEST(SameFileOnAMountTest, DistinctFilesOfOneSizeAndContentStillConvert) {
  ScratchDirectory dir;
  WriteFileBytes(dir / "x.001", PatternBytes(50000));
  WriteFileBytes(dir / "y.001", PatternBytes(50000));
  const timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
  const timespec second_later[2] = {{1700000001, 0}, {1700000001, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "x.001").c_str(), times, 0), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "y.001").c_str(), second_later, 0), 0);
  const RunPlace place(dir, Mount::kPathNumbered);
  if (!place.why_not().empty()) GTEST_SKIP() << place.why_not();

  Outcome outcome;
  const RunEvidence run =
      Observe({dir.path(), dir / "x.001", dir / "y.001"}, [&] {
        outcome = RunTrovel({{"x.001", "y.001"}, place.path()});
        return EndOf(outcome);
      });

  EXPECT_EQ(outcome.exit_code, 0) << outcome.errors;
  ExpectRunInvariant(run);  // the output is the exact conversion
}

}  // namespace
}  // namespace trovel::testing
