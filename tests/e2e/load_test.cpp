// Many runs at once, as a batch script on a busy machine makes them: each
// conversion is exact and ends, whatever runs beside it. And two runs on
// one output (a table): the second is refused while the first holds it,
// unless the output is a device, which keeps nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include "tests/e2e/fault_table.h"

namespace trovel::testing {
namespace {

TEST(LoadTest, SixtyFourRunsAtOnceLargeBesideSmallAllExact) {
  constexpr std::size_t kRuns = 64;
  constexpr std::size_t kLargeRuns = 4;
  constexpr std::size_t kLargeSize = std::size_t{48} << 20;
  ScratchDirectory dir;
  std::vector<std::string> inputs;
  for (std::size_t i = 0; i < kRuns; ++i) {
    // Small files of every size class, from empty to a few blocks.
    const std::size_t size = i < kLargeRuns ? kLargeSize : (i * 7919) % 150001;
    inputs.push_back(PatternBytes(size, static_cast<unsigned>(i)));
    WriteFileBytes(dir / ("in" + std::to_string(i) + ".txt"), inputs.back());
  }

  // Each run is watched on its own files; the directory's entries change
  // with every other run, so they are not.
  std::vector<Observer> observers;
  std::vector<Words> commands;
  for (std::size_t i = 0; i < kRuns; ++i) {
    const std::string n = std::to_string(i);
    commands.push_back({"in" + n + ".txt", "out" + n + ".txt"});
    if (i % 2 == 1) commands.back().push_back("/BACK");
    observers.emplace_back(
        Watched{"", dir / commands[i][0], dir / commands[i][1],
                i % 2 == 1 ? Direction::kWin2Dos : Direction::kDos2Win});
  }
  std::vector<std::unique_ptr<RunningTrovel>> runs;
  runs.reserve(kRuns);
  for (const Words& words : commands) {
    runs.push_back(std::make_unique<RunningTrovel>(Launch{words, dir.path()}));
  }

  for (std::size_t i = 0; i < kRuns; ++i) {
    const std::string n = std::to_string(i);
    const Outcome outcome = runs[i]->Wait(std::chrono::seconds(120));
    const RunEvidence evidence = observers[i].After(EndOf(outcome));
    SCOPED_TRACE("run " + n + " of " + std::to_string(inputs[i].size()) +
                 " bytes");
    EXPECT_EQ(outcome.exit_code, 0);
    ExpectRunInvariant(evidence);
  }
}

// The first run reads a FIFO, which the test feeds: it is held in the
// middle of its run, its output open, while a second run on a file of its
// own converts to the same output. The first is then fed to its end.
struct TwoRunsRow {
  std::string title;
  const char* output;
  bool old_output;  // out.txt is there before both runs
  int second_code;
  int first_code;
  OutputHolds first_output;
  Platform platform = kEverywhere;
};

// clang-format off
const TwoRunsRow kTwoRunsRows[] = {
    // title, output, old output, second's code, first's code and output
    {"SecondRunToANewOutputIsRefused", "out.txt", false, 3, 0,
     Bytes(2 * kBlock)},
    {"SecondRunToAnExistingOutputIsRefused", "out.txt", true, 3, 0,
     Bytes(2 * kBlock)},
    // A device is never locked: both write to it, and both fail.
    {"TwoRunsToTheFullDeviceBothFail", "/dev/full", false, 5, 5, kAnyOutput,
     LinuxOnly("the open files of a process, in /proc")},
};
// clang-format on

// What the first run's row does while it runs: it waits until the run
// holds its output (a block converted, or the device open), makes the
// second run and checks it, then feeds the first run its last block and
// ends its input. The FIFO's end is opened before the first run starts.
class SecondRunMeanwhile {
 public:
  SecondRunMeanwhile(const TwoRunsRow& row, const ScratchDirectory& dir,
                     std::string output)
      : row_(row),
        dir_(dir),
        output_(std::move(output)),
        input_(dir / "pipe.in") {
    EXPECT_TRUE(input_.OpenAhead());
  }

  void operator()(RunningTrovel& running, RunEnd& end) {
    const bool device = row_.output[0] == '/';
    if (device) {
      EXPECT_TRUE(WaitFor([&] { return running.HoldsOpen(output_); }));
    } else {
      EXPECT_TRUE(input_.FeedUntilConverted(PatternBytes(kBlock, 1), output_));
    }
    Outcome second;
    const RunEvidence second_run =
        ObserveRun({"", dir_ / "in.txt", device ? "" : output_},
                   {{"in.txt", row_.output}, dir_.path()}, &second);
    {
      SCOPED_TRACE("the second run");
      ExpectRowResult(second, second_run, row_.second_code, kAnyOutput);
    }
    input_.Feed(PatternBytes(kBlock, 2));
    input_.Close();
    end.source = input_.fed();
  }

 private:
  const TwoRunsRow& row_;
  const ScratchDirectory& dir_;
  const std::string output_;
  Fifo input_;
};

using TwoRunsTest = FaultTable<TwoRunsRow>;

TEST_P(TwoRunsTest, SecondRunOnOneOutputLeavesTheFirstWhole) {
  const bool device = row.output[0] == '/';
  const std::string output = device ? row.output : dir / row.output;
  if (row.old_output) WriteFileBytes(output, "an old output");
  SecondRunMeanwhile second_run(row, dir, output);
  if (HasFailure()) return;
  Launch launch{{"pipe.in", row.output}, dir.path()};
  launch.during = std::ref(second_run);
  Outcome first;
  const RunEvidence first_run =
      ObserveRun({"", "", device ? "" : output}, launch, &first);
  SCOPED_TRACE("the first run");
  ExpectRowResult(first, first_run, row.first_code, row.first_output);
}

INSTANTIATE_TEST_SUITE_P(TwoRunsOnOneOutput, TwoRunsTest, RowsOf(kTwoRunsRows),
                         RowTitle());

}  // namespace
}  // namespace trovel::testing
