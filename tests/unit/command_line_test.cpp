// The command-line rules, on lists of words.
#include "frontend/command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace trovel {
namespace {

struct ParseCase {
  CommandWords words;
  std::string in_file_name;
  std::string out_file_name;
  bool back;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
  for (const std::string& word : c.words) *os << '[' << word << "] ";
}

class ParseCommandLineTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLineTest, GivesTheNamesAndTheDirection) {
  const ParseCase& c = GetParam();
  ASSERT_FALSE(UsageWanted(c.words));
  const RunSettings settings = ParseCommandLine(c.words);
  EXPECT_EQ(settings.InFileName, c.in_file_name);
  EXPECT_EQ(settings.OutFileName, c.out_file_name);
  EXPECT_EQ(settings.Back, c.back);
}

constexpr bool kDos2Win = false;
constexpr bool kWin2Dos = true;

INSTANTIATE_TEST_SUITE_P(
    ExtensionSwitchAndDerivedNames, ParseCommandLineTest,
    ::testing::Values(
        ParseCase{{"LETTER"}, "LETTER.TXT", "LETTER.000", kDos2Win},
        ParseCase{{"letter"}, "letter.TXT", "letter.000", kDos2Win},
        ParseCase{{"note.doc", "out.txt"}, "note.doc", "out.txt", kDos2Win},
        ParseCase{{"a.txt", "/back"}, "a.txt", "a.000", kWin2Dos},
        ParseCase{{"a.txt", "/BACK", "b.txt"}, "a.txt", "b.txt", kWin2Dos},
        ParseCase{{"a.txt", "b.txt", "/Back"}, "a.txt", "b.txt", kWin2Dos},
        ParseCase{{"a.000"}, "a.000", "a.001", kDos2Win},
        ParseCase{{"a.txt", "a.txt"}, "a.txt", "a.001", kDos2Win},
        ParseCase{{"a.txt", "b.txt", "c.txt"}, "a.txt", "b.txt", kDos2Win},
        ParseCase{{"a.txt", "/BACK", "/BACK"}, "a.txt", "/BACK", kWin2Dos},
        ParseCase{{"/BACK", "a.txt"}, "/BACK.TXT", "a.txt", kDos2Win},
        ParseCase{{"old.dir/file"}, "old.dir/file", "old.000", kDos2Win},
        ParseCase{{"../file"}, "../file", ".000", kDos2Win}));

INSTANTIATE_TEST_SUITE_P(
    LetterCaseAndDots, ParseCommandLineTest,
    ::testing::Values(
        // The switch in any letter case, and only as a whole word.
        ParseCase{{"a.txt", "/bAcK"}, "a.txt", "a.000", kWin2Dos},
        ParseCase{{"a.txt", "/BACKUP"}, "a.txt", "/BACKUP", kDos2Win},
        ParseCase{
            {"a.txt", "b.txt", "/BACK", "/x"}, "a.txt", "b.txt", kWin2Dos},
        // Word 4 is never looked at, not even after the switch.
        ParseCase{
            {"a.txt", "/BACK", "b.txt", "c.txt"}, "a.txt", "b.txt", kWin2Dos},
        // Names keep their letter case; A.TXT is not a.txt.
        ParseCase{{"A.TXT", "a.txt"}, "A.TXT", "a.txt", kDos2Win},
        ParseCase{{"Note"}, "Note.TXT", "Note.000", kDos2Win},
        // The first dot anywhere: directories, leading dots, several dots.
        ParseCase{{"dir.v2/a.b.c"}, "dir.v2/a.b.c", "dir.000", kDos2Win},
        ParseCase{{".profile"}, ".profile", ".000", kDos2Win},
        ParseCase{{"."}, ".", ".000", kDos2Win},
        ParseCase{{"dir/x"}, "dir/x.TXT", "dir/x.000", kDos2Win},
        // The derived name can be the input again: x.001 stays x.001.
        ParseCase{{"x.001", "x.001"}, "x.001", "x.001", kDos2Win},
        ParseCase{{"x.000", "x.000"}, "x.000", "x.001", kDos2Win},
        // A '?' after word 1 is part of a name.
        ParseCase{{"a.txt", "b?.txt"}, "a.txt", "b?.txt", kDos2Win}));

