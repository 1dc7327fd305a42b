// Standard streams closed when the tool starts: the files it opens never
// take their place, so no console text lands in them. And standard input
// open for reading and writing on a file of the caller's (`0<> file`):
// a refused run leaves that file whole, since it never writes to, empties
// or locks a descriptor that it did not open itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/e2e/fault_table.h"
#include "tests/e2e/harness.h"
#include "tests/support/reference_mapping.h"

namespace trovel::testing {
namespace {

// With a standard descriptor closed at start, no console text
// may land in the output file that would take its place.
TEST(StandardStreamsTest, ClosedStandardDescriptorsNeverReceiveFileData) {
  struct Closed {
    const char* title;
    void (*apply)(Launch&);
  };
  const Closed variants[] = {
      {"stdin", [](Launch& l) { l.close_standard_input = true; }},
      {"stdout", [](Launch& l) { l.console = ConsoleMode::kClosed; }},
      {"stderr", [](Launch& l) { l.close_standard_error = true; }},
      {"all three",
       [](Launch& l) {
         l.close_standard_input = true;
         l.console = ConsoleMode::kClosed;
         l.close_standard_error = true;
       }},
  };
  for (const Closed& variant : variants) {
    if (ToolIsWindowsProgram() && variant.title == std::string("all three")) {
      continue;  // Wine itself does not start with descriptors 0 and 1 closed
    }
    ScratchDirectory dir;
    const std::string input = PatternBytes(1000);
    WriteFileBytes(dir / "in.txt", input);
    Launch launch{{"in.txt"}, dir.path()};
    variant.apply(launch);
    EXPECT_EQ(RunTrovel(launch).exit_code, 0) << variant.title;
    EXPECT_EQ(ReadFileBytes(dir / "in.000"),
              ReferenceConversion(Direction::kDos2Win, input))
        << variant.title;
  }
}

// What a refused row sets up beside in.txt, how the run starts, and a
// descriptor held through the run.
struct Arrange {
  const ScratchDirectory& dir;
  Launch& launch;
  Descriptor& held;
};

struct RefusedRow {
  std::string title;
  Words words;
  void (*setup)(Arrange& s);  // nullptr: nothing beyond in.txt
  int code;
  Platform platform = kEverywhere;
};

void OldOutput(Arrange& s) { WriteFileBytes(s.dir / "out.txt", "old output"); }
void ConsoleOnTheInput(Arrange& s) {
  s.launch.console_file = Redirection{s.dir / "in.txt", /*append=*/true};
}
// Another run holds the output's lock: the test itself, here.
void OldOutputLocked(Arrange& s) {
  OldOutput(s);
  s.held = Descriptor(open((s.dir / "out.txt").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(flock(s.held.get(), LOCK_EX | LOCK_NB), 0);
}
void OldOutputReadOnlyToNobody(Arrange& s) {
  OldOutput(s);
  ASSERT_EQ(chmod((s.dir / "out.txt").c_str(), 0444), 0);
  s.launch.unprivileged = true;
}

// clang-format off
const RefusedRow kRefusedRows[] = {
    // title, words, set-up, code
    {"MissingInput", {"gone.txt", "out.txt"}, nullptr, 2},
    {"OutputIsTheInput", {"in.txt", "./in.txt"}, nullptr, 3},
    {"OutputInAMissingDirectory", {"in.txt", "no/out.txt"}, nullptr, 3},
    {"OutputLockedByAnotherRun", {"in.txt", "out.txt"}, OldOutputLocked, 3,
     LinuxOnly("flock (Wine opens the output without write sharing)")},
    {"OutputReadOnly", {"in.txt", "out.txt"}, OldOutputReadOnlyToNobody, 3,
     LinuxOnly("POSIX users")},
    {"ConsoleOnTheInput", {"in.txt", "out.txt"}, ConsoleOnTheInput, 3,
     LinuxOnly("the identity of a redirected standard output")},
};
// clang-format on

using StandardInputOnAFileTest = FaultTable<RefusedRow>;

TEST_P(StandardInputOnAFileTest, RefusedRunLeavesItWhole) {
  const std::string kCallers = "the caller's own file, open on descriptor 0\n";
  WriteFileBytes(dir / "stdin.txt", kCallers);
  Launch launch{row.words, dir.path()};
  Descriptor held;
  if (row.setup != nullptr) {
    Arrange arrange{dir, launch, held};
    row.setup(arrange);
    if (HasFatalFailure()) return;
  }
  const Descriptor standard_input(
      open((dir / "stdin.txt").c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_GE(standard_input.get(), 0);
  launch.standard_input = standard_input.get();
  const bool console_captured = !launch.console_file;
  Outcome outcome;
  const RunEvidence run =
      Observe({dir.path(), dir / "in.txt", dir / "out.txt"}, [&] {
        outcome = RunTrovel(launch);
        return EndOf(outcome, console_captured);
      });

  EXPECT_EQ(outcome.exit_code, row.code) << outcome.errors;
  ExpectRunInvariant(run);
  EXPECT_EQ(ReadFileBytes(dir / "stdin.txt"), kCallers);
}

INSTANTIATE_TEST_SUITE_P(StandardInputOnAFile, StandardInputOnAFileTest,
                         RowsOf(kRefusedRows), RowTitle());

}  // namespace
}  // namespace trovel::testing
