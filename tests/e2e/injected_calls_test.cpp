// System calls on one file made to fail by strace, as a failing disk, a
// full disk or a signal would: each row names the file (by its path, as
// strace's -P does), the calls, the fault, which of those calls it hits,
// the exit code and what the output holds.
#include <gtest/gtest.h>

#include <map>

#include "tests/e2e/fault_table.h"

namespace trovel::testing {
namespace {

// Which of the row's calls on its files the fault hits.
struct Hits {
  const char* when = "";  // strace's when=: "1", "1+2"; empty: every call
  // When set, the first of the row's calls after the first call of this
  // name, as a traced dry run of the same command counts them.
  const char* first_after = "";
};
constexpr Hits Call(const char* when) { return {when, ""}; }
constexpr Hits kEveryCall{};
constexpr Hits FirstAfter(const char* call) { return {"", call}; }

struct InjectedCallRow {
  std::string title;
  Words paths;  // the files whose calls are hit; made beforehand if missing
  std::string calls;  // strace's syscall set, such as read or %fstat
  std::string fault;  // error=EIO, retval=0
  Hits hits;
  int code;
  OutputHolds output;
  Platform platform = kEverywhere;
};

void PrintTo(const InjectedCallRow& row, std::ostream* os) { *os << row.title; }

// The strace rows whose calls Wine makes as the tool does (read, write) run
// there as well, and reach the Windows side's error paths.
// clang-format off
const InjectedCallRow kInjectedCallRows[] = {
    // title, files, calls, fault, which call, code, what the output holds
    {"ReadFailsAtOnce", {"in.txt"}, "read", "error=EIO", Call("1"), 4, Bytes(0)},
    {"ReadFailsAfterOneBlock", {"in.txt"}, "read", "error=EIO", Call("2"), 4,
     Bytes(kBlock)},
    {"SizeQueryFailsAfterOneBlock", {"in.txt"}, "%fstat", "error=EIO",
     FirstAfter("read"), 4, Bytes(kBlock),
     LinuxOnly("fstat (Wine's server answers the size)")},
    {"WriteFailsAtOnce", {"out.txt"}, "write", "error=EIO", Call("1"), 5, Bytes(0)},
    {"DiskFullAfterOneBlock", {"out.txt"}, "write", "error=ENOSPC", Call("2"), 5,
     Bytes(kBlock)},
    {"WriteStoresNothing", {"out.txt"}, "write", "retval=0", Call("3"), 5,
     Bytes(2 * kBlock),
     LinuxOnly("a write that stores nothing (Wine writes again)")},
    {"OutputCannotBeEmptied", {"out.txt"}, "ftruncate", "error=EIO", kEveryCall,
     3, kAnyOutput, LinuxOnly("ftruncate (Wine's server empties the file)")},
    {"OutputCloseFails", {"out.txt"}, "close", "error=EIO", Call("1"), 5,
     Bytes(kInputSize), LinuxOnly("close (Wine's server closes the file)")},
    {"EveryOpenInterruptedOnce", {"in.txt", "out.txt"}, "openat", "error=EINTR",
     Call("1+2"), 0, Bytes(kInputSize)},
    {"EveryReadAndWriteInterruptedOnce", {"in.txt", "out.txt"}, "read,write",
     "error=EINTR", Call("1+2"), 0, Bytes(kInputSize)},
};
// clang-format on

// The scratch directory of a row: in.txt, and every file the row names
// (strace's -P needs it to exist beforehand).
void Prepare(const ScratchDirectory& dir, const InjectedCallRow& row) {
  WriteFileBytes(dir / "in.txt", OriginalInput());
  for (const std::string& path : row.paths) {
    if (!FileExists(dir / path)) WriteFileBytes(dir / path, "old output");
  }
}

// The tool started under strace, traced or injected, on the row's files
// alone. LeakSanitizer cannot work under a tracer; leaks are not the point.
Launch TracedLaunch(const ScratchDirectory& dir, const InjectedCallRow& row,
                    const std::string& trace, const Words& filters) {
  Launch launch{{"in.txt", "out.txt"}, dir.path()};
  launch.wrapper = {"env", "ASAN_OPTIONS=detect_leaks=0", "strace", "-o",
                    trace};
  for (const std::string& path : row.paths) {
    launch.wrapper.insert(launch.wrapper.end(), {"-P", path});
  }
  launch.wrapper.insert(launch.wrapper.end(), filters.begin(), filters.end());
  return launch;
}

// strace's when= for a row that hits the first of its calls after the
// first call named `after`: the same command, run to its end in a
// directory of its own, traced on the same files, tells the number.
std::string NumberOfFirstCallAfter(const InjectedCallRow& row,
                                   const std::string& after) {
  ScratchDirectory dry;
  Prepare(dry, row);
  const Outcome outcome = RunTrovel(TracedLaunch(
      dry, row, dry / "trace", {"-e", "trace=" + row.calls + "," + after}));
  EXPECT_EQ(outcome.exit_code, 0) << "the dry run failed: " << outcome.errors;
  bool seen_after = false;
  std::map<std::string, int> made;  // of each call of the row's set
  for (const TracedCall& call : ParseTrace(ReadFileBytes(dry / "trace"))) {
    if (call.name == after) {
      seen_after = true;
      continue;
    }
    const int number = ++made[call.name];
    if (seen_after) return std::to_string(number);
  }
  ADD_FAILURE() << "no call of " << row.calls << " after " << after;
  return "";
}

bool StraceCanInject() {
  static const bool can = !StraceWithInjection().empty();
  return can;
}

class InjectedCallTest : public ::testing::TestWithParam<InjectedCallRow> {};

TEST_P(InjectedCallTest, EndsWithItsCodeAndLeavesWhatTheCodePromises) {
  const InjectedCallRow& row = GetParam();
  if (const std::string why = WhyNotHere(row.platform); !why.empty()) {
    GTEST_SKIP() << why;
  }
  if (!StraceCanInject()) {
    GTEST_SKIP() << "strace with fault injection is missing";
  }
  std::string when = row.hits.when;
  if (*row.hits.first_after != '\0') {
    when = NumberOfFirstCallAfter(row, row.hits.first_after);
    if (HasFailure()) return;
  }
  ScratchDirectory dir;
  Prepare(dir, row);
  const std::string inject = "inject=" + row.calls + ":" + row.fault +
                             (when.empty() ? std::string() : ":when=" + when);
  const Launch launch = TracedLaunch(
      dir, row, "/dev/null", {"-e", "trace=" + row.calls, "-e", inject});
  Outcome outcome;
  const RunEvidence run =
      Observe({dir.path(), dir / "in.txt", dir / "out.txt"}, [&] {
        outcome = RunTrovel(launch);
        return EndOf(outcome);
      });
  // strace writes notes of its own on standard error.
  ExpectRowResult(outcome, run, row.code, row.output,
                  /*errors_are_the_tools=*/false);
}

INSTANTIATE_TEST_SUITE_P(InjectedCalls, InjectedCallTest,
                         ::testing::ValuesIn(kInjectedCallRows),
                         [](const auto& test) { return test.param.title; });

}  // namespace
}  // namespace trovel::testing
