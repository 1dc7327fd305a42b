// Many runs at once, as a batch script on a busy machine makes them: each
// conversion is exact and ends, whatever runs beside it.
#include <gtest/gtest.h>

#include <memory>

#include "tests/e2e/harness.h"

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

}  // namespace
}  // namespace trovel::testing
