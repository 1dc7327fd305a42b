// strace as a test tool: whether it can inject faults, the tool started
// under it, and its trace read back as a list of calls.
#ifndef TROVEL_TESTS_SUPPORT_STRACE_H_
#define TROVEL_TESTS_SUPPORT_STRACE_H_

#include <string>
#include <vector>

namespace trovel::testing {

// Whether strace is there and can inject faults; asked once.
bool StraceCanInject();

// The words that start the tool under strace, its trace written to
// `trace`; the trace's and the fault's options follow. LeakSanitizer
// cannot work under a tracer; leaks are not the point of a traced run.
std::vector<std::string> TracedBy(const std::string& trace);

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
