// The failures of a run that its names cause, each with its screen, its
// exit code, and what it leaves behind: an input never changed, no output
// where none may be. Faults of files, devices and the system are rows of
// the fault tables (fault_table.h).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/e2e/fault_table.h"

namespace trovel::testing {
namespace {

const std::string kLongStem(250, 'n');  // "d/" + stem + ".txt" = 256 bytes

struct ErrorCase {
  std::string title;
  Words words;
  int code;
  Words entries_after;  // the scratch directory's entries after the run
};

// Every case starts from the same directory: in.txt, and d/ holding a file
// whose 256-byte path and 255-byte cut would both be plausible names.
const std::string kLongName = "d/" + kLongStem + ".txt";
const std::string kCutName = "d/" + kLongStem + ".tx";
void MakeLongNames(const ScratchDirectory& dir) {
  ASSERT_EQ(mkdir((dir / "d").c_str(), 0777), 0);
  WriteFileBytes(dir / kLongName, "long");
  WriteFileBytes(dir / kCutName, "cut");
}

using ErrorTest = FaultTable<ErrorCase>;

TEST_P(ErrorTest, ReportsTheErrorAndLeavesTheFilesAsExpected) {
  MakeLongNames(dir);
  if (HasFatalFailure()) return;

  // The run's own names, where it names them: a missing input is not
  // there to be read back, nor is an output in a missing directory.
  const std::string output = row.words.size() > 1 ? dir / row.words[1] : "";
  Outcome outcome;
  const RunEvidence run = ObserveRun({dir.path(), dir / row.words[0], output},
                                     {row.words, dir.path()}, &outcome);

  EXPECT_EQ(outcome.exit_code, row.code);
  // The screen of the code, the input as it was, nothing created.
  ExpectRunInvariant(run);
  EXPECT_EQ(outcome.errors, "");
  EXPECT_EQ(run.entries_after, row.entries_after);
  // The fixture's files, whether or not the run named them.
  EXPECT_EQ(ReadFileBytes(dir / "in.txt"), OriginalInput());
  EXPECT_EQ(ReadFileBytes(dir / kLongName), "long");
  EXPECT_EQ(ReadFileBytes(dir / kCutName), "cut");
}

const ErrorCase kErrorCases[] = {
    {"missing input", {"gone.txt"}, 2, {"d", "in.txt"}},
    {"missing input with default name", {"gone"}, 2, {"d", "in.txt"}},
    {"input name of 256 bytes, never cut",
     {"d/" + kLongStem + ".txt", "out.txt"},
     2,
     {"d", "in.txt"}},
    {"output in a missing directory",
     {"in.txt", "no/such/out.txt"},
     3,
     {"d", "in.txt"}},
    {"output name of 256 bytes, never cut",
     {"in.txt", "d/" + kLongStem + ".tx1"},
     3,
     {"d", "in.txt"}},
};

INSTANTIATE_TEST_SUITE_P(Failures, ErrorTest, RowsOf(kErrorCases), RowTitle());

}  // namespace
}  // namespace trovel::testing
