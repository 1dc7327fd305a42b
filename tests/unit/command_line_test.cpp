// The command-line rules, on lists of words.
#include "frontend/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace trovel {
namespace {

using Arguments = std::vector<std::string>;

// The words of `arguments`, which they view: the arguments must outlive
// them.
CommandWords WordsOf(const Arguments& arguments) {
  std::vector<const char*> texts;
  for (const std::string& argument : arguments)
    texts.push_back(argument.c_str());
  return WordsFromArguments(texts.data(), texts.size());
}

struct ParseCase {
  Arguments words;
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
  const CommandWords words = WordsOf(c.words);
  ASSERT_FALSE(UsageWanted(words));
  const RunSettings settings = ParseCommandLine(words);
  EXPECT_EQ(NameText(settings.InFileName), c.in_file_name);
  EXPECT_EQ(NameText(settings.OutFileName), c.out_file_name);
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

// A name is kept whole up to 255 bytes and marked too long beyond: it is
// refused, never cut. The joined ".TXT" and "000" count.
TEST(ParseCommandLineTest, LongNamesAreNeverCut) {
  const std::string longest(251, 'n');  // + ".TXT": 255 bytes
  const Arguments fits = {longest};
  RunSettings settings = ParseCommandLine(WordsOf(fits));
  EXPECT_FALSE(settings.InFileName.too_long);
  EXPECT_EQ(NameText(settings.InFileName), longest + ".TXT");
  EXPECT_EQ(NameText(settings.OutFileName), longest + ".000");

  const Arguments one_more = {longest + "n"};
  settings = ParseCommandLine(WordsOf(one_more));
  EXPECT_TRUE(settings.InFileName.too_long);
  EXPECT_TRUE(settings.OutFileName.too_long);

  // The input fits; the output the rules give is one byte too long.
  const std::string dotted = std::string(253, 'd') + ".x";  // 255 bytes
  const Arguments derived = {dotted};
  settings = ParseCommandLine(WordsOf(derived));
  EXPECT_FALSE(settings.InFileName.too_long);
  EXPECT_TRUE(settings.OutFileName.too_long);  // 254 bytes and "000"

  const Arguments typed = {"a.txt", std::string(256, 'o')};
  settings = ParseCommandLine(WordsOf(typed));
  EXPECT_EQ(NameText(settings.InFileName), "a.txt");
  EXPECT_TRUE(settings.OutFileName.too_long);
}

TEST(ParseCommandLineTest, OutputFromThirdOnlyWhenTheSwitchIsSecond) {
  const Arguments second = {"a.txt", "/BACK", "b.txt"};
  const Arguments third = {"a.txt", "b.txt", "/BACK"};
  const Arguments none = {"a.txt"};
  EXPECT_TRUE(ParseCommandLine(WordsOf(second)).OutFromThird);
  EXPECT_FALSE(ParseCommandLine(WordsOf(third)).OutFromThird);
  EXPECT_FALSE(ParseCommandLine(WordsOf(none)).OutFromThird);
}

TEST(UsageWantedTest, NoWordsOrAQuestionMarkInTheFirst) {
  struct Case {
    Arguments words;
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
    EXPECT_EQ(UsageWanted(WordsOf(c.words)), c.wanted)
        << ::testing::PrintToString(c.words);
  }
}

TEST(InfoWantedTest, OnlyTheExactFirstWordAsksForHelpOrVersion) {
  struct Case {
    Arguments words;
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
    EXPECT_EQ(InfoWanted(WordsOf(c.words)), c.wanted)
        << ::testing::PrintToString(c.words);
  }
}

TEST(InfoWantedTest, NearMissesStayNamesForTheRun) {
  // "--help?" is the '?' rule's, with exit code 255; the others convert.
  const Arguments question = {"--help?"};
  const Arguments dotted = {"--help.TXT"};
  const Arguments upper = {"--HELP"};
  const Arguments second = {"a.txt", "--version", "/BACK"};
  EXPECT_TRUE(UsageWanted(WordsOf(question)));
  EXPECT_EQ(NameText(ParseCommandLine(WordsOf(dotted)).InFileName),
            "--help.TXT");
  EXPECT_EQ(NameText(ParseCommandLine(WordsOf(dotted)).OutFileName),
            "--help.000");
  EXPECT_EQ(NameText(ParseCommandLine(WordsOf(upper)).InFileName),
            "--HELP.TXT");
  const RunSettings later = ParseCommandLine(WordsOf(second));
  EXPECT_EQ(NameText(later.OutFileName), "--version");
  EXPECT_TRUE(later.Back);
}

// The arguments and the words over them, alive together: a batch mode's
// words are read from the arguments themselves.
struct CommandLine {
  explicit CommandLine(Arguments all) : arguments(std::move(all)) {
    for (const std::string& argument : arguments)
      texts.push_back(argument.c_str());
    words = WordsFromArguments(texts.data(), texts.size());
  }
  Arguments arguments;
  std::vector<const char*> texts;
  CommandWords words;
};

TEST(BatchModeTest, OnlyTheExactFirstWordChoosesTheMode) {
  const std::pair<Arguments, BatchMode> cases[] = {
      {{"--check"}, BatchMode::kCheck},
      {{"--check", "a.txt"}, BatchMode::kCheck},
      {{"", "--check", "a.txt"}, BatchMode::kCheck},
      {{}, BatchMode::kNone},
      {{"--check.TXT"}, BatchMode::kNone},
      {{"--CHECK", "a.txt"}, BatchMode::kNone},
      {{"--check?"}, BatchMode::kNone},
      {{"a.txt", "--check"}, BatchMode::kNone},
  };
  for (const auto& [arguments, mode] : cases) {
    EXPECT_EQ(BatchModeWanted(CommandLine(arguments).words), mode)
        << ::testing::PrintToString(arguments);
  }
}

// Every word after the mode's, in order, with the first "--" left out and
// the options before it marked.
TEST(BatchWordsTest, GivesNamesAndOptionsUntilTheEndOfTheOptions) {
  const CommandLine line(
      {"", "--check", "a.txt", "-", "-x", "", "--", "-y", "--", ""});
  BatchWords words(line.words);
  std::vector<std::pair<std::string, bool>> seen;
  BatchWords::Word word{};
  while (words.Next(&word)) seen.emplace_back(word.text, word.is_option);
  const std::vector<std::pair<std::string, bool>> expected = {
      {"a.txt", false}, {"-", false},  {"-x", true}, {"", false},
      {"-y", false},    {"--", false}, {"", false}};
  EXPECT_EQ(seen, expected);
}

TEST(BatchWordsTest, CheckNeedsANameAndTakesNoOption) {
  const std::pair<Arguments, bool> cases[] = {
      {{"--check", "a.txt"}, true},
      {{"--check", "--", "-a.txt"}, true},
      {{"--check", "a.txt", "--", "--"}, true},
      {{"--check"}, false},
      {{"--check", "--"}, false},
      {{"--check", "-a.txt"}, false},
      {{"--check", "a.txt", "--force"}, false},
  };
  for (const auto& [arguments, valid] : cases) {
    EXPECT_EQ(CheckWordsAreValid(BatchWords(CommandLine(arguments).words)),
              valid)
        << ::testing::PrintToString(arguments);
  }
}

TEST(WordsFromArgumentsTest, SkipsEmptyArgumentsAndKeepsQuotedSpaces) {
  const Arguments arguments = {"", "my letter", "", "/BACK"};
  const CommandWords words = WordsOf(arguments);
  EXPECT_EQ(words.count, 2u);
  EXPECT_EQ(Word(words, 1), "my letter");
  EXPECT_EQ(Word(words, 2), "/BACK");
  EXPECT_EQ(Word(words, 3), "");
  // Views of the arguments themselves: nothing is copied.
  EXPECT_EQ(Word(words, 1).data(), arguments[1].c_str());
  const Arguments empty = {"", ""};
  EXPECT_EQ(WordsOf(empty).count, 0u);
}

TEST(WordsFromArgumentsTest, CountsEveryWordAndHoldsTheFirstThree) {
  const Arguments arguments = {"a", "", "b", "c", "", "d", "e"};
  const CommandWords words = WordsOf(arguments);
  EXPECT_EQ(words.count, 5u);
  EXPECT_EQ(Word(words, 3), "c");
  EXPECT_EQ(Word(words, 4), "");  // never looked at
  EXPECT_EQ(Word(words, 0), "");
}

TEST(UpperCaseLetterTest, ChangesOnlyAsciiLowerCaseLetters) {
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    const char expected =
        byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 32) : c;
    EXPECT_EQ(UpperCaseLetter(c), expected) << "byte " << byte;
  }
}

}  // namespace
}  // namespace trovel
