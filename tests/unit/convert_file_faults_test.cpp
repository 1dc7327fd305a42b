// A whole run under faults that no real file shows on demand: every system
// call of the platform layer is replaced with one that fails, is
// interrupted, stores less or reports another size. The fake calls know
// which descriptor and which name is the input and which the output (by
// the name each was opened or asked for with), so a fault is named by role
// and moment: "the size query of the input fails after the first block",
// never "the third fstat". A run ends the process, so each row is a death
// test that starts the tool in its child as main() does, with standard
// output in a file; the files it leaves are then checked against the run
// invariant. The fakes watch how a run ends as well: every write, truncate
// and lock names the output's open descriptor, and a refused run writes
// and empties nothing at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "platform/posix/system_calls.h"
#include "tests/support/bytes.h"
#include "tests/support/files.h"
#include "tests/support/in_place_files.h"
#include "tests/support/in_process.h"
#include "tests/support/observe.h"
#include "tests/support/output_holds.h"
#include "tests/support/screens.h"
#include "transcode/convert_file.h"

namespace trovel {
namespace {

using platform::posix::ActiveSystemCalls;
using platform::posix::RealSystemCalls;
using platform::posix::SystemCalls;
using testing::Bytes;
using testing::Ends;
using testing::kAnyOutput;
using testing::kNoOutput;
using testing::OutputHolds;

constexpr char kInputName[] = "in.txt";
constexpr char kOutputName[] = "out.txt";

// Whose call it is: the input's, the output's, or neither (the buffer);
// in an in-place run also the copy beside the input and their directory.
enum class Role { kInput, kOutput, kNeither, kAny, kCopy, kDirectory };
// The calls of the system-call table that can fail. kStatus asks an open
// file, kStatusByName a name, as plain stat(2) does (the size of the input,
// and where statx is refused); kFreshStatus and kFreshStatusByName ask them
// of the file system itself (statx, for every status that is compared);
// kMoveAbove moves a descriptor above 2; kLock locks the output;
// kFileSystem asks which file system an open file is on. Before the
// banner, a name whose status showed a regular file is opened for reading
// a moment (kOpenForStatus, the one open with O_NONBLOCK), and that open
// file's status (kFreshStatusOnOpening) takes the place of the name's.
enum class Call {
  kOpen,
  kRead,
  kWrite,
  kStatus,
  kStatusByName,
  kTruncate,
  kClose,
  kMoveAbove,
  kAllocate,
  kLock,
  kFileSystem,
  kFreshStatus,
  kFreshStatusByName,
  kOwner,
  kMode,
  kTimes,
  kFlush,
  kRename,
  kRemove,
  kListAttributes,
  kReadAttribute,
  kSetAttribute,
  kRemoveAttribute,
  kSeek,
  kOpenForStatus,
  kFreshStatusOnOpening
};

// When a fault strikes, counted on the calls of its own role and kind, or
// on the blocks of the input read so far.
struct Moment {
  enum Kind {
    kAlways,
    kOnCall,
    kFromCall,
    kOddCalls,
    kBeforeBlocks,
    kAfterBlocks
  };
  Kind kind;
  int number = 0;
};
constexpr Moment kAlways{Moment::kAlways};
constexpr Moment OnCall(int n) { return {Moment::kOnCall, n}; }
constexpr Moment FromCall(int n) { return {Moment::kFromCall, n}; }
constexpr Moment kFirstOfEachTwo{Moment::kOddCalls};  // calls 1, 3, 5...
constexpr Moment UntilBlocks(int n) { return {Moment::kBeforeBlocks, n}; }
constexpr Moment AfterBlocks(int n) { return {Moment::kAfterBlocks, n}; }

// What the struck call does instead.
struct Effect {
  enum Kind {
    kFail,            // nothing done; -1 (nullptr) with `value` as errno
    kFailAfterDoing,  // done, then reported failed with `value` as errno
    kStoreAtMost,     // a read or write of at most `value` bytes
    kStoreNothing,    // a write that stores nothing and reports no error
    kReportAtMost,    // a status whose size is at most `value`
    kReportMore,      // a status whose size is `value` more than it is
    // As on a FUSE mount that numbers files by path: a status with an
    // inode number of its own, and a file system query that answers FUSE.
    kNumberedByPath,
    kAnswerFuse,
    kReportOtherFile,  // a status of another file (another inode)
    kPretend,          // reports success and does nothing
    kSignalFirst,      // the signal `value` comes, then the call is made
  };
  Kind kind;
  long value = 0;
};
constexpr Effect Fail(int error) { return {Effect::kFail, error}; }
constexpr Effect FailAfterDoing(int error) {
  return {Effect::kFailAfterDoing, error};
}
constexpr Effect StoreAtMost(long bytes) {
  return {Effect::kStoreAtMost, bytes};
}
constexpr Effect kStoreNothing{Effect::kStoreNothing};
constexpr Effect ReportAtMost(long bytes) {
  return {Effect::kReportAtMost, bytes};
}
constexpr Effect ReportMore(long bytes) { return {Effect::kReportMore, bytes}; }
constexpr Effect kNumberedByPath{Effect::kNumberedByPath};
constexpr Effect kAnswerFuse{Effect::kAnswerFuse};
constexpr Effect kReportOtherFile{Effect::kReportOtherFile};
constexpr Effect kPretend{Effect::kPretend};
constexpr Effect SignalFirst(int signal) {
  return {Effect::kSignalFirst, signal};
}
constexpr Effect kBreakFirst = SignalFirst(SIGINT);

struct Fault {
  Role role;
  Call call;
  Moment when;
  Effect effect;
};

// Where the run's end shows: on standard output after the banner, or, for
// a run refused before its banner, nothing there and the error line on
// standard error; or, for a run refused once its banner and progress line
// are out, those on standard output and the error line on standard error.
enum class Shown {
  kAfterTheBanner,
  kRefusedBeforeTheBanner,
  kRefusedAfterTheBanner
};
constexpr Shown kAfterTheBanner = Shown::kAfterTheBanner;
constexpr Shown kRefusedBeforeTheBanner = Shown::kRefusedBeforeTheBanner;
constexpr Shown kRefusedAfterTheBanner = Shown::kRefusedAfterTheBanner;

// How the process starts. With standard input closed and nothing to fill
// it, the input is opened as descriptor 0 and moved above the standard
// streams: its faults must follow it.
enum class Start { kAsTheTool, kStandardInputClosed };

// Where standard output goes: a file of its own beside the run's
// directory, emptied first as a shell's `>` does, or appended to (`>>`)
// the input or the old output itself.
enum class ConsoleOn { kItsOwnFile, kTheInput, kTheOldOutput };

// What the output's name holds before the run, where a file is there: a
// file of other content, or the input itself under a hard link.
enum class OldOutput { kOtherContent, kTheInputLinked };

struct FaultRow {
  const char* title;
  std::size_t input_size;
  bool old_output;  // a file of the output's name is there before the run
  std::vector<Fault> faults;
  int code;
  OutputHolds output;
  Shown shown = kAfterTheBanner;
  Start start = Start::kAsTheTool;
  ConsoleOn console = ConsoleOn::kItsOwnFile;
  OldOutput old_output_is = OldOutput::kOtherContent;
};

void PrintTo(const FaultRow& row, std::ostream* os) { *os << row.title; }

constexpr std::size_t kBlock = BlockSize;

// clang-format off
const FaultRow kFaultRows[] = {
    // title, input size, old output; faults (role, call, when, effect);
    // code, what the output holds
    {"NoMemory", 70000, true,
     {{Role::kAny, Call::kAllocate, kAlways, Fail(ENOMEM)}},
     1, kAnyOutput},
    {"InputStatusUnknown", 70000, false,
     {{Role::kInput, Call::kFreshStatus, kAlways, Fail(EIO)}},
     2, kNoOutput},
    // A new output is made with O_EXCL: being new, it is neither the input
    // nor the console, so its status is never asked for and a failing
    // query changes nothing. Were it opened as a file that was there, the
    // query would refuse it and leave it behind, empty.
    {"NewOutputStatusUnknown", 70000, false,
     {{Role::kOutput, Call::kFreshStatus, kAlways, Fail(EIO)}},
     0, Bytes(70000)},
    // Standard output is a file, so before the banner the run asks which
    // files its names are. A name whose status cannot be read may be the
    // console: the run is refused before it prints or creates anything.
    {"InputStatusByNameUnknownWhileConsoleIsAFile", 70000, false,
     {{Role::kInput, Call::kFreshStatusByName, kAlways, Fail(EIO)}},
     3, kNoOutput, kRefusedBeforeTheBanner},
    {"OutputStatusByNameUnknownWhileConsoleIsAFile", 70000, true,
     {{Role::kOutput, Call::kFreshStatusByName, kAlways, Fail(EIO)}},
     3, kAnyOutput, kRefusedBeforeTheBanner},
    // So is a name whose file, opened for its status, gives none.
    {"InputStatusOnOpeningUnknownWhileConsoleIsAFile", 70000, false,
     {{Role::kInput, Call::kFreshStatusOnOpening, kAlways, Fail(EIO)}},
     3, kNoOutput, kRefusedBeforeTheBanner},
    {"OutputStatusOnOpeningUnknownWhileConsoleIsAFile", 70000, true,
     {{Role::kOutput, Call::kFreshStatusOnOpening, kAlways, Fail(EIO)}},
     3, kAnyOutput, kRefusedBeforeTheBanner},
    // A name that cannot be opened for its status keeps its status by
    // name: the run goes on where that is no console, and is refused
    // before the banner where it is.
    {"OpenForStatusRefused", 70000, true,
     {{Role::kAny, Call::kOpenForStatus, kAlways, Fail(EACCES)}},
     0, Bytes(70000)},
    {"OpenForStatusRefusedConsoleIsTheInput", 70000, false,
     {{Role::kInput, Call::kOpenForStatus, kAlways, Fail(EACCES)}},
     3, kNoOutput, kRefusedBeforeTheBanner, Start::kAsTheTool,
     ConsoleOn::kTheInput},
    // A name that a server answers for from a cache of its own (sshfs)
    // shows another file than it is, here another inode on a file system
    // that is no FUSE mount: the file opened for its status is the
    // console, and the run is refused before the banner lands in it.
    {"ConsoleIsTheInputWhoseNameShowsAnotherFile", 70000, false,
     {{Role::kInput, Call::kFreshStatusByName, kAlways, kNumberedByPath}},
     3, kNoOutput, kRefusedBeforeTheBanner, Start::kAsTheTool,
     ConsoleOn::kTheInput},
    {"ConsoleIsTheOldOutputWhoseNameShowsAnotherFile", 70000, true,
     {{Role::kOutput, Call::kFreshStatusByName, kAlways, kNumberedByPath}},
     3, kAnyOutput, kRefusedBeforeTheBanner, Start::kAsTheTool,
     ConsoleOn::kTheOldOutput},
    // The console is a run's file whose name does not resolve when the
    // names are compared (it was renamed in between, or the query lied):
    // the banner lands in that file, and the open files, compared with the
    // console as it is then, refuse the run before the output is created
    // (the console on the input) or emptied (on the old output).
    {"ConsoleIsTheInputWhoseNameDidNotResolve", 70000, false,
     {{Role::kInput, Call::kFreshStatusByName, kAlways, Fail(ENOENT)}},
     3, kNoOutput, kRefusedAfterTheBanner, Start::kAsTheTool,
     ConsoleOn::kTheInput},
    {"ConsoleIsTheOldOutputWhoseNameDidNotResolve", 70000, true,
     {{Role::kOutput, Call::kFreshStatusByName, kAlways, Fail(ENOENT)}},
     3, kAnyOutput, kRefusedAfterTheBanner, Start::kAsTheTool,
     ConsoleOn::kTheOldOutput},
    // The same on a mount that numbers files by path, where the open
    // output and the console agree in their attributes alone: the console
    // as it is once the banner is in it, not as the run found it.
    {"ConsoleIsTheOldOutputWhoseNameDidNotResolveOnAPathNumberingMount",
     70000, true,
     {{Role::kOutput, Call::kFreshStatusByName, kAlways, Fail(ENOENT)},
      {Role::kOutput, Call::kFreshStatus, kAlways, kNumberedByPath},
      {Role::kAny, Call::kFileSystem, kAlways, kAnswerFuse}},
     3, kAnyOutput, kRefusedAfterTheBanner, Start::kAsTheTool,
     ConsoleOn::kTheOldOutput},
    // statx refused as such (an old kernel, a sandbox's filter): the plain
    // status stands in, retried when a signal interrupts it, and the rule
    // is the same: a hard link of the input as the output is refused.
    {"FreshStatusNotImplemented", 70000, true,
     {{Role::kAny, Call::kFreshStatus, kAlways, Fail(ENOSYS)},
      {Role::kAny, Call::kFreshStatusByName, kAlways, Fail(ENOSYS)},
      {Role::kAny, Call::kStatus, OnCall(1), Fail(EINTR)},
      {Role::kAny, Call::kStatusByName, OnCall(1), Fail(EINTR)}},
     0, Bytes(70000)},
    {"FreshStatusRefusedBySandboxOutputIsTheInput", 70000, true,
     {{Role::kAny, Call::kFreshStatus, kAlways, Fail(EPERM)},
      {Role::kAny, Call::kFreshStatusByName, kAlways, Fail(EPERM)}},
     3, kAnyOutput, kAfterTheBanner, Start::kAsTheTool, ConsoleOn::kItsOwnFile,
     OldOutput::kTheInputLinked},
    {"NoRoomForTheOutput", 70000, false,
     {{Role::kOutput, Call::kOpen, kAlways, Fail(ENOSPC)}},
     3, kNoOutput},
    // An output whose status cannot be read when it is compared with the
    // input cannot be told from the input, so it is taken to be the input.
    // Only that first query fails: no later one may be what refuses.
    {"OutputCannotBeCompared", 70000, true,
     {{Role::kOutput, Call::kFreshStatus, OnCall(1), Fail(EIO)}},
     3, kAnyOutput},
    {"OutputCannotBeEmptied", 70000, true,
     {{Role::kOutput, Call::kTruncate, kAlways, Fail(EIO)}},
     3, kAnyOutput},
    // Each call fails with EINTR first and goes through when made again.
    {"EveryCallInterruptedOnce", 100000, true,
     {{Role::kAny, Call::kOpen, kFirstOfEachTwo, Fail(EINTR)},
      {Role::kAny, Call::kRead, kFirstOfEachTwo, Fail(EINTR)},
      {Role::kAny, Call::kWrite, kFirstOfEachTwo, Fail(EINTR)},
      {Role::kAny, Call::kTruncate, kFirstOfEachTwo, Fail(EINTR)},
      {Role::kAny, Call::kLock, kFirstOfEachTwo, Fail(EINTR)},
      {Role::kAny, Call::kFreshStatus, kFirstOfEachTwo, Fail(EINTR)},
      {Role::kAny, Call::kFreshStatusByName, kFirstOfEachTwo, Fail(EINTR)},
      {Role::kAny, Call::kOpenForStatus, kFirstOfEachTwo, Fail(EINTR)},
      {Role::kAny, Call::kFreshStatusOnOpening, kFirstOfEachTwo,
       Fail(EINTR)}},
     0, Bytes(100000)},
    // Another run of the tool holds the output's lock: that run's output
    // is left as it is.
    {"OutputLockedByAnotherRun", 70000, true,
     {{Role::kOutput, Call::kLock, kAlways, Fail(EWOULDBLOCK)}},
     3, kAnyOutput},
    // A file system that cannot lock: the run goes on without the lock.
    {"NoLocksLeft", 70000, false,
     {{Role::kOutput, Call::kLock, kAlways, Fail(ENOLCK)}},
     0, Bytes(70000)},
    {"LocksNotSupported", 70000, true,
     {{Role::kOutput, Call::kLock, kAlways, Fail(EOPNOTSUPP)}},
     0, Bytes(70000)},
    {"LockRefusedAsInvalid", 70000, true,
     {{Role::kOutput, Call::kLock, kAlways, Fail(EINVAL)}},
     0, Bytes(70000)},
    {"ShortReads", 70000, false,
     {{Role::kInput, Call::kRead, kAlways, StoreAtMost(1000)}},
     0, Bytes(70000)},
    {"OneByteWrites", 70000, false,
     {{Role::kOutput, Call::kWrite, kAlways, StoreAtMost(1)}},
     0, Bytes(70000)},
    // The input reports more than it holds, as a file does that another
    // program cuts short while it is read.
    {"SizeLargerThanContent", 70000, false,
     {{Role::kInput, Call::kStatus, kAlways, ReportMore(5000)}},
     0, Bytes(70000)},
    // A file that grows while it is read: until two blocks are read it
    // reports 40000 bytes, then all 100000. The run must read on past the
    // first size it was told.
    {"SizeGrowsWhileRead", 100000, false,
     {{Role::kInput, Call::kStatus, UntilBlocks(2), ReportAtMost(40000)}},
     0, Bytes(100000)},
    {"ReadFailsAtOnce", 70000, true,
     {{Role::kInput, Call::kRead, kAlways, Fail(EIO)}},
     4, Bytes(0)},
    {"ReadFailsAfterTwoBlocks", 100000, false,
     {{Role::kInput, Call::kRead, AfterBlocks(2), Fail(EIO)}},
     4, Bytes(2 * kBlock)},
    {"SizeQueryFailsAfterFirstBlock", 100000, false,
     {{Role::kInput, Call::kStatus, AfterBlocks(1), Fail(EIO)}},
     4, Bytes(kBlock)},
    {"ReadFailsAfterFirstBlockOfAMovedInput", 100000, false,
     {{Role::kInput, Call::kRead, AfterBlocks(1), Fail(EIO)}},
     4, Bytes(kBlock), kAfterTheBanner, Start::kStandardInputClosed},
    // Out of descriptors when the input, opened as descriptor 0, is to be
    // moved: it is not opened at all.
    {"InputCannotBeMovedAboveTheStandardStreams", 70000, false,
     {{Role::kInput, Call::kMoveAbove, kAlways, Fail(EMFILE)}},
     2, kNoOutput, kAfterTheBanner, Start::kStandardInputClosed},
    {"WriteFailsAfterTwoBlocks", 100000, false,
     {{Role::kOutput, Call::kWrite, FromCall(3), Fail(ENOSPC)}},
     5, Bytes(2 * kBlock)},
    // The third write stores 1000 bytes, as a write does that fills the
    // disk; the next one, for the rest of that block, fails.
    {"ShortWriteThenFailure", 100000, false,
     {{Role::kOutput, Call::kWrite, OnCall(3), StoreAtMost(1000)},
      {Role::kOutput, Call::kWrite, FromCall(4), Fail(ENOSPC)}},
     5, Bytes(2 * kBlock + 1000)},
    // From the third write on nothing is stored and no error is given.
    {"WritesStoreNothing", 100000, false,
     {{Role::kOutput, Call::kWrite, FromCall(3), kStoreNothing}},
     5, Bytes(2 * kBlock)},
    // As on a network share: the file is closed, but the close reports
    // that the data did not fit.
    {"OutputCloseFails", 100000, false,
     {{Role::kOutput, Call::kClose, kAlways, FailAfterDoing(EDQUOT)}},
     5, Bytes(100000)},
};
// clang-format on

// The state of the fake calls. They run in the child of the death test
// only, so every run starts from here.
struct FakeState {
  const std::vector<Fault>* faults = nullptr;
  bool refused = false;       // the row ends with 1, 2 or 3
  bool in_place = false;      // an in-place run: it writes a copy
  std::map<int, Role> roles;  // of the open descriptors
  std::set<int> opened_for_status;
  std::map<std::pair<Role, Call>, int> calls_made;
  int blocks_read = 0;  // reads of the input that brought bytes
  int writes_storing_nothing = 0;
};
FakeState fake;

// A run that kept writing what stores nothing would never end; it is
// stopped with a code of its own.
constexpr int kLooped = 99;

// A call that writes to, empties or locks a file acted on the wrong one,
// or in a run that must not change any: the run is stopped at once with a
// code of its own, and the line that says why goes to standard error,
// which the row then shows.
constexpr int kActedAmiss = 98;

const SystemCalls& Real() { return RealSystemCalls(); }

// A copy beside the input is named from it: ".in.txt.trovel-" and six
// letters or digits.
bool IsCopyName(const std::string& text) {
  const std::string start = std::string(".") + kInputName + ".trovel-";
  return text.compare(0, start.size(), start) == 0;
}

Role RoleOfName(const char* name) {
  const std::string text = name;
  if (text == kInputName) return Role::kInput;
  if (text == kOutputName) return Role::kOutput;
  if (text == ".") return Role::kDirectory;
  if (IsCopyName(text)) return Role::kCopy;
  return Role::kNeither;
}

Role RoleOf(int fd) {
  const auto found = fake.roles.find(fd);
  return found == fake.roles.end() ? Role::kNeither : found->second;
}

bool Due(const Moment& when, int call_number) {
  switch (when.kind) {
    case Moment::kAlways:
      return true;
    case Moment::kOnCall:
      return call_number == when.number;
    case Moment::kFromCall:
      return call_number >= when.number;
    case Moment::kOddCalls:
      return call_number % 2 == 1;
    case Moment::kBeforeBlocks:
      return fake.blocks_read < when.number;
    case Moment::kAfterBlocks:
      return fake.blocks_read >= when.number;
  }
  return false;
}

// Counts the call and returns the effect of the fault that strikes it, or
// nullptr when the real call is made as it is. A signal is sent here; its
// handler ends the run at once, or as soon as the run lets it.
const Effect* Strike(Role role, Call call) {
  const int number = ++fake.calls_made[{role, call}];
  for (const Fault& fault : *fake.faults) {
    if ((fault.role == role || fault.role == Role::kAny) &&
        fault.call == call && Due(fault.when, number)) {
      if (fault.effect.kind == Effect::kSignalFirst) {
        (void)raise(static_cast<int>(fault.effect.value));
        return nullptr;
      }
      return &fault.effect;
    }
  }
  return nullptr;
}

bool Is(const Effect* effect, Effect::Kind kind) {
  return effect != nullptr && effect->kind == kind;
}

// Checks a call, named `call`, that is about to write to or empty
// (`changes_the_file`) or lock descriptor `fd`. Its descriptor must be the
// one the output's open gave, and still open: a refusal that went on as if
// the output were opened acts on a stale or never-opened descriptor, such
// as 0, which may be a file of the caller's (`0<> file`). And a run that
// ends refused (exit 1 to 3) writes and empties nothing: only its lock may
// reach the system.
// The file a call that writes or locks must name: the output of a classic
// run; in an in-place run the copy, which is written, or the input, which
// is locked.
Role RoleActedOn(const char* call) {
  if (!fake.in_place) return Role::kOutput;
  return std::string_view(call) == "flock" ? Role::kInput : Role::kCopy;
}

void ExpectActOnTheOpenOutput(int fd, const char* call, bool changes_the_file) {
  const char* breach = nullptr;
  if (RoleOf(fd) != RoleActedOn(call)) {
    breach = " on a descriptor that no open gave the output\n";
  } else if (fake.refused && changes_the_file) {
    breach = " on the output of a run that is refused\n";
  }
  if (breach == nullptr) return;
  const std::string line =
      std::string(call) + "(" + std::to_string(fd) + ")" + breach;
  (void)!::write(STDERR_FILENO, line.data(), line.size());
  _exit(kActedAmiss);
}

int FailWith(long error) {
  errno = static_cast<int>(error);
  return -1;
}

int FakeOpen(const char* path, int flags, mode_t mode) {
  const Role role = RoleOfName(path);
  const bool for_status = (flags & O_NONBLOCK) != 0;
  if (const Effect* effect =
          Strike(role, for_status ? Call::kOpenForStatus : Call::kOpen);
      Is(effect, Effect::kFail)) {
    return FailWith(effect->value);
  }
  const int fd = Real().open(path, flags, mode);
  if (fd >= 0) fake.roles[fd] = role;
  if (fd >= 0 && for_status) fake.opened_for_status.insert(fd);
  return fd;
}

Call FreshStatusCallOf(int fd) {
  return fake.opened_for_status.count(fd) != 0 ? Call::kFreshStatusOnOpening
                                               : Call::kFreshStatus;
}

ssize_t FakeRead(int fd, void* block, std::size_t count) {
  const Role role = RoleOf(fd);
  const Effect* effect = Strike(role, Call::kRead);
  if (Is(effect, Effect::kFail)) return FailWith(effect->value);
  if (Is(effect, Effect::kStoreAtMost)) {
    count = std::min(count, static_cast<std::size_t>(effect->value));
  }
  const ssize_t got = Real().read(fd, block, count);
  if (role == Role::kInput && got > 0) ++fake.blocks_read;
  return got;
}

ssize_t FakeWrite(int fd, const void* block, std::size_t count) {
  const Effect* effect = Strike(RoleOf(fd), Call::kWrite);
  if (Is(effect, Effect::kFail)) return FailWith(effect->value);
  ExpectActOnTheOpenOutput(fd, "write", true);
  if (Is(effect, Effect::kStoreNothing)) {
    if (++fake.writes_storing_nothing > 100) _exit(kLooped);
    return 0;
  }
  if (Is(effect, Effect::kStoreAtMost)) {
    count = std::min(count, static_cast<std::size_t>(effect->value));
  }
  return Real().write(fd, block, count);
}

// A status, of an open file or of a name, plain or fresh, as the struck
// call reports it: `size` is the status's own field of the size.
template <typename Size, typename Query>
int Status(const Effect* effect, Size* size, Query query) {
  if (Is(effect, Effect::kFail)) return FailWith(effect->value);
  const int result = query();
  if (Is(effect, Effect::kReportAtMost)) {
    *size = std::min<Size>(*size, static_cast<Size>(effect->value));
  } else if (Is(effect, Effect::kReportMore)) {
    *size += static_cast<Size>(effect->value);
  }
  return result;
}

int FakeStatus(int fd, struct stat* status) {
  return Status(Strike(RoleOf(fd), Call::kStatus), &status->st_size,
                [&] { return Real().fstat(fd, status); });
}

int FakeStatusByName(const char* path, struct stat* status) {
  return Status(Strike(RoleOfName(path), Call::kStatusByName), &status->st_size,
                [&] { return Real().stat(path, status); });
}

// statx: of the open file `dirfd` when asked with AT_EMPTY_PATH and an
// empty name, else of the name.
int FakeFreshStatus(int dirfd, const char* path, int flags, unsigned int mask,
                    struct statx* status) {
  const bool of_open_file = (flags & AT_EMPTY_PATH) != 0 && *path == '\0';
  const Effect* effect =
      of_open_file ? Strike(RoleOf(dirfd), FreshStatusCallOf(dirfd))
                   : Strike(RoleOfName(path), Call::kFreshStatusByName);
  const int result = Status(effect, &status->stx_size, [&] {
    return Real().statx(dirfd, path, flags, mask, status);
  });
  constexpr std::uint64_t kAnotherPath = std::uint64_t{1} << 40;
  if (Is(effect, Effect::kNumberedByPath)) status->stx_ino += kAnotherPath;
  return result;
}

int FakeTruncate(int fd, off_t length) {
  const Effect* effect = Strike(RoleOf(fd), Call::kTruncate);
  if (Is(effect, Effect::kFail)) return FailWith(effect->value);
  ExpectActOnTheOpenOutput(fd, "ftruncate", true);
  return Real().ftruncate(fd, length);
}

int FakeClose(int fd) {
  const Effect* effect = Strike(RoleOf(fd), Call::kClose);
  fake.roles.erase(fd);
  fake.opened_for_status.erase(fd);
  if (Is(effect, Effect::kFail)) return FailWith(effect->value);
  const int result = Real().close(fd);
  return Is(effect, Effect::kFailAfterDoing) ? FailWith(effect->value) : result;
}

int FakeLock(int fd, int operation) {
  const Effect* effect = Strike(RoleOf(fd), Call::kLock);
  if (Is(effect, Effect::kFail)) return FailWith(effect->value);
  ExpectActOnTheOpenOutput(fd, "flock", false);
  return Real().flock(fd, operation);
}

int FakeFileSystemStatus(int fd, struct statfs* file_system) {
  const Effect* effect = Strike(RoleOf(fd), Call::kFileSystem);
  if (Is(effect, Effect::kFail)) return FailWith(effect->value);
  const int result = Real().fstatfs(fd, file_system);
  if (Is(effect, Effect::kAnswerFuse)) file_system->f_type = FUSE_SUPER_MAGIC;
  return result;
}

int FakeOpenAt(int directory, const char* path, int flags, mode_t mode) {
  const Role role = RoleOfName(path);
  if (const Effect* effect = Strike(role, Call::kOpen);
      Is(effect, Effect::kFail)) {
    return FailWith(effect->value);
  }
  const int fd = Real().openat(directory, path, flags, mode);
  if (fd >= 0) fake.roles[fd] = role;
  return fd;
}

int FakeStatusAt(int directory, const char* path, struct stat* status,
                 int flags) {
  const Effect* effect = Strike(RoleOfName(path), Call::kStatusByName);
  const int result = Status(effect, &status->st_size, [&] {
    return Real().fstatat(directory, path, status, flags);
  });
  if (Is(effect, Effect::kReportOtherFile)) ++status->st_ino;
  return result;
}

// A call on an open file that either fails as its fault says or is made.
template <typename Made>
auto FailOrMake(int fd, Call call, Made made) -> decltype(made()) {
  const Effect* effect = Strike(RoleOf(fd), call);
  if (Is(effect, Effect::kFail)) return FailWith(effect->value);
  return made();
}

int FakeOwner(int fd, uid_t owner, gid_t group) {
  const Effect* effect = Strike(RoleOf(fd), Call::kOwner);
  if (Is(effect, Effect::kFail)) return FailWith(effect->value);
  if (Is(effect, Effect::kPretend)) return 0;
  return Real().fchown(fd, owner, group);
}

int FakeMode(int fd, mode_t mode) {
  return FailOrMake(fd, Call::kMode, [&] { return Real().fchmod(fd, mode); });
}

int FakeTimes(int fd, const struct timespec times[2]) {
  return FailOrMake(fd, Call::kTimes,
                    [&] { return Real().futimens(fd, times); });
}

int FakeFlush(int fd) {
  return FailOrMake(fd, Call::kFlush, [&] { return Real().fsync(fd); });
}

// A rename is the call of the name it moves: the copy's.
int FakeRename(int from_directory, const char* from, int to_directory,
               const char* to) {
  const Effect* effect = Strike(RoleOfName(from), Call::kRename);
  if (Is(effect, Effect::kFail)) return FailWith(effect->value);
  return Real().renameat(from_directory, from, to_directory, to);
}

int FakeRemove(int directory, const char* path, int flags) {
  const Effect* effect = Strike(RoleOfName(path), Call::kRemove);
  if (Is(effect, Effect::kFail)) return FailWith(effect->value);
  return Real().unlinkat(directory, path, flags);
}

ssize_t FakeListAttributes(int fd, char* names, std::size_t size) {
  return FailOrMake(fd, Call::kListAttributes,
                    [&] { return Real().flistxattr(fd, names, size); });
}

ssize_t FakeReadAttribute(int fd, const char* name, void* value,
                          std::size_t size) {
  return FailOrMake(fd, Call::kReadAttribute,
                    [&] { return Real().fgetxattr(fd, name, value, size); });
}

int FakeSetAttribute(int fd, const char* name, const void* value,
                     std::size_t size, int flags) {
  return FailOrMake(fd, Call::kSetAttribute, [&] {
    return Real().fsetxattr(fd, name, value, size, flags);
  });
}

int FakeRemoveAttribute(int fd, const char* name) {
  return FailOrMake(fd, Call::kRemoveAttribute,
                    [&] { return Real().fremovexattr(fd, name); });
}

off_t FakeSeek(int fd, off_t offset, int whence) {
  return FailOrMake(fd, Call::kSeek,
                    [&] { return Real().lseek(fd, offset, whence); });
}

// A descriptor moved above the standard streams keeps its role.
int FakeDuplicateAbove(int fd, int lowest) {
  const Effect* effect = Strike(RoleOf(fd), Call::kMoveAbove);
  if (Is(effect, Effect::kFail)) return FailWith(effect->value);
  const int copy = Real().duplicate_above(fd, lowest);
  if (copy >= 0) fake.roles[copy] = RoleOf(fd);
  if (copy >= 0 && fake.opened_for_status.count(fd) != 0) {
    fake.opened_for_status.insert(copy);
  }
  return copy;
}

void* FakeAllocate(std::size_t alignment, std::size_t size) {
  const Effect* effect = Strike(Role::kNeither, Call::kAllocate);
  if (Is(effect, Effect::kFail)) {
    errno = static_cast<int>(effect->value);
    return nullptr;
  }
  return Real().aligned_alloc(alignment, size);
}

// Releasing a block cannot fail: it is passed on as it is.
void FakeRelease(void* block) { Real().free(block); }

// Every member of the table, in its order: one left without a fake is a
// missing initializer, which the warnings refuse.
constexpr SystemCalls kFakeSystemCalls = {
    FakeOpen,
    FakeRead,
    FakeWrite,
    FakeStatus,
    FakeTruncate,
    FakeClose,
    FakeAllocate,
    FakeRelease,
    FakeStatusByName,
    FakeDuplicateAbove,
    FakeLock,
    FakeFileSystemStatus,
    FakeFreshStatus,
    FakeOpenAt,
    FakeStatusAt,
    FakeOwner,
    FakeMode,
    FakeTimes,
    FakeFlush,
    FakeRename,
    FakeRemove,
    FakeListAttributes,
    FakeReadAttribute,
    FakeSetAttribute,
    FakeRemoveAttribute,
    FakeSeek,
};

bool IsRefusal(int code) { return code >= 1 && code <= 3; }

void PlantFakes(const FaultRow& row) {
  fake.faults = &row.faults;
  fake.refused = IsRefusal(row.code);
  ActiveSystemCalls() = kFakeSystemCalls;
}

// An in-place run may refuse a file after its copy is written: only the
// descriptors acted on are watched.
void PlantInPlaceFakes(const std::vector<Fault>& faults) {
  fake.faults = &faults;
  fake.in_place = true;
  ActiveSystemCalls() = kFakeSystemCalls;
}

// The run's files sit in run/; the console goes to a file beside it, or
// into one of them.
class ConvertFileFaultTest : public ::testing::TestWithParam<FaultRow> {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "fast");  // the child sees these paths
    ASSERT_EQ(mkdir(RunDirectory().c_str(), 0777), 0);
  }

