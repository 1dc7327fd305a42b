// The console on a file of the run: standard output redirected, as a
// shell's `>` or `>>` does, into the input or into an existing output.
// The run is then refused with exit 3 before anything is printed, created
// or emptied: standard output gets nothing, and the error line goes to
// standard error unless that is one of those files too. A console that is
// no file of the run works as before. Each row: the words, where the
// streams go, the exit code, what standard error shows, which file is the
// output and what it holds, and what the console's file gains.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "tests/e2e/fault_table.h"
#include "tests/e2e/path_numbering_mount.h"

namespace trovel::testing {
namespace {

// Where the run's standard streams go. The console's file is a name in
// the scratch directory (so.txt holds kOldConsole, link.txt is a hard link
// to in.txt, so_link.txt one to so.txt) or a path of the system.
struct Streams {
  const char* console;  // standard output, appended to (`>>`) or emptied
  bool append = true;   //   first (`>`, which the shell does before the run)
  enum Errors {
    kToTheHarness,   // standard error: a file of the test's own
    kOnTheConsole,   // `2>&1`
    kAppendedAlone,  // `2>> console`, a descriptor of its own
  } errors = kToTheHarness;
  bool input_on_standard_input = false;  // `< in.txt`
  // On a mount that keeps attributes: standard output opened before the
  // file is changed through the input's name, as in `exec >> link.txt;
  // echo x >> in.txt; trovel in.txt out.txt`, rather than changed through
  // its own name before the run.
  bool opened_before_the_change = false;
  // so.txt, and so its hard link, may be written but not read by the run
  // (as nobody's, mode 0200), so that neither the console's file nor the
  // output's name can be opened for reading.
  bool so_txt_write_only = false;
};
constexpr Streams Appended(const char* file) { return {file}; }
constexpr Streams Emptied(const char* file) { return {file, false}; }

// What the console's file gains by the run.
enum class ConsoleGains { kNothing, kTheScreen };

struct ConsoleRow {
  std::string title;
  Words words;
  Streams streams;
  int code;
  const char* errors;  // what standard error shows
  const char* output;  // the output's file: out.txt, or so.txt
  OutputHolds holds;
  ConsoleGains console_gains = ConsoleGains::kNothing;
  Platform platform = kEverywhere;
  Mount mount = Mount::kNone;  // the scratch directory seen through one
  bool unprivileged = false;   // run as nobody (when the tests run as root)
};

const char kRefusal[] = "** ERROR 3: can't write output file.\r\n";
const std::string kOldConsole = "what the console file held before\n";

// Wine hands a standard output redirected to a file to a Windows program
// as a handle whose volume serial number and file index it does not give
// (GetFileInformationByHandle fails), so trovel.exe cannot tell there
// which file its console is, and takes it for none of the run's files.
constexpr Platform kConsoleIdentity =
    LinuxOnly("the identity of a redirected standard output");
constexpr Platform kStatusByName =
    LinuxOnly("the failures of a POSIX status query by name, as another user");
constexpr Platform kWriteOnlyFiles =
    LinuxOnly("the identity of a redirected standard output, as another user");

Streams WithErrors(Streams streams, Streams::Errors errors) {
  streams.errors = errors;
  return streams;
}
Streams FromInput(Streams streams) {
  streams.input_on_standard_input = true;
  return streams;
}
Streams OpenedBeforeTheChange(Streams streams) {
  streams.opened_before_the_change = true;
  return streams;
}
Streams WriteOnly(Streams streams) {
  streams.so_txt_write_only = true;
  return streams;
}

// clang-format off
const ConsoleRow kConsoleRows[] = {
    // The output is the console's own file, by its name in /dev.
    {"OutputIsTheConsoleAppended", {"in.txt", "/dev/stdout"},
     Appended("so.txt"), 3, kRefusal, "so.txt", Bytes(kOldConsole.size()),
     ConsoleGains::kNothing, kConsoleIdentity},
    {"OutputIsTheConsoleEmptiedByTheShell", {"in.txt", "/dev/stdout"},
     Emptied("so.txt"), 3, kRefusal, "so.txt", Bytes(0),
     ConsoleGains::kNothing, kConsoleIdentity},
    // An existing output named as such, also the console.
    {"ExistingOutputIsTheConsole", {"in.txt", "so.txt"}, Appended("so.txt"), 3,
     kRefusal, "so.txt", Bytes(kOldConsole.size()), ConsoleGains::kNothing,
     kConsoleIdentity},
    // The console on the input: the banner would change the input.
    {"InputIsTheConsole", {"in.txt", "out.txt"}, Appended("in.txt"), 3,
     kRefusal, "out.txt", kNoOutput, ConsoleGains::kNothing, kConsoleIdentity},
    {"InputIsTheConsoleByAHardLink", {"in.txt", "out.txt"},
     Appended("link.txt"), 3, kRefusal, "out.txt", kNoOutput,
     ConsoleGains::kNothing, kConsoleIdentity},
    // Standard error on the input or the output as well: the line goes
    // nowhere.
    {"InputIsTheConsoleAndTheErrorStream", {"in.txt", "out.txt"},
     WithErrors(Appended("in.txt"), Streams::kOnTheConsole), 3, "", "out.txt",
     kNoOutput, ConsoleGains::kNothing, kConsoleIdentity},
    {"OutputIsTheConsoleAndTheErrorStream", {"in.txt", "so.txt"},
     WithErrors(Appended("so.txt"), Streams::kAppendedAlone), 3, "", "so.txt",
     Bytes(kOldConsole.size()), ConsoleGains::kNothing, kConsoleIdentity},
    // The input reached through standard input's name in /dev (with a dot,
    // or .TXT would be added), while the console is that file too.
    {"InputNamedAsStandardInputIsTheConsole", {"/dev/./stdin", "out.txt"},
     FromInput(Appended("in.txt")), 3, kRefusal, "out.txt", kNoOutput,
     ConsoleGains::kNothing, kConsoleIdentity},
    // A console that is no file of the run works as before.
    {"UnrelatedFileAsConsole", {"in.txt", "out.txt"}, Appended("so.txt"), 0,
     "", "out.txt", Bytes(kInputSize), ConsoleGains::kTheScreen},
    {"DevNullAsConsole", {"in.txt", "out.txt"}, Emptied("/dev/null"), 0, "",
     "out.txt", Bytes(kInputSize)},
    // A name that does not resolve is no file of the run, whatever the
    // reason (a part of its path a regular file, a folder that may not be
    // searched): the run fails with error 2 and its screen, as it would
    // with any other console.
    {"InputUnderARegularFileConsoleAFile", {"notadir/in.txt", "out.txt"},
     Appended("so.txt"), 2, "", "out.txt", kNoOutput, ConsoleGains::kTheScreen,
     kStatusByName},
    {"InputInAFolderWithoutSearchPermissionConsoleAFile",
     {"locked/in.txt", "out.txt"}, Appended("so.txt"), 2, "", "out.txt",
     kNoOutput, ConsoleGains::kTheScreen, kStatusByName, Mount::kNone,
     /*unprivileged=*/true},
    // A console, and an output, that the run may write but not read keep
    // the statuses that need no open for reading: the same file is still
    // refused, another one still converts.
    {"OutputIsTheConsoleByAHardLinkBothWriteOnly", {"in.txt", "so.txt"},
     WriteOnly(Appended("so_link.txt")), 3, kRefusal, "so.txt",
     Bytes(kOldConsole.size()), ConsoleGains::kNothing, kWriteOnlyFiles,
     Mount::kNone, /*unprivileged=*/true},
    {"UnrelatedWriteOnlyFileAsConsole", {"in.txt", "out.txt"},
     WriteOnly(Appended("so.txt")), 0, "", "out.txt", Bytes(kInputSize),
     ConsoleGains::kTheScreen, kWriteOnlyFiles, Mount::kNone,
     /*unprivileged=*/true},
    // On a mount that numbers files by path, another name of the input or
    // of the output shows another inode number.
    {"InputIsTheConsoleByAHardLinkOnAPathNumberingMount", {"in.txt", "out.txt"},
     Appended("link.txt"), 3, kRefusal, "out.txt", kNoOutput,
     ConsoleGains::kNothing, kConsoleIdentity, Mount::kPathNumbered},
    {"InputIsTheConsoleInAnotherCaseOnAMountIgnoringCase", {"in.txt", "out.txt"},
     Appended("IN.TXT"), 3, kRefusal, "out.txt", kNoOutput,
     ConsoleGains::kNothing, kConsoleIdentity,
     Mount::kPathNumberedIgnoringCase},
    {"OutputIsTheConsoleInAnotherCaseOnAMountIgnoringCase", {"in.txt", "so.txt"},
     Emptied("SO.TXT"), 3, kRefusal, "so.txt", Bytes(0),
     ConsoleGains::kNothing, kConsoleIdentity,
     Mount::kPathNumberedIgnoringCase},
    {"UnrelatedFileAsConsoleOnAPathNumberingMount", {"in.txt", "out.txt"},
     Appended("so.txt"), 0, "", "out.txt", Bytes(kInputSize),
     ConsoleGains::kTheScreen, kConsoleIdentity, Mount::kPathNumbered},
    // And where the mount keeps attributes: the run's names looked at
    // first, then the console's file changed through the console's own
    // name, so that the run's name shows its attributes older, as in
    // `stat in.txt; echo x >> IN.TXT; trovel in.txt out.txt >> IN.TXT` and
    // `stat so.txt; trovel in.txt so.txt > SO.TXT`.
    {"InputIsTheConsoleByAHardLinkOnAMountKeepingAttributes",
     {"in.txt", "out.txt"}, Appended("link.txt"), 3, kRefusal, "out.txt",
     kNoOutput, ConsoleGains::kNothing, kConsoleIdentity,
     Mount::kPathNumberedKeepingAttributes},
    {"InputIsTheConsoleByAHardLinkOnAMountKeepingAttributesLong",
     {"in.txt", "out.txt"}, Appended("link.txt"), 3, kRefusal, "out.txt",
     kNoOutput, ConsoleGains::kNothing, kConsoleIdentity,
     Mount::kPathNumberedKeepingAttributesLong},
    {"InputIsTheConsoleInAnotherCaseOnAMountKeepingAttributes",
     {"in.txt", "out.txt"}, Appended("IN.TXT"), 3, kRefusal, "out.txt",
     kNoOutput, ConsoleGains::kNothing, kConsoleIdentity,
     Mount::kPathNumberedIgnoringCaseKeepingAttributes},
    {"InputIsTheConsoleInAnotherCaseOnAMountKeepingAttributesLong",
     {"in.txt", "out.txt"}, Appended("IN.TXT"), 3, kRefusal, "out.txt",
     kNoOutput, ConsoleGains::kNothing, kConsoleIdentity,
     Mount::kPathNumberedIgnoringCaseKeepingAttributesLong},
    {"OutputIsTheConsoleInAnotherCaseOnAMountKeepingAttributes",
     {"in.txt", "so.txt"}, Emptied("SO.TXT"), 3, kRefusal, "so.txt", Bytes(0),
     ConsoleGains::kNothing, kConsoleIdentity,
     Mount::kPathNumberedIgnoringCaseKeepingAttributes},
    {"OutputIsTheConsoleInAnotherCaseOnAMountKeepingAttributesLong",
     {"in.txt", "so.txt"}, Emptied("SO.TXT"), 3, kRefusal, "so.txt", Bytes(0),
     ConsoleGains::kNothing, kConsoleIdentity,
     Mount::kPathNumberedIgnoringCaseKeepingAttributesLong},
    // The control: an unrelated console changed the same way still shows
    // the run's screen.
    {"UnrelatedFileAsConsoleOnAMountKeepingAttributesLong",
     {"in.txt", "out.txt"}, Appended("so.txt"), 0, "", "out.txt",
     Bytes(kInputSize), ConsoleGains::kTheScreen, kConsoleIdentity,
     Mount::kPathNumberedKeepingAttributesLong},
    // The same through sshfs, from an sshd on 127.0.0.1, whose own cache
    // answers for a name that was looked at, however the kernel asks: the
    // names looked at, the file changed through the console's name.
    {"InputIsTheConsoleByAHardLinkOnSshfs", {"in.txt", "out.txt"},
     Appended("link.txt"), 3, kRefusal, "out.txt", kNoOutput,
     ConsoleGains::kNothing, kConsoleIdentity, Mount::kSshfs},
    // sshfs answers for an open file from that cache too, until it opens
    // the file again or the file is written through it.
    {"InputIsTheConsoleByAHardLinkOpenedBeforeTheChangeOnSshfs",
     {"in.txt", "out.txt"}, OpenedBeforeTheChange(Appended("link.txt")), 3,
     kRefusal, "out.txt", kNoOutput, ConsoleGains::kNothing, kConsoleIdentity,
     Mount::kSshfs},
    {"OutputIsTheConsoleByAHardLinkOnSshfs", {"in.txt", "so.txt"},
     Emptied("so_link.txt"), 3, kRefusal, "so.txt", Bytes(0),
     ConsoleGains::kNothing, kConsoleIdentity, Mount::kSshfs},
    {"UnrelatedFileAsConsoleOnSshfs", {"in.txt", "out.txt"},
     Appended("so.txt"), 0, "", "out.txt", Bytes(kInputSize),
     ConsoleGains::kTheScreen, kConsoleIdentity, Mount::kSshfs},
};
// clang-format on

// A folder that may not be searched (mode 0666) until the row ends, so
// that the scratch directory can be removed after it.
class SearchTakenAway {
 public:
  explicit SearchTakenAway(std::string path) : path_(std::move(path)) {
    EXPECT_EQ(chmod(path_.c_str(), 0666), 0);
  }
  SearchTakenAway(const SearchTakenAway&) = delete;
  SearchTakenAway& operator=(const SearchTakenAway&) = delete;
  ~SearchTakenAway() { chmod(path_.c_str(), 0777); }

