// The column of every fault table that says what the output holds after
// the run, beyond what the run invariant requires.
#ifndef TROVEL_TESTS_SUPPORT_OUTPUT_HOLDS_H_
#define TROVEL_TESTS_SUPPORT_OUTPUT_HOLDS_H_

#include <gtest/gtest.h>

#include <cstddef>

#include "tests/support/run_invariant.h"

namespace trovel::testing {

// What the output holds after the run: no file at all, whatever the run
// invariant allows, or exactly so many bytes.
struct OutputHolds {
  enum Kind { kNoFile, kAnything, kBytes } kind;
  std::size_t bytes = 0;
};
inline constexpr OutputHolds kNoOutput{OutputHolds::kNoFile};
inline constexpr OutputHolds kAnyOutput{OutputHolds::kAnything};
constexpr OutputHolds Bytes(std::size_t count) {
  return {OutputHolds::kBytes, count};
}

inline void ExpectOutputHolds(const RunEvidence& run, OutputHolds holds) {
  switch (holds.kind) {
    case OutputHolds::kNoFile:
      EXPECT_FALSE(run.output_after.has_value()) << "an output was made";
      break;
    case OutputHolds::kAnything:
      break;
    case OutputHolds::kBytes:
      ASSERT_TRUE(run.output_after.has_value()) << "no output";
      EXPECT_EQ(run.output_after->size(), holds.bytes);
      break;
  }
}

}  // namespace trovel::testing

#endif  // TROVEL_TESTS_SUPPORT_OUTPUT_HOLDS_H_