  std::string RunDirectory() const { return root_ / "run"; }
  std::string Input() const { return RunDirectory() + "/" + kInputName; }
  std::string Output() const { return RunDirectory() + "/" + kOutputName; }
  std::string ConsoleFile(const FaultRow& row) const {
    switch (row.console) {
      case ConsoleOn::kTheInput:
        return Input();
      case ConsoleOn::kTheOldOutput:
        return Output();
      case ConsoleOn::kItsOwnFile:
        break;
    }
    return root_ / "console";
  }

  // In the death test's child: the tool started as main() starts it, with
  // its console in a file, and the fakes planted just before the run.
  [[noreturn]] void RunWithFaults(const FaultRow& row) {
    testing::InProcessRun run;
    run.working_directory = RunDirectory();
    run.words = {kInputName, kOutputName};
    run.console_file = ConsoleFile(row);
    run.console_appended = row.console != ConsoleOn::kItsOwnFile;
    run.error_stream = errors_.writer();
    if (row.start == Start::kStandardInputClosed) {
      run.closed_streams = {STDIN_FILENO};
    }
    run.before_run = [&row] { PlantFakes(row); };
    testing::RunToolInThisProcess(run);
  }

  testing::ScratchDirectory root_;
  testing::ErrorStreamPipe errors_;
};