 private:
  std::string path_;
};

using ConsoleOnRunFileTest = FaultTable<ConsoleRow>;

TEST_P(ConsoleOnRunFileTest, RefusedBeforeAnythingIsPrintedOrEmptied) {
  // so.txt as the tool finds it: `>` has emptied it before the run, or,
  // on a mount that keeps attributes, empties it only after its name was
  // looked at.
  const bool console_emptied = !row.streams.append;
  const bool keeping = KeepsAttributes(row.mount);
  WriteFileBytes(dir / "so.txt",
                 console_emptied && !keeping ? "" : kOldConsole);
  ASSERT_EQ(link((dir / "in.txt").c_str(), (dir / "link.txt").c_str()), 0);
  ASSERT_EQ(link((dir / "so.txt").c_str(), (dir / "so_link.txt").c_str()), 0);
  WriteFileBytes(dir / "notadir", "a regular file");
  ASSERT_EQ(mkdir((dir / "locked").c_str(), 0777), 0);
  WriteFileBytes(dir / "locked/in.txt", OriginalInput());
  const SearchTakenAway locked(dir / "locked");
  if (row.streams.so_txt_write_only) {
    // The test reads it back: as root, the run as nobody.
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to act as another user";
    ASSERT_EQ(chown((dir / "so.txt").c_str(), kNobody, kNoGroup), 0);
    ASSERT_EQ(chmod((dir / "so.txt").c_str(), 0200), 0);
  }
  const RunPlace place(dir, row.mount);
  if (!place.why_not().empty()) GTEST_SKIP() << place.why_not();
  const std::string console_file =
      row.streams.console[0] == '/' ? row.streams.console
                                    : place.path() + "/" + row.streams.console;
  Descriptor early_console;
  if (keeping) {
    // The run's names and the console's, as `stat in.txt link.txt` would.
    Words looked_at = row.words;
    if (row.streams.console[0] != '/') looked_at.push_back(row.streams.console);
    LookAt(place.path(), looked_at);
    if (row.streams.opened_before_the_change) {
      early_console = Descriptor(
          open(console_file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
      ASSERT_GE(early_console.get(), 0) << console_file;
      ChangeThrough(place.path() + "/" + row.words.front());
    } else {
      ChangeThrough(console_file, console_emptied);
    }
  }
  // Its bytes are read beneath the mount, where sshfs's cache cannot cut
  // them short, unless the name is the mount's alone (another case).
  const bool beneath =
      row.streams.console[0] != '/' && FileExists(dir / row.streams.console);
  const std::string console_read =
      beneath ? dir / row.streams.console : console_file;
  const std::optional<std::string> console_before =
      RegularFileBytes(console_read);

  Launch launch{row.words, place.path()};
  launch.unprivileged = row.unprivileged;
  launch.console_file = Redirection{console_file, row.streams.append};
  launch.console_descriptor = early_console.get();
  launch.errors_on_console = row.streams.errors == Streams::kOnTheConsole;
  if (row.streams.errors == Streams::kAppendedAlone) {
    launch.errors_file = Redirection{console_file, true};
  }
  if (row.streams.input_on_standard_input) {
    launch.standard_input = open((dir / "in.txt").c_str(), O_RDONLY);
    ASSERT_GE(launch.standard_input, 0);
  }
  Outcome outcome;
  std::optional<std::string> console_after;
  const RunEvidence run =
      Observe({dir.path(), dir / "in.txt", dir / row.output}, [&] {
        outcome = RunTrovel(launch);
        console_after = RegularFileBytes(console_read);
        RunEnd end = EndOf(outcome, /*console_captured=*/false);
        // The screen of a run that goes on is in the console's file.
        if (row.console_gains == ConsoleGains::kTheScreen && console_before &&
            console_after && IsPrefix(*console_before, *console_after)) {
          end.screen =
              AfterBanner(console_after->substr(console_before->size()));
        }
        return end;
      });
  if (launch.standard_input >= 0) close(launch.standard_input);

  EXPECT_EQ(outcome.exit_code, row.code) << outcome.errors;
  ExpectRunInvariant(run);
  ExpectOutputHolds(run, row.holds);
  EXPECT_EQ(outcome.errors, row.errors);
  if (row.console_gains == ConsoleGains::kNothing) {
    EXPECT_TRUE(console_after == console_before)
        << "console text in " << row.streams.console << ": "
        << (console_after ? console_after->size() : 0) << " bytes, before "
        << (console_before ? console_before->size() : 0);
  } else {
    // After what it held, the screen, which the run invariant has checked.
    ASSERT_TRUE(console_before && console_after);
    EXPECT_TRUE(IsPrefix(*console_before, *console_after))
        << "the console's file lost what it held";
  }
}

INSTANTIATE_TEST_SUITE_P(ConsoleOnARunFile, ConsoleOnRunFileTest,
                         RowsOf(kConsoleRows), RowTitle());

}  // namespace
}  // namespace trovel::testing
