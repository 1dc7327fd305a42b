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

// Under Wine, trovel.exe gets no identity that shows two names to be one
// FIFO or one device: it converts into /dev/null, and reads the FIFO that
// it writes.
constexpr Platform kIdentityOfAFifoOrADevice =
    LinuxOnly("the identity of a FIFO or a device");
SameFileCase FifoOrDevice(std::string title, Words words) {
  return {std::move(title), std::move(words), false, kIdentityOfAFifoOrADevice};
}

const SameFileCase kSameFileCases[] = {
    {"SameText", {"x.001", "x.001"}},
    {"HardLink", {"x.001", "hard.txt"}},
    {"SymbolicLink", {"x.001", "soft.txt"}},
    {"LinkAsInput", {"soft.txt", "x.001"}},
    {"DotPath", {"x.001", "./x.001"}},
    {"ParentPath", {"x.001", "sub/../x.001"}},
    {"Backwards", {"x.001", "/BACK", "hard.txt"}},
    FifoOrDevice("FifoByTwoPaths", {"p.fifo", "./p.fifo"}),
    FifoOrDevice("DeviceByTwoPaths", {"/dev/./null", "/dev/null"}),
};

// A name of the run as a path: the scratch directory's files by their
// relative names, /dev as it is.
std::string PathOf(const ScratchDirectory& dir, const std::string& name) {
  return name.front() == '/' ? name : dir / name;
}

using SameFileTest = FaultTable<SameFileCase>;

TEST_P(SameFileTest, IsRefusedAsError3WithTheInputUnchanged) {
  const Words& words = row.words;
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
  Outcome outcome;
  const RunEvidence run = ObserveRun({dir.path(), PathOf(dir, words.front()),
                                      PathOf(dir, words.back()), direction},
                                     {words, dir.path()}, &outcome);
  close(fifo_writer);

  EXPECT_EQ(outcome.exit_code, 3);
  // The refusal's screen, the input as it was, no entry added or removed.
  ExpectRunInvariant(run);
  // A regular input was read back, so the invariant compared it.
  EXPECT_EQ(run.input_was_there, row.regular);
}

INSTANTIATE_TEST_SUITE_P(OneFileTwoNames, SameFileTest, RowsOf(kSameFileCases),
                         RowTitle());

}  // namespace
}  // namespace trovel::testing
