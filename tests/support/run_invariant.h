// What every run must leave behind, whatever went wrong during it: the one
// check of every fault test, unit and end-to-end alike.
//
// - The input is there after the run, byte for byte as it was (or, where
//   the test itself changed or removed it, as the test left it); so is an
//   output that the test changed or removed while the run went on, which
//   is checked for nothing more.
// - Exit code 0: the output is the exact conversion of the whole input.
// - Exit codes 4 and 5: the output is a prefix of the exact conversion
//   (what was written before the fault).
// - Exit codes 1, 2 and 3, and the usage text: no file was created or
//   changed.
// - A keyboard break (255 after the progress line): the output, if it was
//   created, is a prefix of the exact conversion.
// - The console shows exactly the screen of that exit code.
#ifndef TROVEL_TESTS_SUPPORT_RUN_INVARIANT_H_
#define TROVEL_TESTS_SUPPORT_RUN_INVARIANT_H_

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/reference_mapping.h"
#include "tests/support/screens.h"

namespace trovel::testing {

// A file as a test saw it: its bytes, or nullopt when it did not exist.
using FileState = std::optional<std::string>;

struct RunEvidence {
  int exit_code = -1;                 // -1: the process did not exit
  std::optional<std::string> screen;  // after the banner; nullopt: not seen
  Direction direction = Direction::kDos2Win;
  std::string source;  // what the input held while the run read it
  // A regular file was the input before the run: it must be there after
  // it, holding `input_expected`.
  bool input_was_there = false;
  FileState input_expected;  // as before; as the test left it if it changed
  FileState input_after;     // nullopt: no regular file of that name
  bool output_kept = true;   // false: a device or pipe that keeps nothing
  FileState output_before;
  FileState output_after;
  // The test changed or removed the output during the run: it must be
  // there after it as `output_left` (nullopt: no file of that name).
  bool output_changed = false;
  FileState output_left;
  std::vector<std::string> entries_before;  // of the run's directory
  std::vector<std::string> entries_after;
};

inline bool IsPrefix(const std::string& part, const std::string& whole) {
  return part.size() <= whole.size() &&
         whole.compare(0, part.size(), part) == 0;
}

// Whether the output after the run is what the run left there: a file
// that keeps what is written into it, or what an output FIFO gave out, and
// not a name that the test itself changed or removed.
inline bool OutputIsTheRuns(const RunEvidence& run) {
  return run.output_kept && !run.output_changed;
}

inline void ExpectNothingTouched(const RunEvidence& run) {
  EXPECT_EQ(run.entries_after, run.entries_before) << "a file was created";
  if (OutputIsTheRuns(run)) {
    EXPECT_EQ(run.output_after, run.output_before) << "the output changed";
  }
}

inline void ExpectPrefixOfConversion(const RunEvidence& run,
                                     const std::string& exact) {
  if (!OutputIsTheRuns(run) || !run.output_after) return;
  EXPECT_TRUE(IsPrefix(*run.output_after, exact))
      << "the output (" << run.output_after->size()
      << " bytes) is not a prefix of the exact conversion (" << exact.size()
      << " bytes)";
}

// A file of the run read back after it (`after`) against what it must
// hold (`expected`, nullopt: no file of that name, which the test removed).
inline void ExpectFileAsLeft(const FileState& after, const FileState& expected,
                             const char* file) {
  if (!expected) {
    EXPECT_FALSE(after.has_value())
        << "the " << file << ", whose name the test removed, is back";
  } else if (!after) {
    ADD_FAILURE() << "the " << file << " is gone";
  } else {
    EXPECT_TRUE(*after == *expected) << "the " << file << " changed";
  }
}

// The input of the run, read back: as it was, or as the test left it.
inline void ExpectInputAsLeft(const RunEvidence& run) {
  if (run.input_was_there) {
    ExpectFileAsLeft(run.input_after, run.input_expected, "input");
  }
}

// The output's name after the run, where the test changed or removed it:
// as the test left it.
inline void ExpectOutputAsLeft(const RunEvidence& run) {
  if (run.output_changed) {
    ExpectFileAsLeft(run.output_after, run.output_left, "output");
  }
}

inline void ExpectRunInvariant(const RunEvidence& run) {
  ExpectInputAsLeft(run);
  ExpectOutputAsLeft(run);
  const std::string exact = ReferenceConversion(run.direction, run.source);
  const int code = run.exit_code;
  std::string screen;
  if (code == 0) {
    screen = kSuccessScreenTail;
    if (OutputIsTheRuns(run)) {
      ASSERT_TRUE(run.output_after.has_value()) << "no output after exit 0";
      EXPECT_TRUE(*run.output_after == exact)
          << "exit 0, but the output (" << run.output_after->size()
          << " bytes) is not the exact conversion (" << exact.size()
          << " bytes)";
    }
  } else if (code == 4 || code == 5) {
    screen = ErrorScreenTail(code, ErrorMessage(code));
    ExpectPrefixOfConversion(run, exact);
  } else if (code >= 1 && code <= 3) {
    screen = ErrorScreenTail(code, ErrorMessage(code));
    ExpectNothingTouched(run);
  } else if (code == 255 && run.screen == std::string(kUsageScreenTail)) {
    screen = kUsageScreenTail;
    ExpectNothingTouched(run);
  } else if (code == 255) {
    screen = kProgressLine;  // a keyboard break: nothing after the dots
    ExpectPrefixOfConversion(run, exact);
  } else {
    ADD_FAILURE() << "the run ended with no exit code of the tool: " << code;
  }
  if (run.screen) {
    EXPECT_EQ(*run.screen, screen) << "exit code " << code;
  }
}

}  // namespace trovel::testing

#endif  // TROVEL_TESTS_SUPPORT_RUN_INVARIANT_H_
