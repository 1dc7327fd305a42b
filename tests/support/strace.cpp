#include "tests/support/strace.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

namespace trovel::testing {

namespace {

// Fault injection came with strace 4.15; a run that injects nothing into
// `true` tells whether this one has it and may trace at all.
bool AskStraceToInject() {
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execlp("strace", "strace", "-o", "/dev/null", "-e", "trace=getpid", "-e",
           "inject=getpid:retval=1", "true", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = -1;
  if (child < 0 || waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool StraceCanInject() {
  static const bool can = AskStraceToInject();
  return can;
}

std::vector<std::string> TracedBy(const std::string& trace) {
  return {"env", "ASAN_OPTIONS=detect_leaks=0", "strace", "-o", trace};
}

std::vector<TracedCall> ParseTrace(const std::string& trace) {
  std::vector<TracedCall> calls;
  std::istringstream lines(trace);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t open = line.find('(');
    const std::size_t equals = line.rfind(" = ");
    if (open == std::string::npos || equals == std::string::npos ||
        equals < open) {
      continue;  // a signal, an exit, a resumed call: no call of its own
    }
    TracedCall call;
    call.name = line.substr(0, open);
    const std::size_t end = line.find_first_of(",)", open);
    call.first_argument = line.substr(open + 1, end - open - 1);
    call.arguments = line.substr(open + 1, equals - open - 1);
    const std::size_t space = line.find(' ', equals + 3);
    call.result = line.substr(equals + 3, space == std::string::npos
                                              ? std::string::npos
                                              : space - equals - 3);
    calls.push_back(call);
  }
  return calls;
}

}  // namespace trovel::testing
