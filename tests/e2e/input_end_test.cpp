// The input is read to its end, whatever tells where the end is: a FIFO or
// standard input that ends when its writer closes, a file that reports
// size 0 yet has content, a regular file that ends at its size.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support/reference_mapping.h"

namespace trovel::testing {
namespace {

TEST(InputEndTest, FifoInputIsReadToItsEndInManyPieces) {
  ScratchDirectory dir;
  const std::string input = PatternBytes(100000);
  Fifo fifo(dir / "pipe.in");
  ASSERT_TRUE(fifo.OpenAhead());
  RunningTrovel running({{"pipe.in", "out.txt"}, dir.path()});
  for (std::size_t at = 0; at < input.size(); at += 7000) {
    fifo.Feed(input.substr(at, 7000));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  fifo.Close();
  EXPECT_EQ(running.Wait().exit_code, 0);
  EXPECT_EQ(ReadFileBytes(dir / "out.txt"),
            ReferenceConversion(Direction::kDos2Win, input));
}

TEST(InputEndTest, StandardInputByNameIsReadToItsEnd) {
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
  EXPECT_EQ(ReadFileBytes(dir / "out.txt"),
            ReferenceConversion(Direction::kDos2Win, input));
}

// Files under /proc are regular files that report size 0 yet have content.
// The tool's own environment, read through /proc, is a deterministic one of
// several blocks.
TEST(InputEndTest, FileReportingSizeZeroIsReadToItsEnd) {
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
  EXPECT_EQ(ReadFileBytes(dir / "out.txt"),
            ReferenceConversion(Direction::kDos2Win, expected));
}

// The results of the reads of `name`, from a trace of openat, read and
// close: from each of its opens to its close, on the descriptor that open
// gave (with the console a file, the name is first opened for its status
// alone, and read nothing).
std::vector<long> ReadsOf(const std::string& trace, const std::string& name) {
  std::vector<long> reads;
  std::string fd;
  for (const TracedCall& call : ParseTrace(trace)) {
    if (fd.empty()) {
      if (call.name == "openat" &&
          call.arguments.find('"' + name + '"') != std::string::npos) {
        fd = call.result;
      }
    } else if (call.name == "read" && call.first_argument == fd) {
      reads.push_back(std::stol(call.result));
    } else if (call.name == "close" && call.first_argument == fd) {
      fd.clear();
    }
  }
  return reads;
}

// A regular file ends when the reads have reached its size: a length of
// whole blocks needs no further read that brings nothing.
TEST(InputEndTest, RegularFileEndsAtItsSizeWithoutAFurtherRead) {
  if (!StraceCanInject()) GTEST_SKIP() << "strace is missing";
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
    launch.wrapper = TracedBy(dir / "trace");
    launch.wrapper.insert(launch.wrapper.end(),
                          {"-s", "0", "-e", "trace=openat,read,close"});
    const Outcome outcome = RunTrovel(launch);
    ASSERT_EQ(outcome.exit_code, 0) << outcome.errors;
    EXPECT_EQ(ReadFileBytes(dir / "out.txt"),
              ReferenceConversion(Direction::kDos2Win, input));
    EXPECT_EQ(ReadsOf(ReadFileBytes(dir / "trace"), "in.txt"), read_case.reads)
        << read_case.size << " bytes";
  }
}

}  // namespace
}  // namespace trovel::testing
