// ConvertFile under faults that no real file shows on demand: the system
// calls of the platform layer are replaced with ones that fail, are
// interrupted or store less. ReportError ends the process, so each run is
// a death test; the files it leaves are then checked against the run
// invariant.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "frontend/messages.h"
#include "platform/posix/system_calls.h"
#include "platform/process.h"
#include "tests/support/run_invariant.h"
#include "transcode/convert_file.h"

namespace trovel {
namespace {

namespace fs = std::filesystem;
using platform::posix::ActiveSystemCalls;
using platform::posix::RealSystemCalls;
using platform::posix::SystemCalls;
using testing::FileState;
using testing::RunEvidence;

// How many calls of each kind a run has made so far. The faulty calls run
// in the child of the death test only, so every run starts from zero.
struct CallCounts {
  int opens = 0;
  int reads = 0;
  int writes = 0;
  int fstats = 0;
  int ftruncates = 0;
  int closes = 0;
};
CallCounts calls_made;

const SystemCalls& Real() { return RealSystemCalls(); }

ssize_t Fail(int error) {
  errno = error;
  return -1;
}

// The faults, each planted into the table before the run.

void NoMemory(SystemCalls& calls) {
  calls.aligned_alloc = [](std::size_t, std::size_t) -> void* {
    return nullptr;
  };
}

void InputStatusUnknown(SystemCalls& calls) {
  calls.fstat = [](int fd, struct stat* status) {
    return ++calls_made.fstats == 1 ? static_cast<int>(Fail(EIO))
                                    : Real().fstat(fd, status);
  };
}

void NoRoomForTheOutput(SystemCalls& calls) {
  calls.open = [](const char* path, int flags, mode_t mode) {
    return (flags & O_CREAT) != 0 ? static_cast<int>(Fail(ENOSPC))
                                  : Real().open(path, flags, mode);
  };
}

// The second status query is the existing output's, when it is compared
// with the input (whose status came with its open): a file that cannot be
// compared is taken to be the input.
void OutputCannotBeCompared(SystemCalls& calls) {
  calls.fstat = [](int fd, struct stat* status) {
    return ++calls_made.fstats == 2 ? static_cast<int>(Fail(EIO))
                                    : Real().fstat(fd, status);
  };
}

void OutputCannotBeEmptied(SystemCalls& calls) {
  calls.ftruncate = [](int, off_t) { return static_cast<int>(Fail(EIO)); };
}

// Each call fails with EINTR first and goes through when it is made again.
void EveryCallInterruptedOnce(SystemCalls& calls) {
  calls.open = [](const char* path, int flags, mode_t mode) {
    return ++calls_made.opens % 2 == 1 ? static_cast<int>(Fail(EINTR))
                                       : Real().open(path, flags, mode);
  };
  calls.read = [](int fd, void* block, std::size_t count) {
    return ++calls_made.reads % 2 == 1 ? Fail(EINTR)
                                       : Real().read(fd, block, count);
  };
  calls.write = [](int fd, const void* block, std::size_t count) {
    return ++calls_made.writes % 2 == 1 ? Fail(EINTR)
                                        : Real().write(fd, block, count);
  };
  calls.ftruncate = [](int fd, off_t length) {
    return ++calls_made.ftruncates % 2 == 1 ? static_cast<int>(Fail(EINTR))
                                            : Real().ftruncate(fd, length);
  };
}

void ShortReads(SystemCalls& calls) {
  calls.read = [](int fd, void* block, std::size_t count) {
    return Real().read(fd, block, std::min<std::size_t>(count, 1000));
  };
}

void OneByteWrites(SystemCalls& calls) {
  calls.write = [](int fd, const void* block, std::size_t count) {
    return Real().write(fd, block, std::min<std::size_t>(count, 1));
  };
}

// The input reports more than it holds, as a file does that another
// program cuts short while it is read.
void SizeLargerThanContent(SystemCalls& calls) {
  calls.fstat = [](int fd, struct stat* status) {
    const int result = Real().fstat(fd, status);
    status->st_size += 5000;
    return result;
  };
}

// A file that grows while it is read: the first end test (the second
// status query, after that of the open; a new output is asked nothing)
// sees 40000 bytes, the later ones all 100000. The run must read on past
// the first size it was told.
void SizeGrowsWhileRead(SystemCalls& calls) {
  calls.fstat = [](int fd, struct stat* status) {
    const int result = Real().fstat(fd, status);
    if (++calls_made.fstats <= 2 && status->st_size > 40000) {
      status->st_size = 40000;
    }
    return result;
  };
}

void ReadFailsAtOnce(SystemCalls& calls) {
  calls.read = [](int, void*, std::size_t) { return Fail(EIO); };
}

void ReadFailsAfterTwoBlocks(SystemCalls& calls) {
  calls.read = [](int fd, void* block, std::size_t count) {
    return ++calls_made.reads > 2 ? Fail(EIO) : Real().read(fd, block, count);
  };
}

void SizeQueryFailsAfterFirstBlock(SystemCalls& calls) {
  calls.read = [](int fd, void* block, std::size_t count) {
    ++calls_made.reads;
    return Real().read(fd, block, count);
  };
  calls.fstat = [](int fd, struct stat* status) {
    return calls_made.reads > 0 ? static_cast<int>(Fail(EIO))
                                : Real().fstat(fd, status);
  };
}

void WriteFailsAfterTwoBlocks(SystemCalls& calls) {
  calls.write = [](int fd, const void* block, std::size_t count) {
    return ++calls_made.writes > 2 ? Fail(ENOSPC)
                                   : Real().write(fd, block, count);
  };
}

// The third write stores 1000 bytes, as a write does that fills the disk;
// the next one, for the rest of that block, fails.
void ShortWriteThenFailure(SystemCalls& calls) {
  calls.write = [](int fd, const void* block, std::size_t count) {
    const int call = ++calls_made.writes;
    if (call == 3) return Real().write(fd, block, 1000);
    return call > 3 ? Fail(ENOSPC) : Real().write(fd, block, count);
  };
}

// From the third write on nothing is stored and no error is given. A run
// that kept trying would never end; it is stopped with a code of its own.
constexpr int kLooped = 99;
void WritesStoreNothing(SystemCalls& calls) {
  calls.write = [](int fd, const void* block, std::size_t count) {
    const int call = ++calls_made.writes;
    if (call > 100) _exit(kLooped);
    return call > 2 ? 0 : Real().write(fd, block, count);
  };
}

// The second close is the output's. As on a network share, the file is
// closed, but the close reports that the data did not fit.
void OutputCloseFails(SystemCalls& calls) {
  calls.close = [](int fd) {
    const int result = Real().close(fd);
    return ++calls_made.closes == 2 ? static_cast<int>(Fail(EDQUOT)) : result;
  };
}

struct FaultCase {
  const char* title;
  void (*plant)(SystemCalls& calls);
  std::size_t input_size;
  bool old_output;  // a file of the output's name is there before the run
  int code;
  std::size_t kept;  // bytes in the output after a run that wrote any
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.title; }

constexpr std::size_t kBlock = BlockSize;

const FaultCase kFaultCases[] = {
    {"NoMemory", NoMemory, 70000, true, 1, 0},
    {"InputStatusUnknown", InputStatusUnknown, 70000, false, 2, 0},
    {"NoRoomForTheOutput", NoRoomForTheOutput, 70000, false, 3, 0},
    {"OutputCannotBeCompared", OutputCannotBeCompared, 70000, true, 3, 0},
    {"OutputCannotBeEmptied", OutputCannotBeEmptied, 70000, true, 3, 0},
    {"EveryCallInterruptedOnce", EveryCallInterruptedOnce, 100000, true, 0,
     100000},
    {"ShortReads", ShortReads, 70000, false, 0, 70000},
    {"OneByteWrites", OneByteWrites, 70000, false, 0, 70000},
    {"SizeLargerThanContent", SizeLargerThanContent, 70000, false, 0, 70000},
    {"SizeGrowsWhileRead", SizeGrowsWhileRead, 100000, false, 0, 100000},
    {"ReadFailsAtOnce", ReadFailsAtOnce, 70000, true, 4, 0},
    {"ReadFailsAfterTwoBlocks", ReadFailsAfterTwoBlocks, 100000, false, 4,
     2 * kBlock},
    {"SizeQueryFailsAfterFirstBlock", SizeQueryFailsAfterFirstBlock, 100000,
     false, 4, kBlock},
    {"WriteFailsAfterTwoBlocks", WriteFailsAfterTwoBlocks, 100000, false, 5,
     2 * kBlock},
    {"ShortWriteThenFailure", ShortWriteThenFailure, 100000, false, 5,
     2 * kBlock + 1000},
    {"WritesStoreNothing", WritesStoreNothing, 100000, false, 5, 2 * kBlock},
    {"OutputCloseFails", OutputCloseFails, 100000, false, 5, 100000},
};

FileState ReadIfThere(const fs::path& path) {
  if (!fs::exists(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> EntriesOf(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string RandomBytes(std::size_t size) {
  std::mt19937 random(static_cast<unsigned>(size));
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// The run's files sit in run/; the console goes to a file beside it.
class ConvertFileFaultTest : public ::testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "fast");  // the child sees these paths
    std::string pattern =
        (fs::temp_directory_path() / "trovel-faults-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directory(RunDirectory());
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path RunDirectory() const { return root_ / "run"; }
  fs::path Input() const { return RunDirectory() / "in.txt"; }
  fs::path Output() const { return RunDirectory() / "out.txt"; }
  fs::path Console() const { return root_ / "console"; }

  // The sequence of the driver around ConvertFile, in the death test's
  // child, with the faults planted and the console in a file.
  [[noreturn]] void RunWithFaults(void (*plant)(SystemCalls&)) {
    const int console =
        open(Console().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(console, STDOUT_FILENO);
    plant(ActiveSystemCalls());
    ShowProgress();
    ConvertFile(JoinedName(Input().string()), JoinedName(Output().string()),
                false);
    ShowSuccess();
    platform::EndProcess(kExitSuccess);
  }

  fs::path root_;
};

TEST_P(ConvertFileFaultTest, EndsWithItsCodeAndLeavesWhatTheCodePromises) {
  const FaultCase& c = GetParam();
  RunEvidence run;
  run.source = RandomBytes(c.input_size);
  WriteBytes(Input(), run.source);
  if (c.old_output) WriteBytes(Output(), "an old output of other content");
  run.output_before = ReadIfThere(Output());
  run.entries_before = EntriesOf(RunDirectory());

  EXPECT_EXIT(RunWithFaults(c.plant), ::testing::ExitedWithCode(c.code), "^$");
  if (HasFailure()) return;  // the files say nothing about another end

  run.exit_code = c.code;
  run.screen = ReadIfThere(Console());
  run.input_after = ReadIfThere(Input());
  run.output_after = ReadIfThere(Output());
  run.entries_after = EntriesOf(RunDirectory());
  testing::ExpectRunInvariant(run);
  if (c.code == 0 || c.code == 4 || c.code == 5) {
    ASSERT_TRUE(run.output_after.has_value());
    EXPECT_EQ(run.output_after->size(), c.kept);
  }
}

INSTANTIATE_TEST_SUITE_P(SystemFailures, ConvertFileFaultTest,
                         ::testing::ValuesIn(kFaultCases),
                         [](const auto& test) {
                           return std::string(test.param.title);
                         });

}  // namespace
}  // namespace trovel
