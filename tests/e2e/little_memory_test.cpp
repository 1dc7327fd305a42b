// Little memory: the tool run under a sweep of limits on its data or its
// address space, from one under which the loader cannot start it to one
// under which the run succeeds. At every limit the result is the loader's
// own failure before the tool runs, error 1 with its screen and no file,
// or the exact conversion; never an abort, a signal from the tool or text
// on standard error. Each row: the limit, its range and step.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "tests/e2e/fault_table.h"

namespace trovel::testing {
namespace {

struct MemorySweepRow {
  std::string title;
  int resource;  // RLIMIT_DATA (`ulimit -d`) or RLIMIT_AS (`ulimit -v`)
  unsigned first_kib;
  unsigned last_kib;
  unsigned step_kib;
};

// Every sweep runs natively only. Wine needs far more memory than the
// tool, and the emulator and the sanitizers' run-time reserve memory of
// their own: they, not the tool, would meet the limit.
constexpr Platform kToolAlone = NativeOnly(
    "a limit on memory that the tool alone meets (not Wine, qemu "
    "or the sanitizers' run-time)");

const MemorySweepRow kMemorySweepRows[] = {
    {"DataLimit", RLIMIT_DATA, 0, 1024, 8},
    {"AddressSpaceLimit", RLIMIT_AS, 1024, 8192, 64},
};

// What one limit gave.
enum class LimitResult { kLoaderFailed, kNotEnoughMemory, kConverted, kOther };

class MemorySweepTest : public FaultTable<MemorySweepRow> {
 protected:
  MemorySweepTest() : FaultTable(kToolAlone) {}
};

TEST_P(MemorySweepTest, LoaderFailureOrErrorOneOrTheExactConversion) {
  int limits_with_error_1 = 0;
  LimitResult first = LimitResult::kOther;
  LimitResult last = LimitResult::kOther;
  for (unsigned kib = row.first_kib; kib <= row.last_kib; kib += row.step_kib) {
    SCOPED_TRACE("limit " + std::to_string(kib) + " KiB");
    Launch launch{{"in.txt", "out.txt"}, dir.path()};
    launch.limits = {{row.resource, kib * 1024UL}};
    Outcome outcome;
    const RunEvidence run =
        Observe({dir.path(), dir / "in.txt", dir / "out.txt"}, [&] {
          outcome = RunTrovel(launch);
          return EndOf(outcome, !outcome.console.empty());
        });
    // The loader's own failure, before the tool printed a byte: its
    // message and exit code 127, or SIGSEGV with nothing said at all.
    const bool loader_failed =
        outcome.console.empty() &&
        ((outcome.exit_code == 127 && !outcome.errors.empty()) ||
         (outcome.signal == SIGSEGV && outcome.errors.empty()));
    LimitResult result = LimitResult::kOther;
    if (loader_failed) {
      result = LimitResult::kLoaderFailed;
      ExpectInputAsLeft(run);
      ExpectNothingTouched(run);
    } else if (outcome.exit_code == 1 || outcome.exit_code == 0) {
      result = outcome.exit_code == 1 ? LimitResult::kNotEnoughMemory
                                      : LimitResult::kConverted;
      ExpectRowResult(outcome, run, outcome.exit_code,
                      outcome.exit_code == 1 ? kNoOutput : Bytes(kInputSize));
      EXPECT_TRUE(run.screen.has_value()) << "no screen";
    } else {
      ExpectInputAsLeft(run);
      ADD_FAILURE() << "exit " << outcome.exit_code << ", signal "
                    << outcome.signal << ", standard error: " << outcome.errors;
    }
    if (kib == row.first_kib) first = result;
    last = result;
    if (result == LimitResult::kNotEnoughMemory) ++limits_with_error_1;
    unlink((dir / "out.txt").c_str());
  }
  // The sweep spans the whole range: from a limit under which nothing
  // starts to one under which the run succeeds.
  EXPECT_EQ(first, LimitResult::kLoaderFailed);
  EXPECT_EQ(last, LimitResult::kConverted);
  RecordProperty("limits_with_error_1", limits_with_error_1);
}

INSTANTIATE_TEST_SUITE_P(LittleMemory, MemorySweepTest,
                         RowsOf(kMemorySweepRows), RowTitle());

}  // namespace
}  // namespace trovel::testing
