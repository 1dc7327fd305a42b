// Inputs at the limits of 32-bit sizes and offsets: sparse files of
// 2 GiB - 1, 2 GiB, 2 GiB + 1 and 4 GiB + 5 bytes, with data at their
// start and end, and a FIFO past 2 GiB. Each converts to its full length
// with the right bytes, on 32-bit processors too, where 2 GiB is the limit
// of an off_t of 32 bits (EOVERFLOW at the open or the status query, EFBIG
// at a write) and 4 GiB that of a 32-bit count. Each output takes up to
// 4 GiB of disk until the next run; without room the tests are skipped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>

#include "tests/e2e/harness.h"
#include "tests/support/reference_mapping.h"

namespace trovel::testing {
namespace {

// The sizes and offsets of these files do not fit in 32 bits: the tests
// themselves need the 64-bit calls.
static_assert(sizeof(off_t) == 8, "define _FILE_OFFSET_BITS=64");

constexpr std::uint64_t kTwoGiB = std::uint64_t{1} << 31;
constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

std::uint64_t FreeBytes(const std::string& path) {
  struct statvfs status {};
  return statvfs(path.c_str(), &status) == 0
             ? std::uint64_t{status.f_bavail} * status.f_frsize
             : 0;
}

// Why `output` bytes, and 1 GiB to spare, do not fit beside `dir`; empty
// when they do.
std::string WhyNoRoomFor(const ScratchDirectory& dir, std::uint64_t output) {
  const std::uint64_t free = FreeBytes(dir.path());
  if (free >= output + (std::uint64_t{1} << 30)) return "";
  return "needs " + std::to_string(output >> 20) + " MiB and 1 GiB to spare " +
         "beside " + dir.path() + " for its output; has " +
         std::to_string(free >> 20) + " MiB";
}

// Whether two pieces hold the same bytes, compared a word at a time: under
// qemu-user several times faster than memcmp, and these tests compare
// gigabytes.
bool SameBytes(const char* first, const char* second, std::size_t length) {
  std::uint64_t differences = 0;
  std::size_t at = 0;
  for (; at + 8 <= length; at += 8) {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::memcpy(&a, first + at, 8);
    std::memcpy(&b, second + at, 8);
    differences |= a ^ b;
  }
  for (; at < length; ++at) {
    differences |= static_cast<unsigned char>(first[at] ^ second[at]);
  }
  return differences == 0;
}

// Reads up to `length` bytes; how many there were.
std::size_t ReadFully(int fd, char* into, std::size_t length) {
  std::size_t got = 0;
  while (got < length) {
    const ssize_t read_now = read(fd, into + got, length - got);
    if (read_now <= 0) break;
    got += static_cast<std::size_t>(read_now);
  }
  return got;
}

// Reads the file in pieces of 1 MiB and compares each with
// `expected(at, length)`, a view of its bytes from `at` on; the file must
// be `size` bytes long.
template <typename Expected>
void ExpectFileHolds(const std::string& path, std::uint64_t size,
                     const Expected& expected) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << "no output " << path;
  struct stat status {};
  EXPECT_EQ(fstat(fd, &status), 0);
  EXPECT_EQ(static_cast<std::uint64_t>(status.st_size), size);
  std::string actual(kMiB, '\0');
  for (std::uint64_t at = 0; at < size; at += kMiB) {
    const std::size_t length =
        static_cast<std::size_t>(std::min(kMiB, size - at));
    if (ReadFully(fd, actual.data(), length) != length) {
      ADD_FAILURE() << "output ends early, in the MiB at " << at;
      break;
    }
    if (!SameBytes(actual.data(), expected(at, length).data(), length)) {
      ADD_FAILURE() << "output differs in the MiB at " << at;
      break;
    }
  }
  close(fd);
}

struct DataRange {
  std::uint64_t offset;
  std::string bytes;
};

// A sparse input of `size` bytes, its length set by one 64-bit call, and
// data written where `ranges` say.
void MakeSparseInput(const std::string& path, std::uint64_t size,
                     const std::vector<DataRange>& ranges) {
  const int fd =
      open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
  for (const DataRange& range : ranges) {
    ASSERT_EQ(pwrite(fd, range.bytes.data(), range.bytes.size(),
                     static_cast<off_t>(range.offset)),
              static_cast<ssize_t>(range.bytes.size()));
  }
  ASSERT_EQ(close(fd), 0);
}

// The expected conversion of a sparse input from `at` on: zeros in its
// holes, the converted data where it has data. `piece` holds the bytes of
// a piece with data.
std::string_view SparseConversion(const std::vector<DataRange>& ranges,
                                  std::uint64_t at, std::size_t length,
                                  std::string* piece) {
  static const std::string zeros(kMiB, '\0');
  bool has_data = false;
  for (const DataRange& range : ranges) {
    const std::uint64_t end = range.offset + range.bytes.size();
    if (range.offset >= at + length || end <= at) continue;
    if (!has_data) piece->assign(length, '\0');
    has_data = true;
    const std::uint64_t from = std::max(at, range.offset);
    const std::uint64_t to = std::min(at + length, end);
    const std::string converted = ReferenceConversion(
        Direction::kDos2Win,
        range.bytes.substr(static_cast<std::size_t>(from - range.offset),
                           static_cast<std::size_t>(to - from)));
    piece->replace(static_cast<std::size_t>(from - at), converted.size(),
                   converted);
  }
  return has_data ? std::string_view(*piece)
                  : std::string_view(zeros).substr(0, length);
}

// With the console a regular file, the tool first asks for the input's
// status by name (is the console one of the run's files?); with it a pipe
// (whose reader has gone, so no screen is read), only the open input's
// status is asked for.
struct ConsoleCase {
  const char* name;
  ConsoleMode mode;
};
constexpr ConsoleCase kConsoles[] = {
    {"a regular file", ConsoleMode::kCaptured},
    {"a pipe", ConsoleMode::kBrokenPipe},
};

// One test, so that one output at a time takes the disk: each is removed
// before the next run.
TEST(LargeInputTest, SparseInputsAtThe32BitLimitsConvertWhole) {
  ScratchDirectory dir;
  if (const std::string why = WhyNoRoomFor(dir, kFourGiB + 5); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const std::uint64_t sizes[] = {kTwoGiB - 1, kTwoGiB, kTwoGiB + 1,
                                 kFourGiB + 5};
  for (const ConsoleCase& console : kConsoles) {
    for (const std::uint64_t size : sizes) {
      SCOPED_TRACE(::testing::Message()
                   << size << " bytes, the console " << console.name);
      // Data at the start and in the last 40005 bytes, across the 2 GiB
      // or 4 GiB mark where the size passes it.
      const std::vector<DataRange> ranges = {
          {0, PatternBytes(70000, 1)},
          {size - 40005, PatternBytes(40005, 2)},
      };
      MakeSparseInput(dir / "big.txt", size, ranges);
      if (HasFatalFailure()) return;
      Launch launch({"big.txt", "big.out"}, dir.path());
      launch.console = console.mode;
      RunningTrovel running(launch);
      const Outcome outcome = running.Wait(std::chrono::seconds(600));

      EXPECT_EQ(outcome.exit_code, 0) << outcome.errors;
      if (console.mode == ConsoleMode::kCaptured) {
        EXPECT_EQ(AfterBanner(outcome.console), kSuccessScreenTail);
      }
      std::string piece;
      ExpectFileHolds(dir / "big.out", size,
                      [&](std::uint64_t at, std::size_t length) {
                        return SparseConversion(ranges, at, length, &piece);
                      });
      const std::string output = dir / "big.out";
      ASSERT_TRUE(!FileExists(output) || unlink(output.c_str()) == 0);
    }
  }
}

// `length` bytes of `period` repeated over and over.
std::string Repeated(const std::string& period, std::size_t length) {
  std::string bytes;
  bytes.reserve(length);
  while (bytes.size() < length) {
    bytes.append(period, 0, length - bytes.size());
  }
  return bytes;
}

// Writes `period` over and over into `fifo` (non-blocking), up to `size`
// bytes; how many went in before the reader stopped taking them for 60 s.
std::uint64_t FeedRepeated(int fifo, const std::string& period,
                           std::uint64_t size) {
  std::uint64_t at = 0;
  auto last_progress = std::chrono::steady_clock::now();
  while (at < size && std::chrono::steady_clock::now() - last_progress <
                          std::chrono::seconds(60)) {
    const std::size_t offset = static_cast<std::size_t>(at % period.size());
    const std::size_t piece = static_cast<std::size_t>(
        std::min<std::uint64_t>(period.size() - offset, size - at));
    const ssize_t put = write(fifo, period.data() + offset, piece);
    if (put > 0) {
      at += static_cast<std::uint64_t>(put);
      last_progress = std::chrono::steady_clock::now();
    } else if (put < 0 && errno == EAGAIN) {
      pollfd ready{fifo, POLLOUT, 0};
      poll(&ready, 1, 1000);
    } else {
      break;
    }
  }
  return at;
}

// A FIFO has no size to check against: the tool reads and writes on past
// 2 GiB until its writer closes it.
TEST(LargeInputTest, FifoInputPast2GiBConvertsWhole) {
  ScratchDirectory dir;
  constexpr std::uint64_t kSize = kTwoGiB + 70000;
  if (const std::string why = WhyNoRoomFor(dir, kSize); !why.empty()) {
    GTEST_SKIP() << why;
  }
  // A period that is no multiple of the block size, so that a block out
  // of place shows.
  const std::string period = PatternBytes(100003);
  const std::string converted =
      ReferenceConversion(Direction::kDos2Win, period);
  ASSERT_EQ(mkfifo((dir / "pipe.in").c_str(), 0666), 0);
  const int writer = OpenFifoAhead(dir / "pipe.in");
  ASSERT_GE(writer, 0);
  RunningTrovel running({{"pipe.in", "big.out"}, dir.path()});
  ASSERT_EQ(fcntl(writer, F_SETFL, O_NONBLOCK), 0);
  const std::uint64_t written = FeedRepeated(writer, period, kSize);
  close(writer);
  EXPECT_EQ(written, kSize) << "the tool stopped reading";
  const Outcome outcome = running.Wait(std::chrono::seconds(600));

  EXPECT_EQ(outcome.exit_code, 0) << outcome.errors;
  // The converted period over and over, as long as a piece and a period:
  // the piece at `at` starts in it at `at` modulo the period.
  const std::string tiled = Repeated(converted, kMiB + converted.size());
  ExpectFileHolds(
      dir / "big.out", kSize, [&](std::uint64_t at, std::size_t length) {
        return std::string_view(tiled).substr(
            static_cast<std::size_t>(at % converted.size()), length);
      });
}

}  // namespace
}  // namespace trovel::testing
