// What the console shows, byte for byte, and what a screen leaves behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/e2e/fault_table.h"

namespace trovel::testing {
namespace {

TEST(ScreensTest, SuccessfulRunShowsSevenLinesAndNeverReadsInput) {
  ScratchDirectory dir;
  WriteFileBytes(dir / "in.txt", "\x8f\xe0\xa8\xa2\xa5\xe2\r\n");
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "keep", 4), 4);

  Launch launch{{"in.txt"}, dir.path()};
  launch.standard_input = ends[0];
  const Outcome outcome = RunTrovel(launch);
  close(ends[1]);

  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(AfterBanner(outcome.console), kSuccessScreenTail);
  EXPECT_EQ(outcome.errors, "");
  // Standard input is never read: what was in the pipe is still there.
  char kept[8] = {};
  EXPECT_EQ(read(ends[0], kept, sizeof kept), 4);
  EXPECT_STREQ(kept, "keep");
  close(ends[0]);
  EXPECT_EQ(dir.Entries(), (Words{"in.000", "in.txt"}));
}

struct UsageRow {
  std::string title;
  Words words;
};

const UsageRow kUsageRows[] = {
    {"NoWords", {}},
    {"OnlyEmptyWords", {"", ""}},
    {"SlashQuestion", {"/?"}},
    {"QuestionAtEnd", {"a.txt?"}},
    {"QuestionWithMoreWords", {"a?b", "a.txt", "/BACK"}},
};

class UsageScreenTest : public ::testing::TestWithParam<TableRow<UsageRow>> {};

TEST_P(UsageScreenTest, ShowsTheUsageTextTouchesNoFileAndExits255) {
  ScratchDirectory dir;
  WriteFileBytes(dir / "a.txt", "text");
  const Outcome outcome = RunTrovel({GetParam().row.words, dir.path()});
  EXPECT_EQ(outcome.exit_code, 255);
  EXPECT_EQ(AfterBanner(outcome.console), kUsageScreenTail);
  EXPECT_EQ(outcome.errors, "");
  EXPECT_EQ(dir.Entries(), (Words{"a.txt"}));
}

INSTANTIATE_TEST_SUITE_P(UsageRequests, UsageScreenTest, RowsOf(kUsageRows),
                         RowTitle());

// --help, -h and --version, as the exact first word: the banner, the usage
// text and the batch modes, or the banner alone, and exit code 0. Later words
// are ignored, even one that names a file to convert or holds a '?'.
struct InfoRow {
  std::string title;
  Words words;
  std::string tail;  // the screen after the banner
};

const InfoRow kInfoRows[] = {
    {"Help", {"--help"}, kHelpScreenTail},
    {"ShortHelp", {"-h"}, kHelpScreenTail},
    {"Version", {"--version"}, ""},
    {"HelpWithMoreWords", {"--help", "a.txt", "/BACK"}, kHelpScreenTail},
    {"ShortHelpBeforeAQuestionMark", {"-h", "/?"}, kHelpScreenTail},
    {"VersionWithMoreWords", {"--version", "a.txt", "b.txt"}, ""},
    {"VersionAfterAnEmptyWord", {"", "--version"}, ""},
};

class InfoScreenTest : public ::testing::TestWithParam<TableRow<InfoRow>> {};

TEST_P(InfoScreenTest, ShowsItsScreenTouchesNoFileAndExits0) {
  const InfoRow& row = GetParam().row;
  ScratchDirectory dir;
  WriteFileBytes(dir / "a.txt", "\x80\x81");
  const Outcome outcome = RunTrovel({row.words, dir.path()});
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(AfterBanner(outcome.console), row.tail);
  EXPECT_EQ(outcome.errors, "");
  EXPECT_EQ(dir.Entries(), (Words{"a.txt"}));
  EXPECT_EQ(ReadFileBytes(dir / "a.txt"), "\x80\x81");
}

INSTANTIATE_TEST_SUITE_P(InfoRequests, InfoScreenTest, RowsOf(kInfoRows),
                         RowTitle());

// Whatever becomes of the console, closed, full or a broken pipe, the
// request ends with exit code 0 and creates nothing.
TEST(ScreensTest, InfoRequestsToALostConsoleStillTouchNoFile) {
  struct Console {
    const char* title;
    void (*apply)(Launch&);
  };
  const Console consoles[] = {
      {"closed", [](Launch& l) { l.console = ConsoleMode::kClosed; }},
      {"broken pipe", [](Launch& l) { l.console = ConsoleMode::kBrokenPipe; }},
      {"/dev/full",
       [](Launch& l) {
         l.console_file = Redirection{"/dev/full", false};
       }},
  };
  for (const Console& console : consoles) {
    for (const Words& words : {Words{"--help", "a.txt"}, Words{"-h"},
                               Words{"--version", "a.txt", "b.txt"}}) {
      ScratchDirectory dir;
      WriteFileBytes(dir / "a.txt", "\x80\x81");
      Launch launch{words, dir.path()};
      console.apply(launch);
      const Outcome outcome = RunTrovel(launch);
      const std::string what = std::string(console.title) + ", " + words[0];
      EXPECT_EQ(outcome.exit_code, 0) << what;
      EXPECT_EQ(outcome.errors, "") << what;
      EXPECT_EQ(dir.Entries(), (Words{"a.txt"})) << what;
      EXPECT_EQ(ReadFileBytes(dir / "a.txt"), "\x80\x81") << what;
    }
  }
}

// Only the exact first word asks: the same letters in another form are a
// name, and a '?' keeps its own rule.
TEST(ScreensTest, WordsNearTheRequestsAreNamesOrTheQuestionMarkRule) {
  ScratchDirectory dir;
  // No dot: --HELP reads --HELP.TXT, which is not there. It runs before
  // --help.TXT exists, the same file where letter case is ignored.
  Outcome outcome = RunTrovel({{"--HELP"}, dir.path()});
  EXPECT_EQ(outcome.exit_code, 2);
  EXPECT_EQ(AfterBanner(outcome.console),
            ErrorScreenTail(2, "can't open input file."));

  WriteFileBytes(dir / "--help.TXT", "\x80\x81");
  outcome = RunTrovel({{"--help.TXT"}, dir.path()});
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(AfterBanner(outcome.console), kSuccessScreenTail);
  EXPECT_EQ(ReadFileBytes(dir / "--help.000"), "\xc0\xc1");

  outcome = RunTrovel({{"--help?"}, dir.path()});
  EXPECT_EQ(outcome.exit_code, 255);
  EXPECT_EQ(AfterBanner(outcome.console), kUsageScreenTail);

  // As the second word, --version is the output name.
  outcome = RunTrovel({{"--help.TXT", "--version"}, dir.path()});
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(ReadFileBytes(dir / "--version"), "\xc0\xc1");
  EXPECT_EQ(dir.Entries(), (Words{"--help.000", "--help.TXT", "--version"}));
}

TEST(ScreensTest, QuestionMarkAfterTheFirstWordIsAName) {
  ScratchDirectory dir;
  WriteFileBytes(dir / "a.txt", "text");
  const Outcome outcome = RunTrovel({{"a.txt", "b?.txt"}, dir.path()});
  if (ToolIsWindowsProgram()) {
    // Windows allows no '?' in a name: the system refuses the output.
    EXPECT_EQ(AfterBanner(outcome.console),
              ErrorScreenTail(3, "can't write output file."));
    EXPECT_EQ(dir.Entries(), (Words{"a.txt"}));
    return;
  }
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(ReadFileBytes(dir / "b?.txt"), "text");
}

}  // namespace
}  // namespace trovel::testing
