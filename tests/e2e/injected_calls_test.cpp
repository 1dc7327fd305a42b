// System calls on one file made to fail by strace, as a failing disk, a
// full disk or a signal would: each row names the file (by its path, as
// strace's -P does), the calls, the fault, which of those calls it hits,
// the exit code and what the output holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <vector>

#include "tests/e2e/fault_table.h"
#include "tests/e2e/path_numbering_mount.h"

namespace trovel::testing {
namespace {

// Which of the row's calls on its files the fault hits: by number, or by
// its place among the calls of a traced dry run of the same command, so
// that a row keeps its call when the tool makes more or fewer of them.
struct Hits {
  enum Place { kNumbered, kFirstAfter, kFirstBefore, kLast } place;
  const char* when = "";  // kNumbered: strace's when=: "1", "1+2"; empty: all
  const char* mark = "";  // kFirstAfter, kFirstBefore: the first call so named
  const char* on = "";    // and the file it names, when not one of the row's
};
constexpr Hits Call(const char* when) { return {Hits::kNumbered, when}; }
constexpr Hits kEveryCall{Hits::kNumbered};
constexpr Hits FirstAfter(const char* mark, const char* on = "") {
  return {Hits::kFirstAfter, "", mark, on};
}
constexpr Hits FirstBefore(const char* mark) {
  return {Hits::kFirstBefore, "", mark};
}
constexpr Hits kLastCall{Hits::kLast};

// Standard output of a row: a file the test reads, which shows the screen
// of the exit code, or nothing at all where the run is refused before its
// banner because the console may be one of its files; a pipe, as a
// terminal; the input itself, appended to (`>> in.txt`), which must stay
// as it was; or so.txt beside it, appended to, whose calls a row can hit.
enum class Console {
  kScreen,
  kNothingShown,
  kPipe,
  kAppendedToTheInput,
  kAppendedToSoTxt
};

struct InjectedCallRow {
  std::string title;
  Words paths;  // the files whose calls are hit; made beforehand if missing
  // strace's syscall set, such as read, %fstat or /^ftruncate: each name
  // a call has on some processor (%fstat takes in statx, /^ftruncate
  // ftruncate64). Every status that is compared is statx on every
  // processor; the size of the input is fstat's (%fstat).
  std::string calls;
  std::string fault;  // error=EIO, retval=0
  Hits hits;
  int code;
  OutputHolds output;
  Platform platform = kEverywhere;
  Console console = Console::kScreen;
  // Run on the scratch directory seen through this mount, where out.txt is
  // a hard link of in.txt (made beforehand).
  Mount mount = Mount::kNone;
};

constexpr Platform kStatusQueries =
    LinuxOnly("fstat (Wine's server answers the size)");
constexpr Platform kOutputLock =
    LinuxOnly("flock (Wine opens the output without write sharing)");
constexpr Console kPipe = Console::kPipe;
constexpr Console kNothingShown = Console::kNothingShown;
constexpr Console kOnTheInput = Console::kAppendedToTheInput;

// The strace rows whose calls Wine makes as the tool does (read, write) run
// there as well, and reach the Windows side's error paths.
// clang-format off
const InjectedCallRow kInjectedCallRows[] = {
    // title, files, calls, fault, which call, code, what the output holds
    {"ReadFailsAtOnce", {"in.txt"}, "read", "error=EIO", Call("1"), 4, Bytes(0)},
    {"ReadFailsAfterOneBlock", {"in.txt"}, "read", "error=EIO", Call("2"), 4,
     Bytes(kBlock)},
    {"SizeQueryFailsAfterOneBlock", {"in.txt"}, "%fstat", "error=EIO",
     FirstAfter("read"), 4, Bytes(kBlock), kStatusQueries},
    {"WriteFailsAtOnce", {"out.txt"}, "write", "error=EIO", Call("1"), 5, Bytes(0)},
    {"DiskFullAfterOneBlock", {"out.txt"}, "write", "error=ENOSPC", Call("2"), 5,
     Bytes(kBlock)},
    {"WriteStoresNothing", {"out.txt"}, "write", "retval=0", Call("3"), 5,
     Bytes(2 * kBlock),
     LinuxOnly("a write that stores nothing (Wine writes again)")},
    {"OutputCannotBeEmptied", {"out.txt"}, "/^ftruncate", "error=EIO",
     kEveryCall, 3, kAnyOutput,
     LinuxOnly("ftruncate (Wine's server empties the file)")},
    {"OutputCloseFails", {"out.txt"}, "close", "error=EIO", kLastCall, 5,
     Bytes(kInputSize), LinuxOnly("close (Wine's server closes the file)")},
    // The lock against a second run on the output: interrupted, it is
    // taken again; held by another run (EWOULDBLOCK, which is EAGAIN), the
    // run is refused and the output left as it was; any other failure goes
    // on without it.
    {"OutputLockInterruptedOnce", {"out.txt"}, "flock", "error=EINTR", Call("1"),
     0, Bytes(kInputSize), kOutputLock},
    {"OutputLockedByAnotherRun", {"out.txt"}, "flock", "error=EAGAIN",
     kEveryCall, 3, kAnyOutput, kOutputLock},
    {"NoLocksLeftForTheOutput", {"out.txt"}, "flock", "error=ENOLCK",
     kEveryCall, 0, Bytes(kInputSize), kOutputLock},
    {"OutputFileSystemCannotLock", {"out.txt"}, "flock", "error=EOPNOTSUPP",
     kEveryCall, 0, Bytes(kInputSize), kOutputLock},
    {"EveryOpenInterruptedOnce", {"in.txt", "out.txt"}, "openat", "error=EINTR",
     Call("1+2"), 0, Bytes(kInputSize)},
    {"EveryReadAndWriteInterruptedOnce", {"in.txt", "out.txt"}, "read,write",
     "error=EINTR", Call("1+2"), 0, Bytes(kInputSize)},
    // The input's status, where out.txt does not exist beforehand, with the
    // console a file and a pipe. Asked by name before the open, it compares
    // the input with a console that is a file; when it fails for a reason
    // that the open would not meet, the input may be the console, and the
    // run is refused before its banner.
    {"InputStatusByNameFails", {"in.txt"}, "statx", "error=EIO",
     FirstBefore("openat"), 3, kNoOutput, kStatusQueries, kNothingShown},
    // The console appended to the input, which must not gain a byte when a
    // query fails: the console's own status at start (the first query on
    // in.txt), or the input's by name (the second).
    {"ConsoleStatusFailsConsoleOnTheInput", {"in.txt"}, "statx", "error=EIO",
     Call("1"), 3, kNoOutput, kStatusQueries, kOnTheInput},
    {"InputStatusByNameFailsConsoleOnTheInput", {"in.txt"}, "statx",
     "error=EIO", Call("2"), 3, kNoOutput, kStatusQueries, kOnTheInput},
    // statx refused as not implemented (a kernel before 4.11): the plain
    // status stands in for the run's files, an old output's too, and for
    // the console's own, which is then known to be no file of the run.
    {"StatxNotImplementedForTheFiles", {"in.txt", "out.txt"}, "statx",
     "error=ENOSYS", kEveryCall, 0, Bytes(kInputSize), kStatusQueries},
    {"StatxNotImplementedForTheConsole", {"so.txt"}, "statx", "error=ENOSYS",
     kEveryCall, 0, Bytes(kInputSize), kStatusQueries,
     Console::kAppendedToSoTxt},
    // The console's status asked again once the banner is in it: one that
    // fails may be any file of the run, and the run is refused before the
    // output is created.
    {"ConsoleStatusFailsAfterTheBanner", {"so.txt"}, "statx", "error=EIO",
     Call("2"), 3, kNoOutput, kStatusQueries, Console::kAppendedToSoTxt},
    // A console whose status failed at start stays unknown after the
    // banner, when the input's name did not resolve at the check by name:
    // the open input may be it.
    {"ConsoleUnknownAtStartInputNameLost", {"so.txt", "in.txt"}, "statx",
     "error=ENOENT", Call("1..2"), 3, kNoOutput, kStatusQueries,
     Console::kAppendedToSoTxt},
    {"StatxNotImplementedConsoleOnTheInput", {"in.txt"}, "statx",
     "error=ENOSYS", kEveryCall, 3, kNoOutput, kStatusQueries, kOnTheInput},
    // With the console a file, the input is opened for its status a moment
    // before the banner, and closed; its status then may be the console's.
    // The run's own open comes after that close.
    {"InputStatusFailsWhenOpenedBeforeTheBanner", {"in.txt"}, "statx",
     "error=EIO", FirstAfter("openat"), 3, kNoOutput, kStatusQueries,
     kNothingShown},
    {"InputStatusFailsAtItsOpen", {"in.txt"}, "statx", "error=EIO",
     FirstAfter("close"), 2, kNoOutput, kStatusQueries},
    {"InputStatusFailsAtItsOpenConsoleAPipe", {"in.txt"}, "statx", "error=EIO",
     FirstAfter("openat"), 2, kNoOutput, kStatusQueries, kPipe},
    // Every query that can refuse the run comes before the output is
    // created: one that fails once it exists is a read error, never an
    // exit 3 that leaves an empty output.
    {"InputStatusFailsOnceTheOutputIsOpen", {"in.txt"}, "%fstat", "error=EIO",
     FirstAfter("openat", "out.txt"), 4, Bytes(kBlock), kStatusQueries},
    {"InputStatusFailsOnceTheOutputIsOpenConsoleAPipe", {"in.txt"}, "%fstat",
     "error=EIO", FirstAfter("openat", "out.txt"), 4, Bytes(kBlock),
     kStatusQueries, kPipe},
    // The last query, after the last bytes were read and written.
    {"InputStatusFailsAtTheEnd", {"in.txt"}, "%fstat", "error=EIO", kLastCall,
     4, Bytes(kInputSize), kStatusQueries},
    {"InputStatusFailsAtTheEndConsoleAPipe", {"in.txt"}, "%fstat", "error=EIO",
     kLastCall, 4, Bytes(kInputSize), kStatusQueries, kPipe},
    // On a mount that numbers files by path, the output a hard link of the
    // input: the two agree in every attribute, and the file system is
    // asked. A query that fails is taken for FUSE, and the run refused.
    {"FileSystemQueryFailsOnAPathNumberingMount", {"in.txt"}, "%fstatfs",
     "error=EIO", kEveryCall, 3, kAnyOutput, LinuxOnly("FUSE mounts"),
     Console::kScreen, Mount::kPathNumbered},
    {"FileSystemQueryInterruptedOnAPathNumberingMount", {"in.txt"}, "%fstatfs",
     "error=EINTR", Call("1"), 3, kAnyOutput, LinuxOnly("FUSE mounts"),
     Console::kScreen, Mount::kPathNumbered},
};
// clang-format on

// Every file a row names, beside in.txt: strace's -P needs it to exist
// beforehand. On a mount, out.txt is a hard link of in.txt.
void MakeNamedFiles(const ScratchDirectory& dir, const InjectedCallRow& row) {
  if (row.mount != Mount::kNone) {
    ASSERT_EQ(link((dir / "in.txt").c_str(), (dir / "out.txt").c_str()), 0);
  }
  for (const std::string& path : row.paths) {
    if (!FileExists(dir / path)) WriteFileBytes(dir / path, "old output");
  }
}

// The tool started under strace, traced or injected, on the row's files
// alone (and on `more`).
Launch TracedLaunch(const std::string& where, const InjectedCallRow& row,
                    const std::string& trace, const Words& filters,
                    const Words& more = {}) {
  Launch launch{{"in.txt", "out.txt"}, where};
  if (row.console == Console::kPipe) {
    launch.console = ConsoleMode::kBrokenPipe;
  }
  if (row.console == Console::kAppendedToTheInput) {
    launch.console_file = Redirection{where + "/in.txt", /*append=*/true};
  }
  if (row.console == Console::kAppendedToSoTxt) {
    launch.console_file = Redirection{where + "/so.txt", /*append=*/true};
  }
  launch.wrapper = TracedBy(trace);
  for (const std::string& path : row.paths) {
    launch.wrapper.insert(launch.wrapper.end(), {"-P", path});
  }
  for (const std::string& path : more) {
    launch.wrapper.insert(launch.wrapper.end(), {"-P", path});
  }
  launch.wrapper.insert(launch.wrapper.end(), filters.begin(), filters.end());
  return launch;
}

// The call a row hits, as strace's inject= names it: a call of the row's
// set and its when=.
struct HitCall {
  std::string calls;
  std::string when;
};

// For a row that hits a call by its place: the same command, run to its
// end in a directory of its own and traced on the same files, tells which
// call of the row's set is at that place, and its number among the calls
// of its name (strace counts each system call apart).
HitCall FindHitCall(const InjectedCallRow& row) {
  const Hits& hits = row.hits;
  if (hits.place == Hits::kNumbered) return {row.calls, hits.when};
  ScratchDirectory dry;
  WriteOriginalInput(dry);
  MakeNamedFiles(dry, row);
  // A mark on another file is traced too, and its calls told apart by the
  // name they give or the descriptor its open returned.
  const bool other_file = *hits.on != '\0';
  const std::string on = std::string("\"") + hits.on + "\"";
  Words more;
  if (other_file) more.push_back(hits.on);
  std::string traced = row.calls;
  if (*hits.mark != '\0') traced += std::string(",") + hits.mark;
  const Outcome outcome = RunTrovel(TracedLaunch(
      dry.path(), row, dry / "trace", {"-e", "trace=" + traced}, more));
  EXPECT_EQ(outcome.exit_code, 0) << "the dry run failed: " << outcome.errors;
  bool marked = false;
  std::vector<std::string> others;  // the other file's descriptors
  std::map<std::string, int> made;  // of each call of the row's set
  HitCall found;
  for (const TracedCall& call : ParseTrace(ReadFileBytes(dry / "trace"))) {
    const bool of_other =
        other_file && (call.arguments.find(on) != std::string::npos ||
                       std::find(others.begin(), others.end(),
                                 call.first_argument) != others.end());
    if (of_other && call.name.rfind("open", 0) == 0 &&
        call.result.rfind('-', 0) != 0) {
      others.push_back(call.result);
    }
    if (call.name == hits.mark) {
      if (of_other == other_file && !marked) {
        if (hits.place == Hits::kFirstBefore) break;
        marked = true;
      }
      continue;
    }
    if (of_other) continue;
    const int number = ++made[call.name];
    if (hits.place == Hits::kLast ||
        (hits.place == Hits::kFirstAfter && marked) ||
        (hits.place == Hits::kFirstBefore && !marked)) {
      found = {call.name, std::to_string(number)};
      if (hits.place != Hits::kLast) return found;
    }
  }
  if (found.when.empty()) {
    ADD_FAILURE() << "no call of " << row.calls << " at the row's place";
  }
  return found;
}

using InjectedCallTest = FaultTable<InjectedCallRow>;

TEST_P(InjectedCallTest, EndsWithItsCodeAndLeavesWhatTheCodePromises) {
  if (!StraceCanInject()) {
    GTEST_SKIP() << "strace with fault injection is missing";
  }
  const HitCall hit = FindHitCall(row);
  if (HasFailure()) return;
  MakeNamedFiles(dir, row);
  const RunPlace place(dir, row.mount);
  if (!place.why_not().empty()) GTEST_SKIP() << place.why_not();
  const std::string inject =
      "inject=" + hit.calls + ":" + row.fault +
      (hit.when.empty() ? std::string() : ":when=" + hit.when);
  const Launch launch =
      TracedLaunch(place.path(), row, "/dev/null",
                   {"-e", "trace=" + row.calls, "-e", inject});
  Outcome outcome;
  const RunEvidence run =
      Observe({dir.path(), dir / "in.txt", dir / "out.txt"}, [&] {
        outcome = RunTrovel(launch);
        return EndOf(outcome, row.console == Console::kScreen);
      });
  // strace writes notes of its own on standard error.
  ExpectRowResult(outcome, run, row.code, row.output,
                  /*errors_are_the_tools=*/false);
  if (row.console == Console::kNothingShown) {
    EXPECT_EQ(outcome.console, "");
  }
}

INSTANTIATE_TEST_SUITE_P(InjectedCalls, InjectedCallTest,
                         RowsOf(kInjectedCallRows), RowTitle());

// The status queries of a run, counted in its trace from the first look at
// its standard streams on (the loader's before it are not the tool's).
// Where standard output holds no content (a pipe, a terminal) a run asks
// nothing of it after that first look, and nothing by name; where it is a
// regular file, the run's names are asked before the banner and standard
// output once more after it. There a server with a cache of its own
// (sshfs) may give a file's status fresh only as the file is opened: the
// standard streams that are regular files are opened again through /proc
// at that first look, and a name that shows a regular file is opened
// before the banner, each for reading a moment (and closed), for the
// status of the open file. The rest: standard error's first look, the
// input's status at its open, an old output's at its own, and the input's
// size after its first block and at its end. Every query that is compared
// is statx, on every processor; on a local file system it costs no more
// than the fstat it replaces.
enum class StandardOutput { kAPipe, kATerminal, kARegularFile };

struct StatusCountRow {
  std::string title;
  StandardOutput console;
  bool old_output;
  int of_standard_output;  // statx of descriptor 1
  int by_name;             // statx of a name
  // Opens for reading a status alone (O_NONBLOCK), each closed: of the
  // standard streams (through /proc), and of the run's names.
  int streams_opened_again;
  int names_opened;
  int in_all;  // status queries of any name, on any file
};

// clang-format off
const StatusCountRow kStatusCountRows[] = {
    // title, standard output, old output; statx of it, by name; streams
    // and names opened for a status; in all
    {"ConsoleAPipe", StandardOutput::kAPipe, false, 1, 0, 0, 0, 5},
    {"ConsoleAPipeOldOutput", StandardOutput::kAPipe, true, 1, 0, 0, 0, 6},
    {"ConsoleATerminal", StandardOutput::kATerminal, false, 1, 0, 0, 0, 5},
    {"ConsoleARegularFile", StandardOutput::kARegularFile, false, 2, 2, 2, 1,
     11},
    {"ConsoleARegularFileOldOutput", StandardOutput::kARegularFile, true, 2, 2,
     2, 2, 13},
};
// clang-format on

// A terminal for standard output: the far end of a new pseudo-terminal,
// whose near end is held (and read by no one) until the row ends.
class Terminal {
 public:
  Terminal() : near_(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (near_ >= 0 && grantpt(near_) == 0 && unlockpt(near_) == 0) {
      const char* const name = ptsname(near_);
      if (name != nullptr) far_ = name;
    }
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  ~Terminal() {
    if (near_ >= 0) close(near_);
  }
  // The terminal's path; empty when none could be made.
  const std::string& far_end() const { return far_; }

 private:
  int near_;
  std::string far_;
};

bool IsStatusQuery(const std::string& name) {
  static const Words kNames = {"stat",       "lstat",     "fstat",
                               "stat64",     "lstat64",   "fstat64",
                               "newfstatat", "fstatat64", "statx"};
  return std::find(kNames.begin(), kNames.end(), name) != kNames.end();
}

class StatusCountTest : public FaultTable<StatusCountRow> {
 protected:
  StatusCountTest()
      : FaultTable(NativeOnly("the tool's own calls, to which an emulator or "
                              "the sanitizers' run-time add theirs")) {}
};

TEST_P(StatusCountTest, AsksNoMoreThanItsRulesNeed) {
  if (!StraceCanInject()) GTEST_SKIP() << "strace is missing";
  if (row.old_output) WriteFileBytes(dir / "out.txt", "an old output");
  Launch launch{{"in.txt", "out.txt"}, dir.path()};
  const Terminal terminal;
  switch (row.console) {
    case StandardOutput::kAPipe:
      launch.console = ConsoleMode::kBrokenPipe;
      break;
    case StandardOutput::kATerminal:
      ASSERT_FALSE(terminal.far_end().empty()) << "no pseudo-terminal";
      launch.console_file = Redirection{terminal.far_end(), true};
      break;
    case StandardOutput::kARegularFile:
      break;  // the harness's file
  }
  launch.wrapper = TracedBy(dir / "trace");
  launch.wrapper.insert(launch.wrapper.end(),
                        {"-e", "trace=%%stat,/^fcntl,/^open,close"});
  const Outcome outcome = RunTrovel(launch);
  ASSERT_EQ(outcome.exit_code, 0) << outcome.errors;

  int of_standard_output = 0;
  int by_name = 0;
  int in_all = 0;
  int streams_opened_again = 0;
  int names_opened = 0;
  int closed = 0;
  Words open_for_status;  // their descriptors, until closed
  bool streams_looked_at = false;
  for (const TracedCall& call : ParseTrace(ReadFileBytes(dir / "trace"))) {
    // fcntl, or fcntl64 on 32-bit processors.
    streams_looked_at = streams_looked_at || call.name.rfind("fcntl", 0) == 0;
    if (!streams_looked_at) continue;
    if (call.name.rfind("open", 0) == 0 &&
        call.arguments.find("O_NONBLOCK") != std::string::npos) {
      const bool stream =
          call.arguments.find("\"/proc/self/fd/") != std::string::npos;
      ++(stream ? streams_opened_again : names_opened);
      open_for_status.push_back(call.result);
    }
    const auto open = std::find(open_for_status.begin(), open_for_status.end(),
                                call.first_argument);
    if (call.name == "close" && open != open_for_status.end()) {
      open_for_status.erase(open);
      ++closed;
    }
    if (!IsStatusQuery(call.name)) continue;
    ++in_all;
    if (call.name != "statx") continue;
    if (call.first_argument == "1") ++of_standard_output;
    if (call.first_argument == "AT_FDCWD") ++by_name;
  }
  EXPECT_EQ(of_standard_output, row.of_standard_output);
  EXPECT_EQ(by_name, row.by_name);
  EXPECT_EQ(streams_opened_again, row.streams_opened_again);
  EXPECT_EQ(names_opened, row.names_opened);
  EXPECT_EQ(closed, streams_opened_again + names_opened)
      << "a descriptor left open";
  EXPECT_EQ(in_all, row.in_all);
}

INSTANTIATE_TEST_SUITE_P(StatusCalls, StatusCountTest, RowsOf(kStatusCountRows),
                         RowTitle());

}  // namespace
}  // namespace trovel::testing
