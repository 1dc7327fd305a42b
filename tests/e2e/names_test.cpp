// Odd names through the whole tool: spaces, dashes, control characters,
// Cyrillic letters in UTF-8 and in code page 866 bytes, the longest name,
// dots alone, and '?' where it is a name. Each row gives the words, the
// input file it makes, and the output name and exit code the rules give;
// the run invariant checks what the run left. Names longer than 255 bytes
// are rows of errors_test.cpp.
#include <gtest/gtest.h>

#include "tests/e2e/harness.h"

namespace trovel::testing {
namespace {

constexpr int kSameOnWindows = -1;
constexpr int kNoSuchNameOnWindows = -2;  // not UTF-8: no Windows name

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
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.title; }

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
     kNoSuchNameOnWindows},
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

class NameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameTest, EndsAsTheRulesSay) {
  const NameCase& c = GetParam();
  const bool windows = ToolIsWindowsProgram();
  if (windows && c.windows_code == kNoSuchNameOnWindows) {
    GTEST_SKIP() << kLinuxOnly << "a name that is not UTF-8";
  }
  const int code =
      windows && c.windows_code != kSameOnWindows ? c.windows_code : c.code;
  ScratchDirectory dir;
  WriteFileBytes(dir / c.input, PatternBytes(40000));
  Outcome outcome;
  const RunEvidence evidence =
      Observe({dir.path(), dir / c.input, dir / c.output, c.direction}, [&] {
        outcome = RunTrovel({c.words, dir.path()});
        return EndOf(outcome);
      });
  EXPECT_EQ(outcome.exit_code, code);
  EXPECT_EQ(outcome.errors, "");
  ExpectRunInvariant(evidence);
  if (code == 0) {
    Words expected = {c.input, c.output};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(evidence.entries_after, expected)
        << "the output has another name";
  }
}

INSTANTIATE_TEST_SUITE_P(OddNames, NameTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& test) { return test.param.title; });

}  // namespace
}  // namespace trovel::testing
