// What an end-to-end test uses: the launch of the built binary, files,
// test data, the screens, strace and the watch of a run for the run
// invariant. Each lives in tests/support/.
#ifndef TROVEL_TESTS_E2E_HARNESS_H_
#define TROVEL_TESTS_E2E_HARNESS_H_

#include <chrono>
#include <thread>

#include "tests/support/bytes.h"
#include "tests/support/files.h"
#include "tests/support/launch.h"
#include "tests/support/observe.h"
#include "tests/support/screens.h"
#include "tests/support/strace.h"

namespace trovel::testing {

// The end of a run for the run invariant; the screen is read from the
// console when the console was captured.
inline RunEnd EndOf(const Outcome& outcome, bool console_captured = true) {
  RunEnd end;
  end.exit_code = outcome.exit_code;
  if (console_captured) end.screen = AfterBanner(outcome.console);
  return end;
}

// Waits until `condition()` holds, for 30 s at the most; whether it came.
template <typename Condition>
bool WaitFor(Condition condition) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace trovel::testing

#endif  // TROVEL_TESTS_E2E_HARNESS_H_
