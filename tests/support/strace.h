// strace as a test tool: whether it can inject faults, and its trace read
// back as a list of calls.
#ifndef TROVEL_TESTS_SUPPORT_STRACE_H_
#define TROVEL_TESTS_SUPPORT_STRACE_H_

#include <string>
#include <vector>

namespace trovel::testing {

// The strace program when it is there and can inject faults; empty
// otherwise.
std::string StraceWithInjection();

// One line of a trace written by `strace -o` for one process, such as
// `read(3, ""..., 32768) = 32768`.
struct TracedCall {
  std::string name;            // read
  std::string first_argument;  // 3
  std::string arguments;       // 3, ""..., 32768
  std::string result;          // 32768 (without an error's name)
};

std::vector<TracedCall> ParseTrace(const std::string& trace);

}  // namespace trovel::testing

#endif  // TROVEL_TESTS_SUPPORT_STRACE_H_
