// Odd names through the whole tool: spaces, dashes, control characters,
// Cyrillic letters in UTF-8 and in code page 866 bytes, the longest name,
// dots alone, and '?' where it is a name. Each row gives the words, the
// input file it makes, and the output name and exit code the rules give;
// the run invariant checks what the run left. Names longer than 255 bytes
// are rows of errors_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e/fault_table.h"

namespace trovel::testing {
namespace {

constexpr int kSameOnWindows = -1;

struct NameCase {
  std::string title;
  Words words;
  std::string input;   // the file made before the run
  std::string output;  // the name the rules give the output
  Direction direction;
  int code;
  // trovel.exe's code where Windows reads the name otherwise: its names
  // hold no control characters and no '?', and '\' separates directories.
  int windows_code = kSameOnWindows;
  Platform platform = kEverywhere;
};

const std::string kUtf8Letter =
    "\xd0\xbf\xd0\xb8\xd1\x81\xd1\x8c\xd0\xbc\xd0"
    "\xbe";                                         // "letter" in UTF-8
const std::string kDosLetter = "\xaf\xa8\xe1\xec";  // in code page 866 bytes
const std::string kLong(251, 'l');                  // + ".txt": 255 bytes

const NameCase kNameCases[] = {
    {"Spaces",
     {"my old letter.txt"},
     "my old letter.txt",
     "my old letter.000",
     Direction::kDos2Win,
     0},
    {"LeadingDash", {"-n.txt"}, "-n.txt", "-n.000", Direction::kDos2Win, 0},
    {"LoneDash", {"-"}, "-.TXT", "-.000", Direction::kDos2Win, 0},
    {"TabAndNewline",
     {"a\tb\nc.txt"},
     "a\tb\nc.txt",
     "a\tb\nc.000",
     Direction::kDos2Win,
     0,
     2},
    {"Backslash",
     {"a\\b.txt"},
     "a\\b.txt",
     "a\\b.000",
     Direction::kDos2Win,
     0,
     2},
    {"CyrillicUtf8WithoutDot",
     {kUtf8Letter},
     kUtf8Letter + ".TXT",
     kUtf8Letter + ".000",
     Direction::kDos2Win,
     0},
    {"CyrillicCodePage866",
     {kDosLetter + ".txt", "/back"},
     kDosLetter + ".txt",
     kDosLetter + ".000",
     Direction::kWin2Dos,
     0,
     kSameOnWindows,
     LinuxOnly("a name that is not UTF-8")},
    {"CyrillicOutputName",
     {"in.txt", kUtf8Letter + ".win"},
     "in.txt",
     kUtf8Letter + ".win",
     Direction::kDos2Win,
     0},
    {"Longest255BytesWithDerivedOutput",
     {kLong + ".txt"},
     kLong + ".txt",
     kLong + ".000",
     Direction::kDos2Win,
     0},
    {"QuestionMarkInTheThirdWord",
     {"in.txt", "/BACK", "o?.txt"},
     "in.txt",
     "o?.txt",
     Direction::kWin2Dos,
     0,
     3},
    {"QuestionMarkInTheFirstWordIsUsage",
     {"in?.txt", "out.txt"},
     "in?.txt",
     "out.txt",
     Direction::kDos2Win,
     255},
    {"LoneDotIsADirectory", {"."}, "in.txt", ".000", Direction::kDos2Win, 2},
    {"TwoDotsIsADirectory",
     {"..", "out.txt"},
     "in.txt",
     "out.txt",
     Direction::kDos2Win,
     2},
};

using NameTest = FaultTable<NameCase>;

TEST_P(NameTest, EndsAsTheRulesSay) {
  const int code = ToolIsWindowsProgram() && row.windows_code != kSameOnWindows
                       ? row.windows_code
                       : row.code;
  WriteFileBytes(dir / row.input, PatternBytes(40000));
  Outcome outcome;
  const RunEvidence evidence =
      ObserveRun({dir.path(), dir / row.input, dir / row.output, row.direction},
                 {row.words, dir.path()}, &outcome);
  EXPECT_EQ(outcome.exit_code, code);
  EXPECT_EQ(outcome.errors, "");
  ExpectRunInvariant(evidence);
  if (code == 0) {
    // Beside in.txt, which every row's directory holds, the input and the
    // output by its name.
    Words expected = {"in.txt", row.input, row.output};
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()),
                   expected.end());
    EXPECT_EQ(evidence.entries_after, expected)
        << "the output has another name";
  }
}

INSTANTIATE_TEST_SUITE_P(OddNames, NameTest, RowsOf(kNameCases), RowTitle());

}  // namespace
}  // namespace trovel::testing
