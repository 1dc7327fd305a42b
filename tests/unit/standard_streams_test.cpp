// The files of a run never take descriptors 0 to 2, so console text can
// never land in them: here the standard streams are closed and left
// closed, as where no /dev/null can be opened to fill them, and the run's
// own screen would otherwise go into its input or output. Each run is a
// death test, since an error ends the process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "frontend/messages.h"
#include "platform/console.h"
#include "platform/posix/system_calls.h"
#include "platform/process.h"
#include "transcode/convert_file.h"

namespace trovel {
namespace {

namespace fs = std::filesystem;
using platform::posix::ActiveSystemCalls;
using platform::posix::RealSystemCalls;

const std::string kLetter = "PRECIOUS \x80 letter\r\n";

std::string BytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class StandardStreamsClosedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "fast");  // the child sees these paths
    std::string pattern =
        (fs::temp_directory_path() / "trovel-streams-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    std::ofstream(root_ / "letter.txt", std::ios::binary) << kLetter;
  }
  void TearDown() override { fs::remove_all(root_); }

  // In the death test's child: descriptors 0 to 2 closed and noted so,
  // then the driver's sequence around ConvertFile.
  [[noreturn]] static void RunWithStreamsClosed(const fs::path& input,
                                                const fs::path& output) {
    close(STDIN_FILENO);
    close(STDOUT_FILENO);
    close(STDERR_FILENO);
    platform::NoteStandardStreams();
    ShowProgress();
    ConvertFile(JoinedName(input.string()), JoinedName(output.string()), false);
    ShowSuccess();
    platform::EndProcess(kExitSuccess);
  }

  fs::path root_;
};

// The input took descriptor 0 and the output, which is the input again,
// descriptor 1: the refusal was written over the input.
TEST_F(StandardStreamsClosedTest, OutputThatIsTheInputIsRefusedUnchanged) {
  const fs::path letter = root_ / "letter.txt";
  const fs::path same = root_ / "." / "letter.txt";
  EXPECT_EXIT(RunWithStreamsClosed(letter, same),
              ::testing::ExitedWithCode(kCantWriteOutput.code), "");
  EXPECT_EQ(BytesOf(letter), kLetter);
}

// The output took descriptor 1 and received the error line of a read
// error, which is no conversion.
TEST_F(StandardStreamsClosedTest, ReadErrorLeavesTheOutputEmpty) {
  const fs::path output = root_ / "out.txt";
  EXPECT_EXIT(
      {
        ActiveSystemCalls().read = [](int, void*, std::size_t) -> ssize_t {
          errno = EIO;
          return -1;
        };
        RunWithStreamsClosed(root_ / "letter.txt", output);
      },
      ::testing::ExitedWithCode(kReadError.code), "");
  ASSERT_TRUE(fs::exists(output));
  EXPECT_EQ(BytesOf(output), "");
  EXPECT_EQ(BytesOf(root_ / "letter.txt"), kLetter);
}

// Every read and write of the run's files goes to a descriptor above 2,
// and the run converts as always.
constexpr int kStandardDescriptorUsed = 98;
TEST_F(StandardStreamsClosedTest, FilesAreReadAndWrittenAboveDescriptorTwo) {
  const fs::path output = root_ / "out.txt";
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
        RunWithStreamsClosed(root_ / "letter.txt", output);
      },
      ::testing::ExitedWithCode(kExitSuccess), "");
  EXPECT_EQ(BytesOf(output), "PRECIOUS \xC0 letter\r\n");
}

}  // namespace
}  // namespace trovel
