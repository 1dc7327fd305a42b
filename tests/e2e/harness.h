// What an end-to-end test uses: the launch of the built binary, files,
// test data, FIFOs, the screens, strace, a bounded wait and the watch of a
// run for the run invariant. Each lives in tests/support/.
#ifndef TROVEL_TESTS_E2E_HARNESS_H_
#define TROVEL_TESTS_E2E_HARNESS_H_

#include "tests/support/bytes.h"
#include "tests/support/fifo.h"
#include "tests/support/files.h"
#include "tests/support/launch.h"
#include "tests/support/observe.h"
#include "tests/support/screens.h"
#include "tests/support/strace.h"
#include "tests/support/wait_for.h"

namespace trovel::testing {

// The end of a run for the run invariant; the screen is read from the
// console when the console was captured.
inline RunEnd EndOf(const Outcome& outcome, bool console_captured = true) {
  RunEnd end;
  end.exit_code = outcome.exit_code;
  if (console_captured) end.screen = AfterBanner(outcome.console);
  return end;
}

}  // namespace trovel::testing

#endif  // TROVEL_TESTS_E2E_HARNESS_H_