// What standard error shows: nothing, or the one line of a refusal.
std::string ErrorStreamText(const FaultRow& row) {
  return row.shown == kAfterTheBanner ? "" : testing::ErrorLine(row.code);
}

// A file of the run that the console was appended to, without what the
// run printed there; as it is where it does not end in that.
std::string WithoutThePrinted(const std::string& file,
                              const std::string& printed) {
  const bool ends_in_it =
      file.size() >= printed.size() &&
      file.compare(file.size() - printed.size(), printed.size(), printed) == 0;
  return ends_in_it ? file.substr(0, file.size() - printed.size()) : file;
}

TEST_P(ConvertFileFaultTest, EndsWithItsCodeAndLeavesWhatTheCodePromises) {
  const FaultRow& row = GetParam();
  testing::WriteFileBytes(Input(), testing::PatternBytes(row.input_size));
  if (row.old_output && row.old_output_is == OldOutput::kTheInputLinked) {
    ASSERT_EQ(link(Input().c_str(), Output().c_str()), 0);
  } else if (row.old_output) {
    testing::WriteFileBytes(Output(), "an old output of other content");
  }
  const std::string console_file = ConsoleFile(row);
  const std::string console_before = row.console == ConsoleOn::kItsOwnFile
                                         ? ""
                                         : testing::ReadFileBytes(console_file);

  const testing::Observer observer({RunDirectory(), Input(), Output()});
  // Standard error is read from its pipe below, not from the death test.
  EXPECT_EXIT(RunWithFaults(row), ::testing::ExitedWithCode(row.code), "");
  EXPECT_EQ(errors_.ReadAfterRun(), ErrorStreamText(row));
  if (HasFailure()) return;  // the files say nothing about another end
  // What the run printed: what the console's file gained, which must have
  // kept all it held.
  const std::string console_after = testing::ReadFileBytes(console_file);
  ASSERT_TRUE(testing::IsPrefix(console_before, console_after))
      << "the console's file lost what it held";
  const std::string printed = console_after.substr(console_before.size());
  testing::RunEnd end;
  end.exit_code = row.code;
  switch (row.shown) {
    case kAfterTheBanner:
      end.screen = testing::AfterBanner(printed);
      break;
    case kRefusedBeforeTheBanner:
      EXPECT_EQ(printed, "") << "printed before the refusal";
      break;
    case kRefusedAfterTheBanner:
      EXPECT_EQ(testing::AfterBanner(printed), testing::kProgressLine)
          << "printed after the banner and the progress line";
      break;
  }
  testing::RunEvidence run = observer.After(end);
  // The banner in a file of the run is what no check of the open files can
  // undo: that file holds what it held and what was printed (above), and
  // without the printed text it is held to the invariant as any other.
  if (row.console == ConsoleOn::kTheInput && run.input_after) {
    run.input_after = WithoutThePrinted(*run.input_after, printed);
  }
  if (row.console == ConsoleOn::kTheOldOutput && run.output_after) {
    run.output_after = WithoutThePrinted(*run.output_after, printed);
  }

  testing::ExpectRunInvariant(run);
  testing::ExpectOutputHolds(run, row.output);
}

