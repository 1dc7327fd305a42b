// What the console shows, byte for byte, and what a screen leaves behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/e2e/harness.h"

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

class UsageScreenTest : public ::testing::TestWithParam<Words> {};

TEST_P(UsageScreenTest, ShowsTheUsageTextTouchesNoFileAndExits255) {
  ScratchDirectory dir;
  WriteFileBytes(dir / "a.txt", "text");
  const Outcome outcome = RunTrovel({GetParam(), dir.path()});
  EXPECT_EQ(outcome.exit_code, 255);
  EXPECT_EQ(AfterBanner(outcome.console), kUsageScreenTail);
  EXPECT_EQ(outcome.errors, "");
  EXPECT_EQ(dir.Entries(), (Words{"a.txt"}));
}

const char* const kUsageCaseNames[] = {"NoWords", "OnlyEmptyWords",
                                       "SlashQuestion", "QuestionAtEnd",
                                       "QuestionWithMoreWords"};

INSTANTIATE_TEST_SUITE_P(UsageRequests, UsageScreenTest,
                         ::testing::Values(Words{}, Words{"", ""}, Words{"/?"},
                                           Words{"a.txt?"},
                                           Words{"a?b", "a.txt", "/BACK"}),
                         [](const auto& test) {
                           return std::string(kUsageCaseNames[test.index]);
                         });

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
