// The faults the built binary meets in real use, as one table: full and
// limited disks, failing and interrupted reads and writes, odd files as
// input and output, refused permissions, a console that has gone, a
// keyboard break, an input that changes while it is read. Every row is
// checked by the one run invariant (tests/support/run_invariant.h) and by
// the output length that its fault must leave.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "tests/e2e/harness.h"
#include "tests/support/run_invariant.h"

namespace trovel::testing {
namespace {

constexpr std::size_t kBlock = 32768;
constexpr std::size_t kInputSize = 100000;  // three whole blocks and a part
constexpr std::size_t kNoFile = ~std::size_t{0};  // kept: no output at all

// One row's run: the directory, how the tool is started, and what the row
// knows about the bytes that the run reads and writes.
struct FaultRun {
  ScratchDirectory dir;
  Launch launch{{"in.txt", "out.txt"}, dir.path()};
  std::string input = "in.txt";  // the names watched for the invariant
  std::string output = "out.txt";
  std::optional<std::string> fed;      // the input's bytes, when not a file
  std::optional<std::string> drained;  // what an output FIFO delivered
  bool input_changed = false;          // by the row, during the run
  bool needs_strace = false;
  int break_after_blocks = -1;  // for the keyboard break rows
  std::string linux_only;       // what the row needs that trovel.exe lacks

  void Use(Words words) {
    input = words[0];
    output = words.size() > 1 ? words[1] : output;
    launch.arguments = std::move(words);
  }

