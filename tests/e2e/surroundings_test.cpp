// Runs in hostile or unlucky surroundings: all standard streams closed
// where no /dev/null can be opened, little memory, the console on the
// input or on an existing output, a status query that fails once the
// output could exist. Whatever the surroundings, the input never changes,
// no console byte lands in a file of the run, and exit codes 1 to 3 leave
// no file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/support/run_invariant.h"

#ifndef TROVEL_TOOL_SANITIZED
#error "TROVEL_TOOL_SANITIZED must tell whether the tool has sanitizers"
#endif

namespace trovel::testing {
namespace {

// The words that start a tool built for another machine (qemu-user); the
// first is empty for a tool of this machine.
const char* const kLaunchWords[] = {TROVEL_TOOL_LAUNCHER ""};
bool ToolRunsNatively() { return kLaunchWords[0][0] == '\0'; }

// A program run to its end with all its output thrown away; its exit code,
// or -1.
int Quietly(const Words& words) {
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& word : words) {
      argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts the tool through `sh -c script`, where "$0" "$@" is the tool and
// its words: redirections and limits as a user's shell would set them.
void ThroughShell(Launch* launch, const std::string& script) {
  launch->wrapper = {"sh", "-c", script};
}

// ---------------------------------------------------------------------
// All standard streams closed, and no /dev/null to fill them with: the
// tool's files must stay off descriptors 0 to 2, so that no console text
// is written into them.

const char kNoDevNull[] = "mount -t tmpfs none /dev && exec \"$0\" \"$@\"";

// Why a private mount namespace with an empty /dev cannot be made here;
// empty when it can.
std::string WhyNoPrivateDev() {
  if (ToolIsWindowsProgram()) {
    return std::string(kLinuxOnly) +
           "descriptors 0 and 1 closed, with which Wine does not start";
  }
  if (!RunningAsRoot()) return "an empty /dev needs root (unshare -m)";
  static const bool can =
      Quietly({"unshare", "-m", "sh", "-c",
               "mount -t tmpfs none /dev && test ! -e /dev/null"}) == 0;
  return can ? "" : "unshare -m with a tmpfs on /dev failed here";
}

struct ClosedStreamsCase {
  std::string title;
  Words words;
  std::string input;   // the file the words name first, in the directory
  std::string output;  // the file watched as the output
  int code;
  std::size_t kept;  // the output's length afterwards
};

void PrintTo(const ClosedStreamsCase& c, std::ostream* os) { *os << c.title; }

const std::string kLetter = "PRECIOUS \x80 letter\r\n";

const ClosedStreamsCase kClosedStreamsCases[] = {
    // The input took descriptor 0 and the output, the input again, 1: the
    // refusal was written over the input.
    {"OutputIsTheInput",
     {"letter.txt", "./letter.txt"},
     "letter.txt",
     "letter.txt",
     3,
     kLetter.size()},
    // The output took descriptor 1 and received the error line.
    {"ReadError", {"/proc/./self/mem", "out.txt"}, "", "out.txt", 4, 0},
    {"Conversion",
     {"letter.txt", "out.txt"},
     "letter.txt",
     "out.txt",
     0,
     kLetter.size()},
};

class ClosedStreamsTest : public ::testing::TestWithParam<ClosedStreamsCase> {};

TEST_P(ClosedStreamsTest, NoDevNullNoConsoleTextInAnyFile) {
  const ClosedStreamsCase& c = GetParam();
  const std::string why = WhyNoPrivateDev();
  if (!why.empty()) GTEST_SKIP() << why;
  ScratchDirectory dir;
  WriteFileBytes(dir / "letter.txt", kLetter);
  Launch launch(c.words, dir.path());
  launch.close_standard_input = true;
  launch.console = ConsoleMode::kClosed;
  launch.close_standard_error = true;
  launch.wrapper = {"unshare", "-m", "sh", "-c", kNoDevNull};

  const Outcome outcome = RunTrovel(launch);

  EXPECT_EQ(outcome.exit_code, c.code);
  EXPECT_EQ(ReadFileBytes(dir / "letter.txt"), kLetter) << "the input changed";
  const std::optional<std::string> output = RegularFileBytes(dir / c.output);
  ASSERT_TRUE(output.has_value());
  EXPECT_EQ(output->size(), c.kept);
  const std::string source = c.input.empty() ? "" : kLetter;
  if (c.output != c.input) {
    EXPECT_TRUE(
        IsPrefix(*output, ReferenceConversion(Direction::kDos2Win, source)))
        << "the output holds what is no conversion: " << *output;
  }
}

INSTANTIATE_TEST_SUITE_P(AllStreamsClosed, ClosedStreamsTest,
                         ::testing::ValuesIn(kClosedStreamsCases),
                         [](const auto& test) { return test.param.title; });

// ---------------------------------------------------------------------
// Little memory: every limit gives the loader's own failure before the
// tool runs, error 1 with its screen and no file, or the exact conversion;
// never an abort, a signal from the tool or text on standard error.

enum class LimitKind { kData, kAddressSpace };

struct LimitSweep {
  std::string title;
  LimitKind kind;
  unsigned first_kib;
  unsigned last_kib;
  unsigned step_kib;
};

void PrintTo(const LimitSweep& c, std::ostream* os) { *os << c.title; }

const LimitSweep kLimitSweeps[] = {
    {"DataLimit", LimitKind::kData, 0, 1024, 8},
    {"AddressSpaceLimit", LimitKind::kAddressSpace, 1024, 8192, 64},
};

// What one limit gave.
enum class LimitResult { kLoaderFailed, kNotEnoughMemory, kConverted, kOther };

class MemoryLimitTest : public ::testing::TestWithParam<LimitSweep> {};

TEST_P(MemoryLimitTest, LoaderFailureOrErrorOneOrTheExactConversion) {
  const LimitSweep& sweep = GetParam();
  if (ToolIsWindowsProgram()) {
    GTEST_SKIP() << kLinuxOnly << "Wine needs far more memory than the tool";
  }
  if (TROVEL_TOOL_SANITIZED) {
    GTEST_SKIP() << "the sanitizers' runtime reserves memory of its own";
  }
  if (!ToolRunsNatively()) {
    GTEST_SKIP() << "the emulator, not the tool, would meet the limit";
  }
  ScratchDirectory dir;
  const std::string source = PatternBytes(70000);  // two blocks and a part
  WriteFileBytes(dir / "in.txt", source);
  const std::string exact = ReferenceConversion(Direction::kDos2Win, source);
  const std::vector<std::string> entries_before = dir.Entries();
  const char* const option = sweep.kind == LimitKind::kData ? "-d" : "-v";

  int counts[4] = {};
  LimitResult first = LimitResult::kOther;
  LimitResult last = LimitResult::kOther;
  for (unsigned kib = sweep.first_kib; kib <= sweep.last_kib;
       kib += sweep.step_kib) {
    SCOPED_TRACE("limit " + std::to_string(kib) + " KiB");
    Launch launch({"in.txt", "out.txt"}, dir.path());
    ThroughShell(&launch, std::string("ulimit ") + option + " " +
                              std::to_string(kib) + " && exec \"$0\" \"$@\"");
    const Outcome outcome = RunTrovel(launch);
    const std::optional<std::string> output = RegularFileBytes(dir / "out.txt");
    LimitResult result = LimitResult::kOther;
    const bool silent = outcome.console.empty() && !output.has_value();
    // The loader's own failure, before the tool printed a byte: its message
    // and exit code 127, or SIGSEGV with nothing said at all.
    const bool loader_failed =
        silent && ((outcome.exit_code == 127 && !outcome.errors.empty()) ||
                   (outcome.signal == SIGSEGV && outcome.errors.empty()));
    if (loader_failed) {
      result = LimitResult::kLoaderFailed;
    } else if (outcome.exit_code == 1) {
      result = LimitResult::kNotEnoughMemory;
      EXPECT_EQ(AfterBanner(outcome.console),
                ErrorScreenTail(1, ErrorMessage(1)));
      EXPECT_EQ(dir.Entries(), entries_before) << "error 1 made a file";
      EXPECT_EQ(outcome.errors, "");
    } else if (outcome.exit_code == 0) {
      result = LimitResult::kConverted;
      EXPECT_EQ(AfterBanner(outcome.console), kSuccessScreenTail);
      EXPECT_TRUE(output == exact) << "exit 0 without the exact conversion";
      EXPECT_EQ(outcome.errors, "");
    } else {
      ADD_FAILURE() << "exit " << outcome.exit_code << ", signal "
                    << outcome.signal << ", standard error: " << outcome.errors;
    }
    EXPECT_TRUE(ReadFileBytes(dir / "in.txt") == source) << "the input changed";
    if (kib == sweep.first_kib) first = result;
    last = result;
    ++counts[static_cast<int>(result)];
    unlink((dir / "out.txt").c_str());
  }
  // The sweep spans the whole range: from a limit under which nothing
  // starts to one under which the run succeeds.
  EXPECT_EQ(first, LimitResult::kLoaderFailed);
  EXPECT_EQ(last, LimitResult::kConverted);
  RecordProperty("limits_with_error_1",
                 counts[static_cast<int>(LimitResult::kNotEnoughMemory)]);
}

INSTANTIATE_TEST_SUITE_P(LittleMemory, MemoryLimitTest,
                         ::testing::ValuesIn(kLimitSweeps),
                         [](const auto& test) { return test.param.title; });

// ---------------------------------------------------------------------
// The console on a file of the run. A regular file that is the input or
// an existing output refuses the run with exit 3 before anything is
// printed or emptied: standard output gets nothing, and the error line
// goes to standard error unless that is one of those files too.

const std::string kRefusalLine = "** ERROR 3: can't write output file.\r\n";

struct ConsoleCase {
  std::string title;
  Words words;
  std::string redirection;  // of the tool's standard streams, in sh
  int code;
  bool refusal_on_error_stream;  // the refusal line on standard error
  std::string console_file;      // the regular file that was the console
  bool console_gets_screen;      // it gains the banner and the success tail
};

void PrintTo(const ConsoleCase& c, std::ostream* os) { *os << c.title; }

const ConsoleCase kConsoleCases[] = {
    // The output is the console's own file, by its name in /dev.
    {"OutputIsTheConsoleAppended",
     {"in.txt", "/dev/stdout"},
     ">> so.txt",
     3,
     true,
     "so.txt",
     false},
    {"OutputIsTheConsoleEmptiedByTheShell",
     {"in.txt", "/dev/stdout"},
     "> so.txt",
     3,
     true,
     "so.txt",
     false},
    // An existing output named as such, also the console.
    {"ExistingOutputIsTheConsole",
     {"in.txt", "so.txt"},
     ">> so.txt",
     3,
     true,
     "so.txt",
     false},
    // The console on the input: the banner would change the input.
    {"InputIsTheConsole",
     {"in.txt", "out.txt"},
     ">> in.txt",
     3,
     true,
     "in.txt",
     false},
    {"InputIsTheConsoleByAHardLink",
     {"in.txt", "out.txt"},
     ">> link.txt",
     3,
     true,
     "link.txt",
     false},
    // Standard error on the input as well: the line goes nowhere.
    {"InputIsTheConsoleAndTheErrorStream",
     {"in.txt", "out.txt"},
     ">> in.txt 2>&1",
     3,
     false,
     "in.txt",
     false},
    {"OutputIsTheConsoleAndTheErrorStream",
     {"in.txt", "so.txt"},
     ">> so.txt 2>> so.txt",
     3,
     false,
     "so.txt",
     false},
    // A console that is no file of the run works as before.
    {"UnrelatedFileAsConsole",
     {"in.txt", "out.txt"},
     ">> so.txt",
     0,
     false,
     "so.txt",
     true},
    {"DevNullAsConsole",
     {"in.txt", "out.txt"},
     "> /dev/null",
     0,
     false,
     "",
     false},
    // The input reached through standard input's name in /dev (with a dot,
    // or .TXT would be added), while the console is that file too.
    {"InputNamedAsStandardInputIsTheConsole",
     {"/dev/./stdin", "out.txt"},
     "< in.txt >> in.txt",
     3,
     true,
     "in.txt",
     false},
};

const std::string kOldConsole = "what the console file held before\n";

class ConsoleOnRunFileTest : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(ConsoleOnRunFileTest, RefusedBeforeAnythingIsPrintedOrEmptied) {
  const ConsoleCase& c = GetParam();
  if (ToolIsWindowsProgram() && c.code == 3) {
    // Wine hands a standard output redirected by the shell to a Windows
    // program as a handle whose volume serial number and file index it
    // does not give (GetFileInformationByHandle fails), so trovel.exe
    // cannot tell there which file its console is, and takes it for none
    // of the run's files.
    GTEST_SKIP() << kLinuxOnly
                 << "the identity of a redirected standard output";
  }
  ScratchDirectory dir;
  const std::string source = PatternBytes(70000);
  WriteFileBytes(dir / "in.txt", source);
  WriteFileBytes(dir / "so.txt", kOldConsole);
  ASSERT_EQ(link((dir / "in.txt").c_str(), (dir / "link.txt").c_str()), 0);
  const std::vector<std::string> entries_before = dir.Entries();
  const bool console_is_input =
      c.console_file == "in.txt" || c.console_file == "link.txt";
  // "> so.txt" empties the file before the tool starts.
  const std::string console_before =
      c.console_file.empty()                               ? ""
      : console_is_input                                   ? source
      : c.redirection[0] == '>' && c.redirection[1] == ' ' ? ""
                                                           : kOldConsole;

  Launch launch(c.words, dir.path());
  ThroughShell(&launch, "exec \"$0\" \"$@\" " + c.redirection);
  const Outcome outcome = RunTrovel(launch);

  EXPECT_EQ(outcome.exit_code, c.code) << outcome.errors;
  EXPECT_EQ(outcome.console, "") << "the harness's console is not in use";
  EXPECT_TRUE(ReadFileBytes(dir / "in.txt") == source) << "the input changed";
  if (c.code == 3) {
    EXPECT_EQ(outcome.errors, c.refusal_on_error_stream ? kRefusalLine : "");
    EXPECT_EQ(dir.Entries(), entries_before) << "a file was created";
    if (!c.console_file.empty()) {
      const std::string console_after = ReadFileBytes(dir / c.console_file);
      EXPECT_TRUE(console_after == console_before)
          << "console text in a file of the run: "
          << console_after.size() -
                 std::min(console_after.size(), console_before.size())
          << " bytes more";
    }
  } else {
    EXPECT_EQ(outcome.errors, "");
    EXPECT_TRUE(RegularFileBytes(dir / "out.txt") ==
                ReferenceConversion(Direction::kDos2Win, source));
    if (c.console_gets_screen) {
      const std::string console = ReadFileBytes(dir / c.console_file);
      ASSERT_EQ(console.compare(0, kOldConsole.size(), kOldConsole), 0);
      EXPECT_EQ(AfterBanner(console.substr(kOldConsole.size())),
                kSuccessScreenTail);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ConsoleOnARunFile, ConsoleOnRunFileTest,
                         ::testing::ValuesIn(kConsoleCases),
                         [](const auto& test) { return test.param.title; });

// ---------------------------------------------------------------------
// A status query of the input that fails after the output could have been
// created. Every query that can refuse the run comes before the output
// exists, so whichever query fails, the run ends with error 2 before any
// file is made, or error 4 with a prefix of the conversion, or converts:
// never error 3 with an empty output.

struct StatusFaultCase {
  std::string title;
  int when;             // which status query of in.dat fails
  ConsoleMode console;  // a file, or a pipe (as on a terminal)
};

void PrintTo(const StatusFaultCase& c, std::ostream* os) { *os << c.title; }

const StatusFaultCase kStatusFaultCases[] = {
    {"FirstQueryConsoleAFile", 1, ConsoleMode::kCaptured},
    {"SecondQueryConsoleAFile", 2, ConsoleMode::kCaptured},
    {"ThirdQueryConsoleAFile", 3, ConsoleMode::kCaptured},
    {"FirstQueryConsoleAPipe", 1, ConsoleMode::kBrokenPipe},
    {"SecondQueryConsoleAPipe", 2, ConsoleMode::kBrokenPipe},
    {"ThirdQueryConsoleAPipe", 3, ConsoleMode::kBrokenPipe},
};

class InputStatusFaultTest : public ::testing::TestWithParam<StatusFaultCase> {
};

TEST_P(InputStatusFaultTest, ExitThreeCreatesNothing) {
  const StatusFaultCase& c = GetParam();
  if (ToolIsWindowsProgram()) {
    GTEST_SKIP() << kLinuxOnly << "fstat (Wine's server answers the size)";
  }
  if (StraceWithInjection().empty()) {
    GTEST_SKIP() << "strace with fault injection is missing";
  }
  ScratchDirectory dir;
  RunEvidence evidence;
  evidence.source = PatternBytes(100000);
  WriteFileBytes(dir / "in.dat", evidence.source);
  evidence.entries_before = dir.Entries();
  Launch launch({"in.dat", "new.dat"}, dir.path());
  launch.console = c.console;
  launch.wrapper = {"env",
                    "ASAN_OPTIONS=detect_leaks=0",
                    "strace",
                    "-o",
                    "/dev/null",
                    "-P",
                    "in.dat",
                    "-e",
                    "trace=%fstat",
                    "-e",
                    "inject=%fstat:error=EIO:when=" + std::to_string(c.when)};

  const Outcome outcome = RunTrovel(launch);

  evidence.exit_code = outcome.exit_code;
  if (c.console == ConsoleMode::kCaptured) {
    evidence.screen = AfterBanner(outcome.console);
  }
  evidence.input_after = RegularFileBytes(dir / "in.dat");
  evidence.output_after = RegularFileBytes(dir / "new.dat");
  evidence.entries_after = dir.Entries();
  // With the console in a file, the first query is the one by name that
  // compares the input with the console; the open files are compared all
  // the same, so its failure only lets the run go on.
  EXPECT_TRUE(outcome.exit_code == 0 || outcome.exit_code == 2 ||
              outcome.exit_code == 4)
      << "exit " << outcome.exit_code << ": " << outcome.errors;
  ExpectRunInvariant(evidence);
  if (outcome.exit_code == 4) {
    EXPECT_TRUE(evidence.output_after.has_value()) << "error 4 with no output";
  }
}

INSTANTIATE_TEST_SUITE_P(FailingStatusQuery, InputStatusFaultTest,
                         ::testing::ValuesIn(kStatusFaultCases),
                         [](const auto& test) { return test.param.title; });

}  // namespace
}  // namespace trovel::testing
