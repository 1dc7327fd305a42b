// The files of a run never take descriptors 0 to 2, so console text can
// never land in them: here the standard streams are closed and left
// closed, as where no /dev/null can be opened to fill them, and the run's
// own screen would otherwise go into its input or output. Each run is a
// death test, since an error ends the process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "frontend/messages.h"
#include "platform/posix/system_calls.h"
#include "tests/support/files.h"
#include "tests/support/in_process.h"
#include "tests/support/observe.h"
#include "tests/support/output_holds.h"

namespace trovel {
namespace {

using platform::posix::ActiveSystemCalls;
using platform::posix::RealSystemCalls;

const std::string kLetter = "PRECIOUS \x80 letter\r\n";

class StandardStreamsClosedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "fast");  // the child sees these paths
    testing::WriteFileBytes(dir_ / "letter.txt", kLetter);
  }

  // In the death test's child: the tool started as main() starts it, with
  // descriptors 0 to 2 closed and nothing to fill them, on names in the
  // scratch directory.
  [[noreturn]] void RunWithStreamsClosed(const char* input,
                                         const char* output) {
    testing::InProcessRun run;
    run.working_directory = dir_.path();
    run.words = {input, output};
    run.closed_streams = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
    testing::RunToolInThisProcess(run);
  }

  // The run of letter.txt into `output` as the run invariant sees it, once
  // the death test has ended with `code`. With the console closed no
  // screen is seen.
  testing::Watched Files(const char* output) const {
    return {dir_.path(), dir_ / "letter.txt", dir_ / output};
  }
  static testing::RunEnd EndedWith(int code) {
    testing::RunEnd end;
    end.exit_code = code;
    return end;
  }

  testing::ScratchDirectory dir_;
};

// The input took descriptor 0 and the output, which is the input again,
// descriptor 1: the refusal was written over the input.
TEST_F(StandardStreamsClosedTest, OutputThatIsTheInputIsRefusedUnchanged) {
  const testing::Observer observer(Files("letter.txt"));
  EXPECT_EXIT(RunWithStreamsClosed("letter.txt", "./letter.txt"),
              ::testing::ExitedWithCode(kCantWriteOutput.code), "");
  if (HasFailure()) return;  // the files say nothing about another end
  const testing::RunEvidence run =
      observer.After(EndedWith(kCantWriteOutput.code));
  testing::ExpectRunInvariant(run);
  EXPECT_EQ(run.input_after, kLetter);
}

// The output took descriptor 1 and received the error line of a read
// error, which is no conversion.
TEST_F(StandardStreamsClosedTest, ReadErrorLeavesTheOutputEmpty) {
  const testing::Observer observer(Files("out.txt"));
  EXPECT_EXIT(
      {
        ActiveSystemCalls().read = [](int, void*, std::size_t) -> ssize_t {
          errno = EIO;
          return -1;
        };
        RunWithStreamsClosed("letter.txt", "out.txt");
      },
      ::testing::ExitedWithCode(kReadError.code), "");
  if (HasFailure()) return;
  const testing::RunEvidence run = observer.After(EndedWith(kReadError.code));
  testing::ExpectRunInvariant(run);
  testing::ExpectOutputHolds(run, testing::Bytes(0));
  EXPECT_EQ(run.input_after, kLetter);
}

// Every read and write of the run's files goes to a descriptor above 2,
// and the run converts as always.
constexpr int kStandardDescriptorUsed = 98;
TEST_F(StandardStreamsClosedTest, FilesAreReadAndWrittenAboveDescriptorTwo) {
  const testing::Observer observer(Files("out.txt"));
  EXPECT_EXIT(
      {
        ActiveSystemCalls().read = [](int fd, void* block, std::size_t count) {
          if (fd <= STDERR_FILENO) _exit(kStandardDescriptorUsed);
          return RealSystemCalls().read(fd, block, count);
        };
        ActiveSystemCalls().write = [](int fd, const void* block,
                                       std::size_t count) {
          if (fd <= STDERR_FILENO) _exit(kStandardDescriptorUsed);
          return RealSystemCalls().write(fd, block, count);
        };
        RunWithStreamsClosed("letter.txt", "out.txt");
      },
      ::testing::ExitedWithCode(kExitSuccess), "");
  if (HasFailure()) return;
  const testing::RunEvidence run = observer.After(EndedWith(kExitSuccess));
  testing::ExpectRunInvariant(run);
  EXPECT_EQ(run.output_after, "PRECIOUS \xC0 letter\r\n");
}

}  // namespace
}  // namespace trovel