  // Runs the tool under strace, which makes the listed calls on `path`
  // fail as `fault` says (`error=EIO:when=2`: the second call fails).
  // strace counts only the calls on that file; it must exist beforehand.
  void Inject(const Words& paths, const std::string& calls,
              const std::string& fault) {
    needs_strace = true;
    // LeakSanitizer cannot work under a tracer; leaks are not the point.
    launch.wrapper = {"env", "ASAN_OPTIONS=detect_leaks=0", "strace", "-o",
                      "/dev/null"};
    for (const std::string& path : paths) {
      if (!FileExists(dir / path)) WriteFileBytes(dir / path, "old output");
      launch.wrapper.insert(launch.wrapper.end(), {"-P", path});
    }
    launch.wrapper.insert(
        launch.wrapper.end(),
        {"-e", "trace=" + calls, "-e", "inject=" + calls + ":" + fault});
  }
};

struct FaultCase {
  std::string title;
  int code;
  std::optional<std::size_t> kept;  // the output's length, when it is known
  void (*arrange)(FaultRun& run);
  Outcome (*drive)(FaultRun& run) = nullptr;  // nullptr: run to the end
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.title; }

// A file that is regular after following links, or no file at all, keeps
// what is written into it; a device or a FIFO does not.
bool KeepsContent(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode);
}

std::size_t SizeOf(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0
             ? static_cast<std::size_t>(status.st_size)
             : 0;
}

template <typename Condition>
bool WaitFor(Condition condition) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The input is a FIFO fed one block at a time; once the output holds the
// blocks fed, the run gets a keyboard break. With no block fed, the break
// comes while the tool waits in the open of the FIFO.
Outcome BreakAfterBlocks(FaultRun& run) {
  std::string fed;
  int writer = -1;
  if (run.break_after_blocks > 0) {
    // Held open before the tool starts (O_RDWR, which Linux allows without
    // a reader): Wine opens a FIFO without waiting for a writer and would
    // otherwise find its end at once.
    writer = open((run.dir / "pipe.in").c_str(), O_RDWR);
    EXPECT_GE(writer, 0);
  }
  RunningTrovel running(run.launch);
  if (run.break_after_blocks == 0) {
    EXPECT_TRUE(WaitFor([&] {
      return running.ConsoleSoFar().find("progress...") != std::string::npos;
    }));
  } else {
    for (int block = 0; block < run.break_after_blocks; ++block) {
      const std::string bytes =
          PatternBytes(kBlock, 7u + static_cast<unsigned>(block));
      EXPECT_EQ(write(writer, bytes.data(), bytes.size()),
                static_cast<ssize_t>(bytes.size()));
      fed += bytes;
      EXPECT_TRUE(
          WaitFor([&] { return SizeOf(run.dir / "out.txt") == fed.size(); }));
    }
  }
  running.SendSignal(SIGINT);
  if (run.launch.ignore_keyboard_break && writer >= 0) {
    const std::string tail = PatternBytes(100, 3);
    EXPECT_EQ(write(writer, tail.data(), tail.size()), 100);
    fed += tail;
    close(writer);  // the run goes on to the end of its input
    writer = -1;
  }
  // Otherwise the input ends only after the run: its end must not race the
  // break, which Wine hands to a thread of its own.
  Outcome outcome = running.Wait();
  if (writer >= 0) close(writer);
  run.fed = fed;
  return outcome;
}

// Makes the break rows: the input is the FIFO pipe.in.
void FifoInput(FaultRun& run, int blocks) {
  ASSERT_EQ(mkfifo((run.dir / "pipe.in").c_str(), 0666), 0);
  run.Use({"pipe.in", "out.txt"});
  run.break_after_blocks = blocks;
}

// The output is a FIFO of the smallest size, so the tool, having read its
// first block, waits in the write of it. Meanwhile the input is changed as
// `change` says, and then the output is drained to its end.
Outcome ChangeInputWhileRead(FaultRun& run,
                             const std::function<void(FaultRun&)>& change) {
  const std::string fifo = run.dir / "out.txt";
  // Opened for reading and writing, the FIFO opens at once and keeps its
  // small size until the tool has it open too.
  const int holder = open(fifo.c_str(), O_RDWR);
  EXPECT_GE(holder, 0);
  EXPECT_GE(fcntl(holder, F_SETPIPE_SZ, 4096), 0);
  RunningTrovel running(run.launch);
  // The tool's first bytes: it is in its first write. Waiting is bounded,
  // since this end, open for writing too, never sees the end of the FIFO.
  pollfd ready{holder, POLLIN, 0};
  char first = 0;
  if (poll(&ready, 1, 30000) != 1 || read(holder, &first, 1) != 1) {
    ADD_FAILURE() << "the tool wrote nothing into the output FIFO";
    close(holder);
    return running.Wait();
  }
  const int reader = open(fifo.c_str(), O_RDONLY);
  close(holder);
  change(run);
  run.input_changed = true;
  std::string drained(1, first);
  char piece[4096];
  ssize_t got;
  while ((got = read(reader, piece, sizeof piece)) > 0) {
    drained.append(piece, static_cast<std::size_t>(got));
  }
  close(reader);
  run.drained = drained;
  return running.Wait();
}

void OutputFifo(FaultRun& run) {
  ASSERT_EQ(mkfifo((run.dir / "out.txt").c_str(), 0666), 0);
}

const std::string& OriginalInput() {
  static const std::string bytes = PatternBytes(kInputSize);
  return bytes;
}

const FaultCase kFaultCases[] = {
    // Files of other kinds as input and output.
    {"DirectoryAsInput", 2, std::nullopt,
     [](FaultRun& r) {
       mkdir((r.dir / "d").c_str(), 0777);
       r.Use({"d/.", "out.txt"});
     }},
    {"DirectoryAsOutput", 3, std::nullopt,
     [](FaultRun& r) {
       mkdir((r.dir / "d").c_str(), 0777);
       r.Use({"in.txt", "d"});
     }},
    {"DeviceAsInput", 0, 0,
     [](FaultRun& r) {
       r.Use({"/dev/./null", "out.txt"});
     }},
    {"DeviceAsOutput", 0, std::nullopt,
     [](FaultRun& r) {
       r.Use({"in.txt", "/dev/./null"});
     }},
    {"FullDeviceAsOutput", 5, std::nullopt,
     [](FaultRun& r) {
       r.Use({"in.txt", "/dev/full"});
     }},
    {"DanglingSymlinkAsInput", 2, std::nullopt,
     [](FaultRun& r) {
       ASSERT_EQ(symlink("gone.txt", (r.dir / "link.txt").c_str()), 0);
       r.Use({"link.txt", "out.txt"});
     }},
    {"SymlinkLoopAsInput", 2, std::nullopt,
     [](FaultRun& r) {
       ASSERT_EQ(symlink("loop.txt", (r.dir / "loop.txt").c_str()), 0);
       r.Use({"loop.txt", "out.txt"});
     }},
    // Like the shell's `>`, the output is created where the link points.
    {"DanglingSymlinkAsOutput", 0, kInputSize,
     [](FaultRun& r) {
       ASSERT_EQ(symlink("made.txt", (r.dir / "out.txt").c_str()), 0);
     }},
    // A read that fails where the file begins: /proc/self/mem at offset 0.
    {"ReadErrorAtOnce", 4, 0,
     [](FaultRun& r) {
       r.Use({"/proc/self/./mem", "out.txt"});
       r.fed = "";
     }},
    // All three standard streams closed: the input and the output take
    // descriptors 0 and 1, and the error line must not land in the output.
    {"ReadErrorWithStandardStreamsClosed", 4, 0,
     [](FaultRun& r) {
       r.Use({"/proc/self/./mem", "out.txt"});
       r.fed = "";
       r.launch.close_standard_input = true;
       r.launch.console = ConsoleMode::kClosed;
       r.launch.close_standard_error = true;
     }},
    // Limits and refusals of the system.
    {"FileSizeLimitInTheMiddleOfABlock", 5, 40000,
     [](FaultRun& r) { r.launch.file_size_limit = 40000; }},
    {"UnreadableInput", 2, std::nullopt,
     [](FaultRun& r) {
       chmod((r.dir / "in.txt").c_str(), 0000);
       r.launch.unprivileged = true;
     }},
    {"ReadOnlyInputConverts", 0, kInputSize,
     [](FaultRun& r) {
       chmod((r.dir / "in.txt").c_str(), 0444);
       r.launch.unprivileged = true;
     }},
    {"OutputInReadOnlyDirectory", 3, std::nullopt,
     [](FaultRun& r) {
       mkdir((r.dir / "locked").c_str(), 0555);
       r.Use({"in.txt", "locked/out.txt"});
       r.launch.unprivileged = true;
     }},
    {"ReadOnlyOutputFile", 3, std::nullopt,
     [](FaultRun& r) {
       WriteFileBytes(r.dir / "out.txt", "an old output");
       chmod((r.dir / "out.txt").c_str(), 0444);
       r.launch.unprivileged = true;
     }},
    // The console: closed, or a pipe whose reader has gone.
    {"ClosedConsole", 0, kInputSize,
     [](FaultRun& r) { r.launch.console = ConsoleMode::kClosed; }},
    {"BrokenConsole", 0, kInputSize,
     [](FaultRun& r) { r.launch.console = ConsoleMode::kBrokenPipe; }},
    {"BrokenConsoleAndFullDevice", 5, std::nullopt,
     [](FaultRun& r) {
       r.Use({"in.txt", "/dev/full"});
       r.launch.console = ConsoleMode::kBrokenPipe;
     }},
    // Faults injected by strace into the calls on one file.
    {"ReadFailsAtOnce", 4, 0,
     [](FaultRun& r) { r.Inject({"in.txt"}, "read", "error=EIO:when=1"); }},
    {"ReadFailsAfterOneBlock", 4, kBlock,
     [](FaultRun& r) { r.Inject({"in.txt"}, "read", "error=EIO:when=2"); }},
    {"SizeQueryFailsAfterOneBlock", 4, kBlock,
     // the third status query of the input is the first after a block
     [](FaultRun& r) {
       r.Inject({"in.txt"}, "%fstat", "error=EIO:when=3");
       r.linux_only = "fstat (Wine's server answers the size)";
     }},
    {"WriteFailsAtOnce", 5, 0,
     [](FaultRun& r) { r.Inject({"out.txt"}, "write", "error=EIO:when=1"); }},
    {"DiskFullAfterOneBlock", 5, kBlock,
     [](FaultRun& r) {
       r.Inject({"out.txt"}, "write", "error=ENOSPC:when=2");
     }},
    {"WriteStoresNothing", 5, 2 * kBlock,
     [](FaultRun& r) {
       r.Inject({"out.txt"}, "write", "retval=0:when=3");
       r.linux_only = "a write that stores nothing (Wine writes again)";
     }},
    {"OutputCannotBeEmptied", 3, std::nullopt,
     [](FaultRun& r) {
       r.Inject({"out.txt"}, "ftruncate", "error=EIO");
       r.linux_only = "ftruncate (Wine's server empties the file)";
     }},
    {"OutputCloseFails", 5, kInputSize,
     [](FaultRun& r) {
       r.Inject({"out.txt"}, "close", "error=EIO:when=1");
       r.linux_only = "close (Wine's server closes the file)";
     }},
    {"EveryOpenInterruptedOnce", 0, kInputSize,
     [](FaultRun& r) {
       r.Inject({"in.txt", "out.txt"}, "openat", "error=EINTR:when=1+2");
     }},
    {"EveryReadAndWriteInterruptedOnce", 0, kInputSize,
     [](FaultRun& r) {
       r.Inject({"in.txt", "out.txt"}, "read,write", "error=EINTR:when=1+2");
     }},
    // A keyboard break at several points of a slowly fed FIFO input.
    {"BreakBeforeTheInputOpens", 255, kNoFile,
     [](FaultRun& r) {
       FifoInput(r, 0);
       r.linux_only = "an open that waits for a FIFO's writer";
     },
     BreakAfterBlocks},
    {"BreakAfterOneBlock", 255, kBlock, [](FaultRun& r) { FifoInput(r, 1); },
     BreakAfterBlocks},
    {"BreakAfterThreeBlocks", 255, 3 * kBlock,
     [](FaultRun& r) { FifoInput(r, 3); }, BreakAfterBlocks},
    {"BreakIgnoredAtStart", 0, kBlock + 100,
     [](FaultRun& r) {
       FifoInput(r, 1);
       r.launch.ignore_keyboard_break = true;
       // On Windows a parent sets the inherited flag that ignores Ctrl-C;
       // Wine does not reliably derive it from an ignored SIGINT.
       r.linux_only = "an ignored SIGINT";
     },
     BreakAfterBlocks},
    // The input changed by another program after its first block was read:
    // the run ends, with the bytes that were there.
    {"InputCutShortWhileRead", 0, 40000, OutputFifo,
     [](FaultRun& r) {
       return ChangeInputWhileRead(r, [](FaultRun& run) {
         ASSERT_EQ(truncate((run.dir / "in.txt").c_str(), 40000), 0);
         run.fed = OriginalInput().substr(0, 40000);
       });
     }},
    {"InputEmptiedWhileRead", 0, kBlock, OutputFifo,
     [](FaultRun& r) {
       return ChangeInputWhileRead(r, [](FaultRun& run) {
         ASSERT_EQ(truncate((run.dir / "in.txt").c_str(), 0), 0);
         run.fed = OriginalInput().substr(0, kBlock);
       });
     }},
    {"InputRemovedWhileRead", 0, kInputSize, OutputFifo,
     [](FaultRun& r) {
       return ChangeInputWhileRead(r, [](FaultRun& run) {
         ASSERT_EQ(unlink((run.dir / "in.txt").c_str()), 0);
         run.fed = OriginalInput();
       });
     }},
};

bool StraceCanInject() {
  static const bool can = !StraceWithInjection().empty();
  return can;
}

// What a row needs that trovel.exe under Wine cannot have; empty when
// the row runs there too. The strace rows whose calls Wine makes as the
// tool does (read, write) run there as well, and reach the Windows side's
// error paths.
std::string LinuxOnlyNeed(const FaultRun& run) {
  if (run.launch.unprivileged) return "POSIX users";
  if (run.launch.file_size_limit) return "ulimit -f (Wine dies of SIGXFSZ)";
  if (run.launch.close_standard_input &&
      run.launch.console == ConsoleMode::kClosed) {
    return "descriptors 0 and 1 closed, with which Wine does not start";
  }
  return run.linux_only;
}

class FaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultTest, EndsWithItsCodeAndLeavesWhatTheCodePromises) {
  const FaultCase& c = GetParam();
  FaultRun run;
  WriteFileBytes(run.dir / "in.txt", OriginalInput());
  c.arrange(run);
  if (HasFatalFailure()) return;
  if (ToolIsWindowsProgram() && !LinuxOnlyNeed(run).empty()) {
    GTEST_SKIP() << kLinuxOnly << LinuxOnlyNeed(run);
  }
  if (run.needs_strace && !StraceCanInject()) {
    GTEST_SKIP() << "strace with fault injection is missing";
  }
  // Only the scratch directory's files are read back: not /dev, /proc.
  const bool input_is_ours = run.input.front() != '/';
  const std::string input = run.dir / run.input;
  const std::string output =
      run.output.front() == '/' ? run.output : run.dir / run.output;
  RunEvidence evidence;
  if (input_is_ours) evidence.source = RegularFileBytes(input).value_or("");
  evidence.output_kept = KeepsContent(output);
  evidence.output_before = RegularFileBytes(output);
  evidence.entries_before = run.dir.Entries();

