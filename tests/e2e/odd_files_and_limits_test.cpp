// Faults of the files themselves and of the system's limits and rights:
// files of other kinds as input and output, a file-size limit, refused
// permissions, closed standard streams (with no /dev/null to fill them,
// too), a console that has gone. Each row is a line: its words, what is
// set up before the run, the exit code, and what the output holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/e2e/fault_table.h"

namespace trovel::testing {
namespace {

// What a row sets up before the run, in its scratch directory, which holds
// in.txt (OriginalInput) already: files, and how the tool is started.
struct Arrange {
  const ScratchDirectory& dir;
  Launch& launch;
};

struct FileFaultRow {
  std::string title;
  Words words;
  void (*setup)(Arrange& s);  // nullptr: nothing beyond in.txt
  int code;
  OutputHolds output;
  Platform platform = kEverywhere;
};

void PrintTo(const FileFaultRow& row, std::ostream* os) { *os << row.title; }

// What rows set up, each beside in.txt.
void MakeDirectory(Arrange& s) {
  ASSERT_EQ(mkdir((s.dir / "d").c_str(), 0777), 0);
}
void LinkToNothing(Arrange& s) {
  ASSERT_EQ(symlink("gone.txt", (s.dir / "link.txt").c_str()), 0);
}
void LinkToItself(Arrange& s) {
  ASSERT_EQ(symlink("loop.txt", (s.dir / "loop.txt").c_str()), 0);
}
void OutputLinkToNothing(Arrange& s) {
  ASSERT_EQ(symlink("made.txt", (s.dir / "out.txt").c_str()), 0);
}
void CloseAllStandardStreams(Arrange& s) {
  s.launch.close_standard_input = true;
  s.launch.console = ConsoleMode::kClosed;
  s.launch.close_standard_error = true;
}
// As in a minimal chroot or container: the streams closed, and no
// /dev/null with which the tool could fill them.
void CloseAllStandardStreamsWithoutDevNull(Arrange& s) {
  CloseAllStandardStreams(s);
  if (const std::string why = WhyNoEmptyDev(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  s.launch.without_dev_null = true;
}
// And room for one descriptor beyond them: the input takes it, so the
// output cannot be opened at all.
void CloseAllStandardStreamsWithoutDevNullAndFourDescriptors(Arrange& s) {
  CloseAllStandardStreamsWithoutDevNull(s);
  s.launch.limits = {{RLIMIT_NOFILE, 4}};
}
void LimitFileSizeTo40000(Arrange& s) {
  s.launch.limits = {{RLIMIT_FSIZE, 40000}};
}
void InputUnreadableToNobody(Arrange& s) {
  ASSERT_EQ(chmod((s.dir / "in.txt").c_str(), 0000), 0);
  s.launch.unprivileged = true;
}
void InputReadOnlyToNobody(Arrange& s) {
  ASSERT_EQ(chmod((s.dir / "in.txt").c_str(), 0444), 0);
  s.launch.unprivileged = true;
}
void DirectoryReadOnlyToNobody(Arrange& s) {
  ASSERT_EQ(mkdir((s.dir / "locked").c_str(), 0555), 0);
  s.launch.unprivileged = true;
}
void OldOutputReadOnlyToNobody(Arrange& s) {
  WriteFileBytes(s.dir / "out.txt", "an old output");
  ASSERT_EQ(chmod((s.dir / "out.txt").c_str(), 0444), 0);
  s.launch.unprivileged = true;
}
void CloseConsole(Arrange& s) { s.launch.console = ConsoleMode::kClosed; }
void BreakConsole(Arrange& s) { s.launch.console = ConsoleMode::kBrokenPipe; }
// Dated 2040-01-01, after the last second of a 32-bit time_t: its status
// fits only the 64-bit one (_TIME_BITS=64 on 32-bit processors).
void DateInputIn2040(Arrange& s) {
  static_assert(sizeof(time_t) == 8, "define _TIME_BITS=64");
  const timespec times[2] = {{2208988800, 0}, {2208988800, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (s.dir / "in.txt").c_str(), times, 0), 0);
}
void DateInputIn2040AndBreakConsole(Arrange& s) {
  DateInputIn2040(s);
  BreakConsole(s);
}

constexpr Platform kPosixUsers = LinuxOnly("POSIX users");
constexpr Platform kAllStreamsClosed =
    LinuxOnly("descriptors 0 and 1 closed, with which Wine does not start");
constexpr Platform kFourDescriptors = NativeOnly(
    "four descriptors, which leave none to Wine, qemu or the leak checker");

// clang-format off
const FileFaultRow kFileFaultRows[] = {
    // Files of other kinds as input and output.
    {"DirectoryAsInput", {"d/.", "out.txt"}, MakeDirectory, 2, kNoOutput},
    {"DirectoryAsOutput", {"in.txt", "d"}, MakeDirectory, 3, kAnyOutput},
    {"DeviceAsInput", {"/dev/./null", "out.txt"}, nullptr, 0, Bytes(0)},
    {"DeviceAsOutput", {"in.txt", "/dev/./null"}, nullptr, 0, kAnyOutput},
    {"FullDeviceAsOutput", {"in.txt", "/dev/full"}, nullptr, 5, kAnyOutput},
    {"DanglingSymlinkAsInput", {"link.txt", "out.txt"}, LinkToNothing, 2, kNoOutput},
    {"SymlinkLoopAsInput", {"loop.txt", "out.txt"}, LinkToItself, 2, kNoOutput},
    // Like the shell's `>`, the output is created where the link points.
    {"DanglingSymlinkAsOutput", {"in.txt", "out.txt"}, OutputLinkToNothing, 0,
     Bytes(kInputSize)},
    // A read that fails where the file begins: /proc/self/mem at offset 0.
    {"ReadErrorAtOnce", {"/proc/self/./mem", "out.txt"}, nullptr, 4, Bytes(0)},
    // All three standard streams closed: the input and the output take
    // descriptors 0 and 1, and the error line must not land in the output.
    {"ReadErrorWithStandardStreamsClosed", {"/proc/self/./mem", "out.txt"},
     CloseAllStandardStreams, 4, Bytes(0), kAllStreamsClosed},
    // And no /dev/null to fill them: the files still stay off descriptors
    // 0 to 2, or the input would take 0, the output 1, and the error line
    // would go into the output, which here may be the input itself.
    {"OutputIsTheInputWithStandardStreamsClosedAndNoDevNull",
     {"in.txt", "./in.txt"}, CloseAllStandardStreamsWithoutDevNull, 3,
     Bytes(kInputSize), kAllStreamsClosed},
    {"ReadErrorWithStandardStreamsClosedAndNoDevNull",
     {"/proc/./self/mem", "out.txt"}, CloseAllStandardStreamsWithoutDevNull, 4,
     Bytes(0), kAllStreamsClosed},
    {"ConvertsWithStandardStreamsClosedAndNoDevNull", {"in.txt", "out.txt"},
     CloseAllStandardStreamsWithoutDevNull, 0, Bytes(kInputSize),
     kAllStreamsClosed},
    // With `ulimit -n 4` as well, a free descriptor 0 to 2 would take the
    // output, which could then not be moved above 2: it must not be
    // created at all.
    {"DescriptorLimitWithStandardStreamsClosedAndNoDevNull",
     {"in.txt", "out.txt"},
     CloseAllStandardStreamsWithoutDevNullAndFourDescriptors, 3, kNoOutput,
     kFourDescriptors},
    // Limits and refusals of the system.
    {"FileSizeLimitInTheMiddleOfABlock", {"in.txt", "out.txt"},
     LimitFileSizeTo40000, 5, Bytes(40000),
     LinuxOnly("ulimit -f (Wine dies of SIGXFSZ)")},
    {"UnreadableInput", {"in.txt", "out.txt"}, InputUnreadableToNobody, 2,
     kNoOutput, kPosixUsers},
    {"ReadOnlyInputConverts", {"in.txt", "out.txt"}, InputReadOnlyToNobody, 0,
     Bytes(kInputSize), kPosixUsers},
    {"OutputInReadOnlyDirectory", {"in.txt", "locked/out.txt"},
     DirectoryReadOnlyToNobody, 3, kNoOutput, kPosixUsers},
    {"ReadOnlyOutputFile", {"in.txt", "out.txt"}, OldOutputReadOnlyToNobody, 3,
     kAnyOutput, kPosixUsers},
    // An input dated 2040, with the console a regular file (whose check
    // asks for the input's status by name) and a pipe (where only the
    // open input's status is asked for).
    {"InputDated2040", {"in.txt", "out.txt"}, DateInputIn2040, 0,
     Bytes(kInputSize)},
    {"InputDated2040ConsoleAPipe", {"in.txt", "out.txt"},
     DateInputIn2040AndBreakConsole, 0, Bytes(kInputSize)},
    // The console: closed, or a pipe whose reader has gone.
    {"ClosedConsole", {"in.txt", "out.txt"}, CloseConsole, 0, Bytes(kInputSize)},
    {"BrokenConsole", {"in.txt", "out.txt"}, BreakConsole, 0, Bytes(kInputSize)},
    {"BrokenConsoleAndFullDevice", {"in.txt", "/dev/full"}, BreakConsole, 5,
     kAnyOutput},
};
// clang-format on

// A name of the run as a path: the scratch directory's files by their
// relative names, /dev and /proc as they are.
std::string PathOf(const ScratchDirectory& dir, const std::string& name) {
  return name.front() == '/' ? name : dir / name;
}

class FileFaultTest : public ::testing::TestWithParam<FileFaultRow> {};

TEST_P(FileFaultTest, EndsWithItsCodeAndLeavesWhatTheCodePromises) {
  const FileFaultRow& row = GetParam();
  if (const std::string why = WhyNotHere(row.platform); !why.empty()) {
    GTEST_SKIP() << why;
  }
  ScratchDirectory dir;
  WriteFileBytes(dir / "in.txt", OriginalInput());
  Launch launch{row.words, dir.path()};
  if (row.setup != nullptr) {
    Arrange arrange{dir, launch};
    row.setup(arrange);
    // A setup may also skip the row, saying what this machine lacks.
    if (HasFatalFailure() || IsSkipped()) return;
  }
  // Only the scratch directory's files are read back: not /dev, /proc.
  const std::string& input = row.words[0];
  const Watched watched{dir.path(), input.front() == '/' ? "" : dir / input,
                        PathOf(dir, row.words[1])};
  Outcome outcome;
  const RunEvidence run = Observe(watched, [&] {
    outcome = RunTrovel(launch);
    return EndOf(outcome, launch.console == ConsoleMode::kCaptured);
  });
  ExpectRowResult(outcome, run, row.code, row.output);
}

INSTANTIATE_TEST_SUITE_P(OddFilesAndLimits, FileFaultTest,
                         ::testing::ValuesIn(kFileFaultRows),
                         [](const auto& test) { return test.param.title; });

}  // namespace
}  // namespace trovel::testing
