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
  std::string message;
  Words entries_after;  // the scratch directory's entries after the run
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.title; }

// Every case starts from the same directory: in.txt, and d/ holding a file
// whose 256-byte path and 255-byte cut would both be plausible names.
void PrepareFixture(const ScratchDirectory& dir) {
  WriteFileBytes(dir / "in.txt", PatternBytes(70000));
  mkdir((dir / "d").c_str(), 0777);
  WriteFileBytes(dir / ("d/" + kLongStem + ".txt"), "long");
  WriteFileBytes(dir / ("d/" + kLongStem + ".tx"), "cut");
}

class ErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorTest, ReportsTheErrorAndLeavesTheFilesAsExpected) {
  const ErrorCase& c = GetParam();
  ScratchDirectory dir;
  PrepareFixture(dir);
  const std::string input = ReadFileBytes(dir / "in.txt");

  const Outcome outcome = RunTrovel({c.words, dir.path()});

  EXPECT_EQ(outcome.exit_code, c.code);
  EXPECT_EQ(AfterBanner(outcome.console), ErrorScreenTail(c.code, c.message));
  EXPECT_EQ(outcome.errors, "");
  EXPECT_EQ(dir.Entries(), c.entries_after);
  EXPECT_EQ(ReadFileBytes(dir / "in.txt"), input);
  EXPECT_EQ(ReadFileBytes(dir / ("d/" + kLongStem + ".tx")), "cut");
}

const char kOpen[] = "can't open input file.";
const char kWrite[] = "can't write output file.";

INSTANTIATE_TEST_SUITE_P(
    Failures, ErrorTest,
    ::testing::Values(
        ErrorCase{"missing input", {"gone.txt"}, 2, kOpen, {"d", "in.txt"}},
        ErrorCase{"missing input with default name",
                  {"gone"},
                  2,
                  kOpen,
                  {"d", "in.txt"}},
        ErrorCase{"input name of 256 bytes, never cut",
                  {"d/" + kLongStem + ".txt", "out.txt"},
                  2,
                  kOpen,
                  {"d", "in.txt"}},
        ErrorCase{"output in a missing directory",
                  {"in.txt", "no/such/out.txt"},
                  3,
                  kWrite,
                  {"d", "in.txt"}},
        ErrorCase{"output name of 256 bytes, never cut",
                  {"in.txt", "d/" + kLongStem + ".tx1"},
                  3,
                  kWrite,
                  {"d", "in.txt"}}),
    [](const auto& test) {
      std::string name;
      for (char ch : test.param.title) name += std::isalnum(ch) ? ch : '_';
      return name;
    });

}  // namespace
}  // namespace trovel::testing