  const Outcome outcome = c.drive ? c.drive(run) : RunTrovel(run.launch);

  evidence.exit_code = outcome.exit_code;
  if (run.launch.console == ConsoleMode::kCaptured) {
    evidence.screen = AfterBanner(outcome.console);
  }
  if (run.fed) evidence.source = *run.fed;
  if (input_is_ours && !run.input_changed) {
    evidence.input_after = RegularFileBytes(input);
  }
  evidence.output_after = RegularFileBytes(output);
  if (run.drained) {
    evidence.output_kept = true;
    evidence.output_after = run.drained;
  }
  evidence.entries_after = run.dir.Entries();

  EXPECT_EQ(outcome.exit_code, c.code) << outcome.errors;
  ExpectRunInvariant(evidence);
  if (!run.needs_strace) {  // strace writes notes of its own there
    EXPECT_EQ(outcome.errors, "");
  }
  if (c.kept == kNoFile) {
    EXPECT_FALSE(evidence.output_after.has_value()) << "an output was made";
  } else if (c.kept) {
    ASSERT_TRUE(evidence.output_after.has_value()) << "no output";
    EXPECT_EQ(evidence.output_after->size(), *c.kept);
  }
}

INSTANTIATE_TEST_SUITE_P(RealFaults, FaultTest,
                         ::testing::ValuesIn(kFaultCases),
                         [](const auto& test) { return test.param.title; });

}  // namespace
}  // namespace trovel::testing
