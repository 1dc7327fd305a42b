// The columns shared by the fault tables of the end-to-end tests: the
// input every row starts from, what the output holds after the run, and
// where a row can run. Each table is one mechanism of fault:
//   odd_files_and_limits_test.cpp       files of other kinds, limits, rights
//   injected_calls_test.cpp             system calls failed by strace
//   keyboard_break_test.cpp             a break after so many blocks
//   input_changed_while_read_test.cpp   another program changes the input
//   console_on_a_run_file_test.cpp      standard output on the input or output
//   little_memory_test.cpp              a sweep of limits on memory
// Every row is checked by the one run invariant (run_invariant.h), by its
// exit code and by what its output holds.
#ifndef TROVEL_TESTS_E2E_FAULT_TABLE_H_
#define TROVEL_TESTS_E2E_FAULT_TABLE_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/support/output_holds.h"

namespace trovel::testing {

inline constexpr std::size_t kBlock = 32768;
inline constexpr std::size_t kInputSize = 100000;  // three blocks and a part

// in.txt of every row, unless the row names another input.
inline const std::string& OriginalInput() {
  static const std::string bytes = PatternBytes(kInputSize);
  return bytes;
}

// Where a row runs, and why it runs nowhere else.
struct Platform {
  enum Where {
    kEverywhere,
    kLinux,   // not trovel.exe under Wine
    kNative,  // neither under Wine nor qemu nor with the sanitizers
  } where;
  const char* reason = "";
};
inline constexpr Platform kEverywhere{Platform::kEverywhere};
constexpr Platform LinuxOnly(const char* reason) {
  return {Platform::kLinux, reason};
}
constexpr Platform NativeOnly(const char* reason) {
  return {Platform::kNative, reason};
}

// Why a row with this platform cannot run against the tool under test;
// empty when it can.
inline std::string WhyNotHere(const Platform& platform) {
  if (platform.where != Platform::kEverywhere && ToolIsWindowsProgram()) {
    return std::string(kLinuxOnly) + platform.reason;
  }
  if (platform.where == Platform::kNative && !ToolRunsNatively()) {
    return std::string("only natively: ") + platform.reason;
  }
  return "";
}

// The checks of every row: its exit code, the run invariant, what its
// output holds, and nothing on standard error (unless a tracer writes
// notes of its own there).
inline void ExpectRowResult(const Outcome& outcome, const RunEvidence& run,
                            int code, OutputHolds holds,
                            bool errors_are_the_tools = true) {
  EXPECT_EQ(outcome.exit_code, code) << outcome.errors;
  ExpectRunInvariant(run);
  if (errors_are_the_tools) {
    EXPECT_EQ(outcome.errors, "");
  }
  ExpectOutputHolds(run, holds);
}

}  // namespace trovel::testing

#endif  // TROVEL_TESTS_E2E_FAULT_TABLE_H_