INSTANTIATE_TEST_SUITE_P(SystemFailures, ConvertFileFaultTest,
                         ::testing::ValuesIn(kFaultRows), [](const auto& test) {
                           return std::string(test.param.title);
                         });

// An in-place run of in.txt (the sample letter in code page 866, over and
// over) under faults: the file ends either exactly as it was or exactly
// converted with all it had, and nothing is left beside it, whatever
// fails. A row that names a second file, other.txt (ascii), has it after
// in.txt.
struct InPlaceFaultRow {
  const char* title;
  std::size_t input_size;
  std::vector<Fault> faults;
  int code;
  Ends ends;
  bool with_attribute = false;  // in.txt has the attribute user.origin
  bool second_file = false;
  int killed_by = 0;         // the signal that ends the run instead of `code`
  bool other_group = false;  // in.txt's group is nogroup (as root only)
};

void PrintTo(const InPlaceFaultRow& row, std::ostream* os) { *os << row.title; }

constexpr Ends kAsItWas = Ends::kAsItWas;
constexpr Ends kConverted = Ends::kConverted;

// clang-format off
const InPlaceFaultRow kInPlaceFaultRows[] = {
    // title, input size; faults (role, call, when, effect); code, how in.txt
    // ends
    {"Converts", 100000, {}, 0, kConverted},
    {"NoFileCanBeCreatedBeside", 100000,
     {{Role::kCopy, Call::kOpen, kAlways, Fail(EACCES)}}, 3, kAsItWas},
    {"DiskFullMidFile", 100000,
     {{Role::kCopy, Call::kWrite, FromCall(2), Fail(ENOSPC)}}, 5, kAsItWas},
    {"CopyWritesStoreNothing", 100000,
     {{Role::kCopy, Call::kWrite, FromCall(2), kStoreNothing}}, 5, kAsItWas},
    {"OwnerCannotBeGiven", 100000,
     {{Role::kCopy, Call::kOwner, kAlways, Fail(EPERM)}}, 3, kAsItWas},
    {"AttributesCannotBeListed", 100000,
     {{Role::kInput, Call::kListAttributes, kAlways, Fail(EIO)}}, 3, kAsItWas},
    {"AttributesNotSupportedAndNoneThere", 100000,
     {{Role::kAny, Call::kListAttributes, kAlways, Fail(ENOTSUP)}}, 0,
     kConverted},
    {"AttributeCannotBeRead", 100000,
     {{Role::kInput, Call::kReadAttribute, kAlways, Fail(EIO)}}, 3, kAsItWas,
     true},
    {"AttributeCannotBeSet", 100000,
     {{Role::kCopy, Call::kSetAttribute, kAlways, Fail(EPERM)}}, 3, kAsItWas,
     true},
    {"AttributeKept", 100000, {}, 0, kConverted, true},
    {"ModeCannotBeSet", 100000,
     {{Role::kCopy, Call::kMode, kAlways, Fail(EPERM)}}, 3, kAsItWas},
    {"TimesCannotBeSet", 100000,
     {{Role::kCopy, Call::kTimes, kAlways, Fail(EPERM)}}, 3, kAsItWas},
    {"CopyFlushFails", 100000,
     {{Role::kCopy, Call::kFlush, kAlways, Fail(EIO)}}, 5, kAsItWas},
    {"CopyCloseFails", 100000,
     {{Role::kCopy, Call::kClose, kAlways, FailAfterDoing(EDQUOT)}}, 5,
     kAsItWas},
    {"RenameFails", 100000,
     {{Role::kCopy, Call::kRename, kAlways, Fail(EIO)}}, 5, kAsItWas},
    // The rename is done: the file is converted, but a power cut could
    // still take the rename back.
    {"DirectoryFlushFails", 100000,
     {{Role::kDirectory, Call::kFlush, kAlways, Fail(EIO)}}, 5, kConverted},
    {"DirectoryCannotBeFlushedHere", 100000,
     {{Role::kDirectory, Call::kFlush, kAlways, Fail(EINVAL)}}, 0, kConverted},
    {"ReadFailsWhileJudged", 100000,
     {{Role::kInput, Call::kRead, OnCall(1), Fail(EIO)}}, 4, kAsItWas},
    {"ReadFailsWhileConverted", 100000,
     {{Role::kInput, Call::kRead, AfterBlocks(2), Fail(EIO)}}, 4, kAsItWas},
    {"RewindFails", 100000,
     {{Role::kInput, Call::kSeek, kAlways, Fail(EIO)}}, 4, kAsItWas},
    {"HeldByAnotherRun", 100000,
     {{Role::kInput, Call::kLock, kAlways, Fail(EWOULDBLOCK)}}, 3, kAsItWas},
    {"NoLocksLeft", 100000,
     {{Role::kInput, Call::kLock, kAlways, Fail(ENOLCK)}}, 0, kConverted},
    // Another program makes the file longer while it is converted: its
    // status says so once the blocks read reach the size it had.
    {"GrowsWhileConverted", 100000,
     {{Role::kInput, Call::kStatus, FromCall(2), ReportMore(5000)}}, 3,
     kAsItWas},
    // Or puts another file in its place just before the rename.
    {"NameReachesAnotherFileAtTheEnd", 100000,
     {{Role::kInput, Call::kStatusByName, OnCall(2), Fail(ENOENT)}}, 3,
     kAsItWas},
    {"NameIsAnotherFileJustBeforeTheRename", 100000,
     {{Role::kInput, Call::kStatusByName, OnCall(2), kReportOtherFile}}, 3,
     kAsItWas},
    // The system takes the owner change and quietly keeps the copy's own
    // group: the copy's status tells, and the file is refused.
    {"GroupQuietlyNotGiven", 100000,
     {{Role::kCopy, Call::kOwner, kAlways, kPretend}}, 3, kAsItWas, false,
     false, 0, true},
    {"EveryCallInterruptedOnce", 100000,
     {{Role::kAny, Call::kOpen, kFirstOfEachTwo, Fail(EINTR)},
      {Role::kAny, Call::kRead, kFirstOfEachTwo, Fail(EINTR)},
      {Role::kAny, Call::kWrite, kFirstOfEachTwo, Fail(EINTR)},
      {Role::kAny, Call::kFlush, kFirstOfEachTwo, Fail(EINTR)},
      {Role::kAny, Call::kLock, kFirstOfEachTwo, Fail(EINTR)}},
     0, kConverted},
    // Ctrl-C: while a block is written to the copy, while the copy is
    // created, while it is renamed, and between two files. The copy is
    // removed; the file is converted only when the rename came first.
    {"BreakMidFile", 100000,
     {{Role::kCopy, Call::kWrite, OnCall(2), kBreakFirst}}, 255, kAsItWas},
    {"BreakWhileTheCopyIsCreated", 100000,
     {{Role::kCopy, Call::kOpen, kAlways, kBreakFirst}}, 255, kAsItWas},
    {"BreakWhileTheCopyIsRenamed", 100000,
     {{Role::kCopy, Call::kRename, kAlways, kBreakFirst}}, 255, kConverted},
    {"BreakBetweenFiles", 100000,
     {{Role::kNeither, Call::kStatusByName, kAlways, kBreakFirst}}, 255,
     kConverted, false, true},
    // The other signals that end a run remove the copy too, and then end
    // it as they would have.
    {"TerminatedMidFile", 100000,
     {{Role::kCopy, Call::kWrite, OnCall(2), SignalFirst(SIGTERM)}}, 0,
     kAsItWas, false, false, SIGTERM},
    {"HungUpWhileTheCopyIsCreated", 100000,
     {{Role::kCopy, Call::kOpen, kAlways, SignalFirst(SIGHUP)}}, 0, kAsItWas,
     false, false, SIGHUP},
};
// clang-format on