TEST(ParseCommandLineTest, LongNamesAreNeverCut) {
  const std::string long_name(300, 'n');
  const RunSettings settings = ParseCommandLine({long_name});
  EXPECT_EQ(settings.InFileName, long_name + ".TXT");
  EXPECT_EQ(settings.OutFileName, long_name + ".000");
}

TEST(ParseCommandLineTest, OutputFromThirdOnlyWhenTheSwitchIsSecond) {
  EXPECT_TRUE(ParseCommandLine({"a.txt", "/BACK", "b.txt"}).OutFromThird);
  EXPECT_FALSE(ParseCommandLine({"a.txt", "b.txt", "/BACK"}).OutFromThird);
  EXPECT_FALSE(ParseCommandLine({"a.txt"}).OutFromThird);
}

TEST(UsageWantedTest, NoWordsOrAQuestionMarkInTheFirst) {
  struct Case {
    CommandWords words;
    bool wanted;
  };
  const Case cases[] = {
      {{}, true},
      {{"/?"}, true},
      {{"?"}, true},
      {{"a?b", "out.txt", "/BACK"}, true},
      {{"letter?"}, true},
      {{"letter"}, false},
      {{"a.txt", "?"}, false},
      {{"a.txt", "b.txt", "/?"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UsageWanted(c.words), c.wanted)
        << ::testing::PrintToString(c.words);
  }
}

TEST(InfoWantedTest, OnlyTheExactFirstWordAsksForHelpOrVersion) {
  struct Case {
    CommandWords words;
    InfoRequest wanted;
  };
  const Case cases[] = {
      {{"--help"}, InfoRequest::kHelp},
      {{"-h"}, InfoRequest::kHelp},
      {{"--version"}, InfoRequest::kVersion},
      // Later words are ignored, a '?' and a switch among them too.
      {{"--help", "a.txt", "/BACK"}, InfoRequest::kHelp},
      {{"-h", "?"}, InfoRequest::kHelp},
      {{"--version", "--help"}, InfoRequest::kVersion},
      // Anything else in word 1 is a name or the '?' rule's business.
      {{}, InfoRequest::kNone},
      {{"--help.TXT"}, InfoRequest::kNone},
      {{"--HELP"}, InfoRequest::kNone},
      {{"-H"}, InfoRequest::kNone},
      {{"--Version"}, InfoRequest::kNone},
      {{"-help"}, InfoRequest::kNone},
      {{"--h"}, InfoRequest::kNone},
      {{"-v"}, InfoRequest::kNone},
      {{"--help "}, InfoRequest::kNone},
      {{"--help?"}, InfoRequest::kNone},
      {{"/?"}, InfoRequest::kNone},
      {{"a.txt", "--help"}, InfoRequest::kNone},
      {{"a.txt", "b.txt", "--version"}, InfoRequest::kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InfoWanted(c.words), c.wanted)
        << ::testing::PrintToString(c.words);
  }
}

TEST(InfoWantedTest, NearMissesStayNamesForTheRun) {
  // "--help?" is the '?' rule's, with exit code 255; the others convert.
  EXPECT_TRUE(UsageWanted({"--help?"}));
  EXPECT_EQ(ParseCommandLine({"--help.TXT"}).InFileName, "--help.TXT");
  EXPECT_EQ(ParseCommandLine({"--help.TXT"}).OutFileName, "--help.000");
  EXPECT_EQ(ParseCommandLine({"--HELP"}).InFileName, "--HELP.TXT");
  const RunSettings later = ParseCommandLine({"a.txt", "--version", "/BACK"});
  EXPECT_EQ(later.OutFileName, "--version");
  EXPECT_TRUE(later.Back);
}

TEST(WordsFromArgumentsTest, SkipsEmptyArgumentsAndKeepsQuotedSpaces) {
  EXPECT_EQ(WordsFromArguments({"", "my letter", "", "/BACK"}),
            (CommandWords{"my letter", "/BACK"}));
  EXPECT_TRUE(WordsFromArguments({"", ""}).empty());
}

TEST(UpperCaseTextTest, ChangesOnlyAsciiLowerCaseLetters) {
  EXPECT_EQ(UpperCaseText("/back-z@[`{"), "/BACK-Z@[`{");
  const std::string upper_half = "\x80\xa0\xe1\xff";  // 866 letters stay
  EXPECT_EQ(UpperCaseText(upper_half), upper_half);
}

}  // namespace
}  // namespace trovel
