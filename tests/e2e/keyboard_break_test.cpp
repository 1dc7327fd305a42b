// A keyboard break while the input, a FIFO, is fed one block at a time:
// each row says how many blocks are fed before the break (none: the break
// comes while the tool waits in the open of the FIFO), and whether breaks
// were ignored when the tool started, as in a script's background job.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>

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

// What a row does while the tool runs: it feeds the input FIFO so many
// blocks, each converted before the next, then sends the break; where
// breaks are ignored, the rest of the input follows and the FIFO is
// closed. The FIFO's end is opened before the tool starts, unless the row
// feeds nothing, and otherwise closed only after the run: the input's end
// must not race the break, which Wine hands to a thread of its own.
class FeedThenBreak {
 public:
  FeedThenBreak(const KeyboardBreakRow& row, const ScratchDirectory& dir)
      : row_(row), input_(dir / "pipe.in"), output_(dir / "out.txt") {
    if (row.blocks_fed > 0) {
      EXPECT_TRUE(input_.OpenAhead());
    }
  }

  void operator()(RunningTrovel& running, RunEnd& end) {
    if (row_.blocks_fed == 0) {
      EXPECT_TRUE(WaitFor([&] {
        return running.ConsoleSoFar().find("progress...") != std::string::npos;
      }));
    }
    for (int block = 0; block < row_.blocks_fed; ++block) {
      EXPECT_TRUE(input_.FeedUntilConverted(
          PatternBytes(kBlock, 7u + static_cast<unsigned>(block)), output_));
    }
    running.SendSignal(SIGINT);
    if (row_.breaks_ignored && row_.blocks_fed > 0) {
      input_.Feed(PatternBytes(100, 3));
      input_.Close();  // the run goes on to the end of its input
    }
    end.source = input_.fed();
  }

 private:
  const KeyboardBreakRow& row_;
  Fifo input_;
  const std::string output_;
};

using KeyboardBreakTest = FaultTable<KeyboardBreakRow>;

TEST_P(KeyboardBreakTest, EndsWithItsCodeAndLeavesWhatTheCodePromises) {
  FeedThenBreak feed(row, dir);
  if (HasFailure()) return;
  Launch launch{{"pipe.in", "out.txt"}, dir.path()};
  launch.ignore_keyboard_break = row.breaks_ignored;
  launch.during = std::ref(feed);
  Outcome outcome;
  const RunEvidence run =
      ObserveRun({dir.path(), "", dir / "out.txt"}, launch, &outcome);
  ExpectRowResult(outcome, run, row.code, row.output);
}

INSTANTIATE_TEST_SUITE_P(KeyboardBreaks, KeyboardBreakTest,
                         RowsOf(kKeyboardBreakRows), RowTitle());

}  // namespace
}  // namespace trovel::testing
