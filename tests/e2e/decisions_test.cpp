// The behaviours the README lists as decisions: words and names, the
// same-file refusal, inputs without a size, permissions and standard
// descriptors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support/reference_mapping.h"

namespace trovel::testing {
namespace {

std::string Dos2WinOf(const std::string& text) {
  return ReferenceConversion(Direction::kDos2Win, text);
}

// The writing end of a FIFO, held open before the tool starts (O_RDWR,
// which Linux allows without a reader): Wine opens a FIFO without waiting
// for a writer and would otherwise find its end at once.
int OpenFifoWriterAhead(const std::string& path) {
  return open(path.c_str(), O_RDWR);
}

// Decision 1: the words are the arguments as delivered; empty ones vanish.
TEST(DecisionsTest, EmptyArgumentsAreSkippedAndQuotedSpacesKept) {
  ScratchDirectory dir;
  WriteFileBytes(dir / "my letter.txt", "\x80");
  const Outcome outcome =
      RunTrovel({{"", "my letter.txt", "", "my copy.txt"}, dir.path()});
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(ReadFileBytes(dir / "my copy.txt"), "\xc0");
}

// Decision 2: 255 bytes is the longest name; 256 fails (see errors_test).
TEST(DecisionsTest, NamesOfExactly255BytesAreUsed) {
  ScratchDirectory dir;
  const std::string in = std::string(251, 'i') + ".txt";
  const std::string out = std::string(251, 'o') + ".txt";
  ASSERT_EQ(in.size(), 255u);
  WriteFileBytes(dir / in, "\xa0");
  const Outcome outcome = RunTrovel({{in, out}, dir.path()});
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(ReadFileBytes(dir / out), "\xe0");
}

// Decision 3, read-only inputs and the permission refusals, decision 6,
// interrupted and short writes and a console without a reader, decision 7,
// keyboard breaks, and decision 10, the checked close, are rows of the
// fault table in faults_test.cpp.

// Decision 4: an output that is the input is refused before it is emptied.
struct SameFileCase {
  std::string title;
  Words words;
};
void PrintTo(const SameFileCase& c, std::ostream* os) { *os << c.title; }

class SameFileTest : public ::testing::TestWithParam<SameFileCase> {};

TEST_P(SameFileTest, IsRefusedAsError3WithTheInputUnchanged) {
  ScratchDirectory dir;
  const std::string input = PatternBytes(50000);
  WriteFileBytes(dir / "x.001", input);
  ASSERT_EQ(link((dir / "x.001").c_str(), (dir / "hard.txt").c_str()), 0);
  ASSERT_EQ(symlink("x.001", (dir / "soft.txt").c_str()), 0);
  mkdir((dir / "sub").c_str(), 0777);
  const Words before = dir.Entries();

  const Outcome outcome = RunTrovel({GetParam().words, dir.path()});

  EXPECT_EQ(outcome.exit_code, 3);
  EXPECT_EQ(AfterBanner(outcome.console),
            ErrorScreenTail(3, "can't write output file."));
  EXPECT_EQ(ReadFileBytes(dir / "x.001"), input);
  EXPECT_EQ(dir.Entries(), before);
}

INSTANTIATE_TEST_SUITE_P(
    OneFileTwoNames, SameFileTest,
    ::testing::Values(SameFileCase{"SameText", {"x.001", "x.001"}},
                      SameFileCase{"HardLink", {"x.001", "hard.txt"}},
                      SameFileCase{"SymbolicLink", {"x.001", "soft.txt"}},
                      SameFileCase{"LinkAsInput", {"soft.txt", "x.001"}},
                      SameFileCase{"DotPath", {"x.001", "./x.001"}},
                      SameFileCase{"ParentPath", {"x.001", "sub/../x.001"}},
                      SameFileCase{"Backwards",
                                   {"x.001", "/BACK", "hard.txt"}}),
    [](const auto& test) { return test.param.title; });

// Decision 5: inputs that report no size are read until they end.
TEST(DecisionsTest, FifoInputIsReadToItsEndInManyPieces) {
  ScratchDirectory dir;
  ASSERT_EQ(mkfifo((dir / "pipe.in").c_str(), 0666), 0);
  const std::string input = PatternBytes(100000);
  const int writer = OpenFifoWriterAhead(dir / "pipe.in");
  ASSERT_GE(writer, 0);
  RunningTrovel running({{"pipe.in", "out.txt"}, dir.path()});
  for (std::size_t at = 0; at < input.size(); at += 7000) {
    const std::size_t piece = std::min<std::size_t>(7000, input.size() - at);
    ASSERT_EQ(write(writer, input.data() + at, piece),
              static_cast<ssize_t>(piece));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  close(writer);
  EXPECT_EQ(running.Wait().exit_code, 0);
  EXPECT_EQ(ReadFileBytes(dir / "out.txt"), Dos2WinOf(input));
}

TEST(DecisionsTest, StandardInputByNameIsReadToItsEnd) {
  if (ToolIsWindowsProgram()) GTEST_SKIP() << kLinuxOnly << "/dev/stdin";
  ScratchDirectory dir;
  const std::string input = PatternBytes(70000);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  Launch launch{{"/dev/./stdin", "out.txt"}, dir.path()};
  launch.standard_input = ends[0];
  RunningTrovel running(launch);
  close(ends[0]);
  ASSERT_EQ(write(ends[1], input.data(), input.size()),
            static_cast<ssize_t>(input.size()));
  close(ends[1]);
  EXPECT_EQ(running.Wait().exit_code, 0);
  EXPECT_EQ(ReadFileBytes(dir / "out.txt"), Dos2WinOf(input));
}

// Files under /proc are regular files that report size 0 yet have content.
// The tool's own environment, read through /proc, is a deterministic one of
// several blocks.
TEST(DecisionsTest, FileReportingSizeZeroIsReadToItsEnd) {
  if (ToolIsWindowsProgram()) GTEST_SKIP() << kLinuxOnly << "/proc";
  ScratchDirectory dir;
  Launch launch{{"/proc/self/./environ", "out.txt"}, dir.path()};
  launch.environment = Words{"A=" + std::string(40000, 'a'),
                             "B=" + std::string(40000, '\x80'), "C=c"};
  std::string expected;
  for (const std::string& entry : *launch.environment) {
    expected += entry + '\0';
  }
  const Outcome outcome = RunTrovel(launch);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(ReadFileBytes(dir / "out.txt"), Dos2WinOf(expected));
}

// The results of the reads of `name`, from a trace of openat, read and
// close: from its open to its close, on the descriptor the open gave.
std::vector<long> ReadsOf(const std::string& trace, const std::string& name) {
  std::vector<long> reads;
  std::istringstream lines(trace);
  std::string line;
  std::string fd;
  while (std::getline(lines, line)) {
    const std::size_t equals = line.rfind(" = ");
    if (equals == std::string::npos) continue;
    const std::string result = line.substr(equals + 3);
    if (fd.empty()) {
      if (line.rfind("openat(", 0) == 0 &&
          line.find('"' + name + '"') != std::string::npos) {
        fd = result;
      }
    } else if (line.rfind("read(" + fd + ",", 0) == 0) {
      reads.push_back(std::stol(result));
    } else if (line.rfind("close(" + fd + ")", 0) == 0) {
      break;
    }
  }
  return reads;
}

// A regular file ends when the reads have reached its size: a length of
// whole blocks needs no further read that brings nothing.
TEST(DecisionsTest, RegularFileEndsAtItsSizeWithoutAFurtherRead) {
  const std::string strace = StraceWithInjection();
  if (strace.empty()) GTEST_SKIP() << "strace is missing";
  if (ToolIsWindowsProgram()) {
    GTEST_SKIP() << kLinuxOnly << "the trace of an open (Wine's server opens)";
  }
  struct ReadCase {
    std::size_t size;
    std::vector<long> reads;
  };
  const ReadCase cases[] = {
      {0, {0}},
      {100, {100}},
      {32768, {32768}},
      {32769, {32768, 1}},
      {65536, {32768, 32768}},
  };
  for (const ReadCase& read_case : cases) {
    ScratchDirectory dir;
    const std::string input = PatternBytes(read_case.size);
    WriteFileBytes(dir / "in.txt", input);
    Launch launch{{"in.txt", "out.txt"}, dir.path()};
    launch.wrapper = {"env",
                      "ASAN_OPTIONS=detect_leaks=0",
                      strace,
                      "-o",
                      dir / "trace",
                      "-s",
                      "0",
                      "-e",
                      "trace=openat,read,close"};
    const Outcome outcome = RunTrovel(launch);
    ASSERT_EQ(outcome.exit_code, 0) << outcome.errors;
    EXPECT_EQ(ReadFileBytes(dir / "out.txt"), Dos2WinOf(input));
    EXPECT_EQ(ReadsOf(ReadFileBytes(dir / "trace"), "in.txt"), read_case.reads)
        << read_case.size << " bytes";
  }
}

// Decision 8: ordinary permissions for a new output; an old one replaced.
TEST(DecisionsTest, NewOutputHasOrdinaryPermissionsLessTheUmask) {
  if (ToolIsWindowsProgram()) GTEST_SKIP() << kLinuxOnly << "POSIX modes";
  for (const mode_t mask : {mode_t{022}, mode_t{0}, mode_t{077}}) {
    ScratchDirectory dir;
    WriteFileBytes(dir / "in.txt", "x");
    Launch launch{{"in.txt"}, dir.path()};
    launch.umask = mask;
    ASSERT_EQ(RunTrovel(launch).exit_code, 0);
    struct stat status {};
    ASSERT_EQ(stat((dir / "in.000").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask) << "umask " << mask;
  }
}

TEST(DecisionsTest, ExistingOutputIsReplacedWhole) {
  ScratchDirectory dir;
  WriteFileBytes(dir / "in.txt", "\x80\x81");
  WriteFileBytes(dir / "in.000", PatternBytes(100000));
  ASSERT_EQ(RunTrovel({{"in.txt"}, dir.path()}).exit_code, 0);
  EXPECT_EQ(ReadFileBytes(dir / "in.000"), "\xc0\xc1");
}

// Decision 9: with a standard descriptor closed at start, no console text
// may land in the output file that would take its place.
TEST(DecisionsTest, ClosedStandardDescriptorsNeverReceiveFileData) {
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
    EXPECT_EQ(ReadFileBytes(dir / "in.000"), Dos2WinOf(input)) << variant.title;
  }
}

}  // namespace
}  // namespace trovel::testing
