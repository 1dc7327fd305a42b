// The failures of a run that its names cause, each with its screen, its
// exit code, and what it leaves behind: an input never changed, no output
// where none may be. Faults of files, devices and the system are rows of
// the fault tables (fault_table.h).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/e2e/harness.h"

namespace trovel::testing {
namespace {

const std::string kLongStem(250, 'n');  // "d/" + stem + ".txt" = 256 bytes

struct ErrorCase {
  std::string title;
  Words words;
  int code;
  Words entries_after;  // the scratch directory's entries after the run
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.title; }

// Every case starts from the same directory: in.txt, and d/ holding a file
// whose 256-byte path and 255-byte cut would both be plausible names.
const std::string kLongName = "d/" + kLongStem + ".txt";
const std::string kCutName = "d/" + kLongStem + ".tx";
void PrepareFixture(const ScratchDirectory& dir) {
  WriteFileBytes(dir / "in.txt", PatternBytes(70000));
  ASSERT_EQ(mkdir((dir / "d").c_str(), 0777), 0);
  WriteFileBytes(dir / kLongName, "long");
  WriteFileBytes(dir / kCutName, "cut");
}

class ErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorTest, ReportsTheErrorAndLeavesTheFilesAsExpected) {
  const ErrorCase& c = GetParam();
  ScratchDirectory dir;
  PrepareFixture(dir);
  if (HasFatalFailure()) return;
  const std::string input = ReadFileBytes(dir / "in.txt");

  // The run's own names, where it names them: a missing input is not
  // there to be read back, nor is an output in a missing directory.
  const std::string output = c.words.size() > 1 ? dir / c.words[1] : "";
  Outcome outcome;
  const RunEvidence run = Observe({dir.path(), dir / c.words[0], output}, [&] {
    outcome = RunTrovel({c.words, dir.path()});
    return EndOf(outcome);
  });

  EXPECT_EQ(outcome.exit_code, c.code);
  // The screen of the code, the input as it was, nothing created.
  ExpectRunInvariant(run);
  EXPECT_EQ(outcome.errors, "");
  EXPECT_EQ(run.entries_after, c.entries_after);
  // The fixture's files, whether or not the run named them.
  EXPECT_EQ(ReadFileBytes(dir / "in.txt"), input);
  EXPECT_EQ(ReadFileBytes(dir / kLongName), "long");
  EXPECT_EQ(ReadFileBytes(dir / kCutName), "cut");
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ErrorTest,
    ::testing::Values(
        ErrorCase{"missing input", {"gone.txt"}, 2, {"d", "in.txt"}},
        ErrorCase{
            "missing input with default name", {"gone"}, 2, {"d", "in.txt"}},
        ErrorCase{"input name of 256 bytes, never cut",
                  {"d/" + kLongStem + ".txt", "out.txt"},
                  2,
                  {"d", "in.txt"}},
        ErrorCase{"output in a missing directory",
                  {"in.txt", "no/such/out.txt"},
                  3,
                  {"d", "in.txt"}},
        ErrorCase{"output name of 256 bytes, never cut",
                  {"in.txt", "d/" + kLongStem + ".tx1"},
                  3,
                  {"d", "in.txt"}}),
    [](const auto& test) {
      std::string name;
      for (char ch : test.param.title) name += std::isalnum(ch) ? ch : '_';
      return name;
    });

}  // namespace
}  // namespace trovel::testing
