// Faults of the files themselves and of the system's limits and rights:
// files of other kinds as input and output, an output removed while it is
// written, a file-size limit, refused permissions, closed standard streams
// (with no /dev/null to fill them, too), a console that has gone. Each row
// is a line: its words, what is set up before the run, the exit code, and
// what the output holds. Another table: the kernel's guards for sticky
// directories, with another user's file or FIFO at the output's name.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <optional>

#include "tests/e2e/fault_table.h"

namespace trovel::testing {
namespace {

// What a row sets up before the run, in its scratch directory, which holds
// in.txt (OriginalInput) already: files, how the tool is started, and what
// is done while it runs (launch.during).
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
// The input a FIFO, fed one block; once that is converted, the output and
// its directory are removed, and the rest of the input follows. The run
// writes on into the file it holds open, which no name reaches any more.
void RemoveOutputAndItsDirectoryAfterTheFirstBlock(Arrange& s) {
  const std::string directory = s.dir / "gone";
  const std::string output = directory + "/out.txt";
  ASSERT_EQ(mkdir(directory.c_str(), 0777), 0);
  const auto input = std::make_shared<Fifo>(s.dir / "pipe.in");
  ASSERT_TRUE(input->OpenAhead());
  s.launch.during = [input, directory, output](RunningTrovel& /*running*/,
                                               RunEnd& end) {
    EXPECT_TRUE(input->FeedUntilConverted(PatternBytes(kBlock, 1), output));
    EXPECT_EQ(unlink(output.c_str()), 0);
    EXPECT_EQ(rmdir(directory.c_str()), 0);
    end.output_changed = true;
    end.output_left = std::nullopt;
    input->Feed(PatternBytes(kBlock + 100, 2));
    input->Close();
    end.source = input->fed();
  };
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
    // Whoever removes the output while the run goes on has it no more; the
    // run ends as it would have, and makes nothing anew.
    {"FifoInputOutputAndItsDirectoryRemovedAfterTheFirstBlock",
     {"pipe.in", "gone/out.txt"}, RemoveOutputAndItsDirectoryAfterTheFirstBlock,
     0, kNoOutput},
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

using FileFaultTest = FaultTable<FileFaultRow>;

TEST_P(FileFaultTest, EndsWithItsCodeAndLeavesWhatTheCodePromises) {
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
  const RunEvidence run = ObserveRun(watched, launch, &outcome);
  ExpectRowResult(outcome, run, row.code, row.output);
}

INSTANTIATE_TEST_SUITE_P(OddFilesAndLimits, FileFaultTest,
                         RowsOf(kFileFaultRows), RowTitle());

// The kernel's guards for world- or group-writable sticky directories (as
// /tmp is): with fs.protected_regular or fs.protected_fifos set, an open
// with O_CREAT of another user's file or FIFO there is refused, as the
// shell's `>` is. A run as root must be refused the same way (exit 3),
// their file left as it was and their reader given nothing. The setting is
// the machine's: these rows run one at a time (RUN_SERIAL), and each puts
// the old value back whatever happens.
struct StickyRow {
  std::string title;
  const char* setting;  // fs.protected_regular or fs.protected_fifos
  int level;
  mode_t directory_mode;  // 01777, or 01770 with the other user's group
  bool fifo;              // the other user's file is a FIFO
  int code;
};

constexpr const char* kRegular = "protected_regular";
constexpr const char* kFifos = "protected_fifos";
constexpr uid_t kOtherUser = 65534;   // nobody
constexpr gid_t kOtherGroup = 65534;  // nogroup, which holds nobody

// clang-format off
const StickyRow kStickyRows[] = {
    // title, setting, level, directory, FIFO, code
    {"OtherUsersFileLevel1", kRegular, 1, 01777, false, 3},
    {"OtherUsersFileLevel2", kRegular, 2, 01777, false, 3},
    {"OtherUsersFileInGroupDirectoryLevel2", kRegular, 2, 01770, false, 3},
    {"OtherUsersFifoLevel1", kFifos, 1, 01777, true, 3},
    {"OtherUsersFifoLevel2", kFifos, 2, 01777, true, 3},
    {"OtherUsersFifoInGroupDirectoryLevel2", kFifos, 2, 01770, true, 3},
    // The control: with the guard off, the shell writes their file, and
    // so does the run.
    {"OtherUsersFileGuardOff", kRegular, 0, 01777, false, 0},
};
// clang-format on

// A kernel setting under /proc/sys/fs, set for one row and put back when
// the row ends, however it ends.
class KernelSetting {
 public:
  explicit KernelSetting(const char* name)
      : path_(std::string("/proc/sys/fs/") + name) {
    std::ifstream in(path_);
    std::string old;
    if (in >> old) old_ = old;
  }
  KernelSetting(const KernelSetting&) = delete;
  KernelSetting& operator=(const KernelSetting&) = delete;
  ~KernelSetting() {
    if (old_ && changed_) Write(*old_);
  }
  // Whether the setting now has `value`.
  bool Set(int value) {
    if (!old_) return false;
    changed_ = Write(std::to_string(value));
    return changed_;
  }

 private:
  bool Write(const std::string& value) const {
    std::ofstream out(path_);
    out << value << "\n";
    out.close();
    return !out.fail();
  }

  std::string path_;
  std::optional<std::string> old_;
  bool changed_ = false;
};

// Makes `path` as the other user would, with umask 0: a file holding
// `bytes`, or a FIFO.
bool MakeAsOtherUser(const std::string& path, bool fifo,
                     const std::string& bytes) {
  const pid_t child = fork();
  if (child == 0) {
    umask(0);
    if (setgroups(0, nullptr) != 0 || setgid(kOtherGroup) != 0 ||
        setuid(kOtherUser) != 0) {
      _exit(1);
    }
    if (fifo) _exit(mkfifo(path.c_str(), 0666) == 0 ? 0 : 1);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    const bool written = fd >= 0 && write(fd, bytes.data(), bytes.size()) ==
                                        static_cast<ssize_t>(bytes.size());
    _exit(written && close(fd) == 0 ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child &&
         WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether root's `>` on `path` is refused, as the shell does it. A FIFO
// has its reader open first, so that the shell cannot wait for one.
bool ShellRefuses(const std::string& path) {
  const std::string command = "exec 2>/dev/null; : > '" + path + "'";
  const pid_t child = fork();
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  constexpr int kNoShell = 127;
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child &&
         WIFEXITED(status) && WEXITSTATUS(status) != 0 &&
         WEXITSTATUS(status) != kNoShell;
}

class StickyDirectoryTest : public FaultTable<StickyRow> {
 protected:
  StickyDirectoryTest() : FaultTable(LinuxOnly("POSIX users and sysctl")) {}
};

TEST_P(StickyDirectoryTest, OtherUsersFileIsRefusedAsTheShellsIs) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to act as another user";
  KernelSetting setting(row.setting);
  if (!setting.Set(row.level)) {
    GTEST_SKIP() << "fs." << row.setting << " cannot be set here";
  }
  const std::string sticky = dir / "s";
  ASSERT_EQ(mkdir(sticky.c_str(), 0700), 0);
  ASSERT_EQ(chown(sticky.c_str(), 0, kOtherGroup), 0);
  ASSERT_EQ(chmod(sticky.c_str(), row.directory_mode), 0);
  const std::string input = sticky + "/a.txt";
  const std::string theirs = sticky + "/a.000";
  WriteFileBytes(input, "root secret \x80\r\n");
  ASSERT_EQ(chmod(input.c_str(), 0600), 0);
  const std::string their_bytes = "the other user's own text\n";
  ASSERT_TRUE(MakeAsOtherUser(theirs, row.fifo, their_bytes));
  // Their reader, there before the run: it must get nothing.
  const int reader =
      row.fifo ? open(theirs.c_str(), O_RDONLY | O_NONBLOCK) : -1;
  if (row.fifo) {
    ASSERT_GE(reader, 0);
  }
  const bool guarded = ShellRefuses(theirs);
  if (!row.fifo && !guarded) WriteFileBytes(theirs, their_bytes);
  if (guarded != (row.code != 0)) {
    if (reader >= 0) close(reader);
    GTEST_SKIP() << "the shell's `>` is " << (guarded ? "" : "not ")
                 << "refused with fs." << row.setting << "=" << row.level
                 << ": the kernel does not apply the guard as the row needs";
  }

  Outcome outcome;
  const RunEvidence run = ObserveRun({sticky, input, theirs},
                                     {{"a.txt", "a.000"}, sticky}, &outcome);
  // Exit 0 (the control): their file is the exact conversion; exit 3: it
  // is as it was (the run invariant).
  ExpectRowResult(outcome, run, row.code, kAnyOutput);
  if (reader >= 0) {
    char byte = 0;
    EXPECT_LE(read(reader, &byte, 1), 0) << "their reader got the text";
    close(reader);
  }
}

INSTANTIATE_TEST_SUITE_P(StickyDirectories, StickyDirectoryTest,
                         RowsOf(kStickyRows), RowTitle());

}  // namespace
}  // namespace trovel::testing
