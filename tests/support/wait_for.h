// A bounded wait for what a running tool does: the harness's one way to
// wait for a condition that another process brings about.
#ifndef TROVEL_TESTS_SUPPORT_WAIT_FOR_H_
#define TROVEL_TESTS_SUPPORT_WAIT_FOR_H_

#include <chrono>
#include <thread>

namespace trovel::testing {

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

#endif  // TROVEL_TESTS_SUPPORT_WAIT_FOR_H_
