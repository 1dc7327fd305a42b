// A keyboard break while the input, a FIFO, is fed one block at a time:
// each row says how many blocks are fed before the break (none: the break
// comes while the tool waits in the open of the FIFO), and whether breaks
// were ignored when the tool started, as in a script's background job.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/e2e/fault_table.h"

namespace trovel::testing {
namespace {

struct KeyboardBreakRow {
  std::string title;
  int blocks_fed;       // before the break
  bool breaks_ignored;  // SIGINT ignored as the tool starts
  int code;
  OutputHolds output;
  Platform platform = kEverywhere;
};

void PrintTo(const KeyboardBreakRow& row, std::ostream* os) {
  *os << row.title;
}

const KeyboardBreakRow kKeyboardBreakRows[] = {
    {"BreakBeforeTheInputOpens", 0, false, 255, kNoOutput,
     LinuxOnly("an open that waits for a FIFO's writer")},
    {"BreakAfterOneBlock", 1, false, 255, Bytes(kBlock)},
    {"BreakAfterThreeBlocks", 3, false, 255, Bytes(3 * kBlock)},
    // The run goes on to the end of its input: the block and 100 bytes.
    // On Windows a parent sets the inherited flag that ignores Ctrl-C; Wine
    // does not reliably derive it from an ignored SIGINT.
    {"BreakIgnoredAtStart", 1, true, 0, Bytes(kBlock + 100),
     LinuxOnly("an ignored SIGINT")},
};

std::size_t SizeOf(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0
             ? static_cast<std::size_t>(status.st_size)
             : 0;
}

class KeyboardBreakTest : public ::testing::TestWithParam<KeyboardBreakRow> {};

TEST_P(KeyboardBreakTest, EndsWithItsCodeAndLeavesWhatTheCodePromises) {
  const KeyboardBreakRow& row = GetParam();
  if (const std::string why = WhyNotHere(row.platform); !why.empty()) {
    GTEST_SKIP() << why;
  }
  ScratchDirectory dir;
  ASSERT_EQ(mkfifo((dir / "pipe.in").c_str(), 0666), 0);
  Launch launch{{"pipe.in", "out.txt"}, dir.path()};
  launch.ignore_keyboard_break = row.breaks_ignored;

  Outcome outcome;
  const RunEvidence run = Observe({dir.path(), "", dir / "out.txt"}, [&] {
    std::string fed;
    int writer = -1;
    if (row.blocks_fed > 0) {
      writer = OpenFifoWriterAhead(dir / "pipe.in");
      EXPECT_GE(writer, 0);
    }
    RunningTrovel running(launch);
    if (row.blocks_fed == 0) {
      EXPECT_TRUE(WaitFor([&] {
        return running.ConsoleSoFar().find("progress...") != std::string::npos;
      }));
    }
    for (int block = 0; block < row.blocks_fed; ++block) {
      const std::string bytes =
          PatternBytes(kBlock, 7u + static_cast<unsigned>(block));
      EXPECT_EQ(write(writer, bytes.data(), bytes.size()),
                static_cast<ssize_t>(bytes.size()));
      fed += bytes;
      EXPECT_TRUE(
          WaitFor([&] { return SizeOf(dir / "out.txt") == fed.size(); }));
    }
    running.SendSignal(SIGINT);
    if (row.breaks_ignored && writer >= 0) {
      const std::string tail = PatternBytes(100, 3);
      EXPECT_EQ(write(writer, tail.data(), tail.size()), 100);
      fed += tail;
      close(writer);  // the run goes on to the end of its input
      writer = -1;
    }
    // Otherwise the input ends only after the run: its end must not
    // race the break, which Wine hands to a thread of its own.
    outcome = running.Wait();
    if (writer >= 0) close(writer);
    RunEnd end = EndOf(outcome);
    end.source = fed;
    return end;
  });
  ExpectRowResult(outcome, run, row.code, row.output);
}

INSTANTIATE_TEST_SUITE_P(KeyboardBreaks, KeyboardBreakTest,
                         ::testing::ValuesIn(kKeyboardBreakRows),
                         [](const auto& test) { return test.param.title; });

}  // namespace
}  // namespace trovel::testing
