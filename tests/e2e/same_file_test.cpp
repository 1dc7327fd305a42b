// An output that is the input under another name is refused before it is
// emptied: the same text, links, other paths to one file, and a FIFO or a
// device named twice.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "tests/e2e/fault_table.h"

namespace trovel::testing {
namespace {

// An output that is the input is refused before it is emptied.
struct SameFileCase {
  std::string title;
  Words words;
  bool regular = true;  // the input is a regular file, read back after
  Platform platform = kEverywhere;
};
void PrintTo(const SameFileCase& c, std::ostream* os) { *os << c.title; }

// trovel.exe under Wine gets no volume and file index for a FIFO or a
// device, so it cannot tell that two names are one of them.
constexpr Platform kFileIndexOfAFifoOrADevice =
    LinuxOnly("the identity of a FIFO or a device");
SameFileCase FifoOrDevice(std::string title, Words words) {
  return {std::move(title), std::move(words), false,
          kFileIndexOfAFifoOrADevice};
}

// A name of the run as a path: the scratch directory's files by their
// relative names, /dev as it is.
std::string PathOf(const ScratchDirectory& dir, const std::string& name) {
  return name.front() == '/' ? name : dir / name;
}

class SameFileTest : public ::testing::TestWithParam<SameFileCase> {};

TEST_P(SameFileTest, IsRefusedAsError3WithTheInputUnchanged) {
  const SameFileCase& c = GetParam();
  if (const std::string why = WhyNotHere(c.platform); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const Words& words = c.words;
  ScratchDirectory dir;
  WriteFileBytes(dir / "x.001", PatternBytes(50000));
  ASSERT_EQ(link((dir / "x.001").c_str(), (dir / "hard.txt").c_str()), 0);
  ASSERT_EQ(symlink("x.001", (dir / "soft.txt").c_str()), 0);
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0777), 0);
  // p.fifo's writing end is held through the run, so that the tool's open
  // of it does not wait for a writer.
  ASSERT_EQ(mkfifo((dir / "p.fifo").c_str(), 0666), 0);
  const int fifo_writer = OpenFifoWriterAhead(dir / "p.fifo");
  ASSERT_GE(fifo_writer, 0);

  // The first word names the input, the last the output; /BACK only ever
  // stands between them.
  const Direction direction =
      words[1] == "/BACK" ? Direction::kWin2Dos : Direction::kDos2Win;
  const std::string input = PathOf(dir, words.front());
  Outcome outcome;
  const RunEvidence run =
      Observe({dir.path(), input, PathOf(dir, words.back()), direction}, [&] {
        outcome = RunTrovel({words, dir.path()});
        return EndOf(outcome);
      });
  close(fifo_writer);

  EXPECT_EQ(outcome.exit_code, 3);
  // The refusal's screen, the input as it was, no entry added or removed.
  ExpectRunInvariant(run);
  // A regular input was read back, so the invariant compared it.
  EXPECT_EQ(run.input_was_there, c.regular);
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
                      FifoOrDevice("FifoByTwoPaths", {"p.fifo", "./p.fifo"}),
                      FifoOrDevice("DeviceByTwoPaths",
                                   {"/dev/./null", "/dev/null"})),
    [](const auto& test) { return test.param.title; });

}  // namespace
}  // namespace trovel::testing