class InPlaceFaultTest : public ::testing::TestWithParam<InPlaceFaultRow> {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "fast");
    ASSERT_EQ(mkdir(RunDirectory().c_str(), 0777), 0);
  }

  std::string RunDirectory() const { return root_ / "run"; }
  std::string Input() const { return RunDirectory() + "/" + kInputName; }

  [[noreturn]] void RunWithFaults(const InPlaceFaultRow& row) {
    testing::InProcessRun run;
    run.working_directory = RunDirectory();
    run.words = {"--in-place", kInputName};
    if (row.second_file) run.words.push_back("other.txt");
    run.console_file = root_ / "console";
    run.error_stream = errors_.writer();
    run.before_run = [&row] { PlantInPlaceFakes(row.faults); };
    testing::RunToolInThisProcess(run);
  }

  testing::ScratchDirectory root_;
  testing::ErrorStreamPipe errors_;
};

std::string Text866(std::size_t size) {
  static const std::string letter = testing::ReadFileBytes(
      std::string(TROVEL_SOURCE_DIR) + "/examples/LETTER.TXT");
  std::string text;
  while (text.size() < size) text += letter;
  text.resize(size);
  return text;
}

TEST_P(InPlaceFaultTest, LeavesTheFileAsItWasOrExactlyConverted) {
  const InPlaceFaultRow& row = GetParam();
  testing::WriteFileBytes(Input(), Text866(row.input_size));
  if (row.second_file) {
    testing::WriteFileBytes(RunDirectory() + "/other.txt", "ascii\n");
  }
  if (row.with_attribute &&
      setxattr(Input().c_str(), "user.origin", "dos", 3, 0) != 0) {
    GTEST_SKIP() << "no user attributes here";
  }
  constexpr gid_t kNoGroup = 65534;
  if (row.other_group && chown(Input().c_str(), geteuid(), kNoGroup) != 0) {
    GTEST_SKIP() << "needs root, to give the file another group";
  }
  const testing::NamedFile before = testing::LookAt(Input());
  const std::vector<std::string> entries = testing::EntriesOf(RunDirectory());
  if (row.killed_by != 0) {
    EXPECT_EXIT(RunWithFaults(row), ::testing::KilledBySignal(row.killed_by),
                "");
  } else {
    EXPECT_EXIT(RunWithFaults(row), ::testing::ExitedWithCode(row.code), "");
  }
  const std::string errors = errors_.ReadAfterRun();
  if (row.code == 0 || row.code == 255) {
    EXPECT_EQ(errors, "");
  } else {
    EXPECT_EQ(errors.rfind(std::string(kInputName) + ": error " +
                               std::to_string(row.code) + ": ",
                           0),
              0u)
        << errors;
  }
  EXPECT_EQ(testing::EntriesOf(RunDirectory()), entries)
      << "a copy was left beside the file";
  testing::ExpectEnd(before, testing::LookAt(Input()), row.ends,
                     testing::Direction::kDos2Win);
  if (row.with_attribute && row.ends == kConverted) {
    char value[8] = {};
    EXPECT_EQ(getxattr(Input().c_str(), "user.origin", value, sizeof value), 3);
    EXPECT_STREQ(value, "dos");
  }
}

INSTANTIATE_TEST_SUITE_P(InPlaceSystemFailures, InPlaceFaultTest,
                         ::testing::ValuesIn(kInPlaceFaultRows),
                         [](const auto& test) {
                           return std::string(test.param.title);
                         });

}  // namespace
}  // namespace trovel
