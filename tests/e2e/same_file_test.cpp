// An output that is the input under another name is refused before it is
// emptied: the same text, links, other paths to one file, a FIFO or a
// device named twice, and on a mount that numbers files by path, a link or
// another letter case too, also where the mount keeps attributes and the
// input's name shows them older than the output's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "tests/e2e/fault_table.h"
#include "tests/e2e/path_numbering_mount.h"

namespace trovel::testing {
namespace {

// An output that is the input is refused before it is emptied.
struct SameFileCase {
  std::string title;
  Words words;
  bool regular = true;  // the input is a regular file, read back after
  Platform platform = kEverywhere;
  Mount mount = Mount::kNone;  // the scratch directory seen through one
};

constexpr Platform kFuseMount = LinuxOnly("FUSE mounts");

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
    {"HardLinkOnAPathNumberingMount",
     {"x.001", "hard.txt"},
     true,
     kFuseMount,
     Mount::kPathNumbered},
    {"OtherLetterCaseOnAMountIgnoringCase",
     {"x.001", "X.001"},
     true,
     kFuseMount,
     Mount::kPathNumberedIgnoringCase},
    // As `stat x.001; printf 'more\r\n' >> hard.txt; trovel x.001
    // hard.txt`: the names looked at, then the file changed through the
    // output's name, so that the input's shows its attributes older.
    {"HardLinkOnAMountKeepingAttributes",
     {"x.001", "hard.txt"},
     true,
     kFuseMount,
     Mount::kPathNumberedKeepingAttributes},
    {"HardLinkOnAMountKeepingAttributesLong",
     {"x.001", "hard.txt"},
     true,
     kFuseMount,
     Mount::kPathNumberedKeepingAttributesLong},
    {"OtherLetterCaseOnAMountIgnoringCaseKeepingAttributes",
     {"x.001", "X.001"},
     true,
     kFuseMount,
     Mount::kPathNumberedIgnoringCaseKeepingAttributes},
    {"OtherLetterCaseOnAMountIgnoringCaseKeepingAttributesLong",
     {"x.001", "X.001"},
     true,
     kFuseMount,
     Mount::kPathNumberedIgnoringCaseKeepingAttributesLong},
    // The same through sshfs, from an sshd on 127.0.0.1.
    {"HardLinkOnSshfs", {"x.001", "hard.txt"}, true, kFuseMount, Mount::kSshfs},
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
  // p.fifo's end is held through the run, so that the tool's open of it
  // does not wait for a writer.
  Fifo fifo(dir / "p.fifo");
  ASSERT_TRUE(fifo.OpenAhead());
  const RunPlace place(dir, row.mount);
  if (!place.why_not().empty()) GTEST_SKIP() << place.why_not();
  if (KeepsAttributes(row.mount)) {
    LookAt(place.path(), words);
    ChangeThrough(place.path() + "/" + words.back());
  }

  // The first word names the input, the last the output; /BACK only ever
  // stands between them. The files are watched beneath any mount, where
  // the output's name may be in another case: the file is x.001.
  const Direction direction =
      words[1] == "/BACK" ? Direction::kWin2Dos : Direction::kDos2Win;
  const std::string output =
      row.mount == Mount::kNone ? PathOf(dir, words.back()) : dir / "x.001";
  Outcome outcome;
  const RunEvidence run =
      ObserveRun({dir.path(), PathOf(dir, words.front()), output, direction},
                 {words, place.path()}, &outcome);

  EXPECT_EQ(outcome.exit_code, 3);
  // The refusal's screen, the input as it was, no entry added or removed.
  ExpectRunInvariant(run);
  // A regular input was read back, so the invariant compared it.
  EXPECT_EQ(run.input_was_there, row.regular);
}

INSTANTIATE_TEST_SUITE_P(OneFileTwoNames, SameFileTest, RowsOf(kSameFileCases),
                         RowTitle());

// The control of the rows on a mount: two distinct files of one size and
// content, their modification times a second apart, are two files there
// too, and the run converts.
TEST(SameFileOnAMountTest, DistinctFilesOfOneSizeAndContentStillConvert) {
  if (const std::string why = WhyNotHere(kFuseMount); !why.empty()) {
    GTEST_SKIP() << why;
  }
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
      ObserveRun({dir.path(), dir / "x.001", dir / "y.001"},
                 {{"x.001", "y.001"}, place.path()}, &outcome);

  EXPECT_EQ(outcome.exit_code, 0) << outcome.errors;
  ExpectRunInvariant(run);  // the output is the exact conversion
}

}  // namespace
}  // namespace trovel::testing
