// An input past 4 GiB, whose sizes and offsets do not fit in 32 bits: a
// sparse file of 4 GiB and 5 bytes, with data at its start, across the
// 4 GiB mark and at its end. It converts to the full length with the right
// bytes everywhere. The output takes 4 GiB of disk for a moment; without
// that much room the test is skipped.
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "tests/e2e/harness.h"
#include "tests/support/reference_mapping.h"

namespace trovel::testing {
namespace {

constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;
constexpr std::uint64_t kSize = kFourGiB + 5;
constexpr std::uint64_t kRoomNeeded = kFourGiB + (std::uint64_t{1} << 30);

struct DataRange {
  std::uint64_t offset;
  std::string bytes;
};

std::uint64_t FreeBytes(const std::string& path) {
  struct statvfs status {};
  return statvfs(path.c_str(), &status) == 0
             ? std::uint64_t{status.f_bavail} * status.f_frsize
             : 0;
}

// Compares the output with the expected conversion piece by piece: zeros
// where the input has holes, the converted data where it has data.
void ExpectOutput(const std::string& path,
                  const std::vector<DataRange>& ranges) {
  std::ifstream out(path, std::ios::binary);
  constexpr std::size_t kPiece = 1 << 20;
  std::string actual(kPiece, '\0');
  std::string expected;
  for (std::uint64_t at = 0; at < kSize; at += kPiece) {
    const std::size_t length =
        static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, kSize - at));
    expected.assign(length, '\0');
    for (const DataRange& range : ranges) {
      const std::uint64_t end = range.offset + range.bytes.size();
      if (range.offset >= at + length || end <= at) continue;
      const std::uint64_t from = std::max(at, range.offset);
      const std::uint64_t to = std::min(at + length, end);
      const std::string converted = ReferenceConversion(
          Direction::kDos2Win,
          range.bytes.substr(static_cast<std::size_t>(from - range.offset),
                             static_cast<std::size_t>(to - from)));
      expected.replace(static_cast<std::size_t>(from - at), converted.size(),
                       converted);
    }
    out.read(actual.data(), static_cast<std::streamsize>(length));
    ASSERT_EQ(out.gcount(), static_cast<std::streamsize>(length))
        << "output ends early, in the MiB at " << at;
    ASSERT_EQ(std::memcmp(actual.data(), expected.data(), length), 0)
        << "output differs in the MiB at " << at;
  }
  EXPECT_EQ(out.peek(), std::ifstream::traits_type::eof())
      << "output longer than the input";
}

TEST(LargeInputTest, SparseInputPast4GiBConvertsWhole) {
  ScratchDirectory dir;
  if (FreeBytes(dir.path()) < kRoomNeeded) {
    GTEST_SKIP() << "needs 5 GiB free beside " << dir.path() << " for a 4 GiB"
                 << " output; has " << (FreeBytes(dir.path()) >> 20) << " MiB";
  }
  const std::vector<DataRange> ranges = {
      {0, PatternBytes(70000, 1)},
      {kFourGiB - 40000, PatternBytes(40005, 2)},  // to the end, past 4 GiB
  };
  {
    std::ofstream in(dir / "big.txt", std::ios::binary);
    for (const DataRange& range : ranges) {
      in.seekp(static_cast<std::streamoff>(range.offset));
      in.write(range.bytes.data(),
               static_cast<std::streamsize>(range.bytes.size()));
    }
    ASSERT_TRUE(in.good());
  }
  ASSERT_EQ(truncate((dir / "big.txt").c_str(), static_cast<off_t>(kSize)), 0);

  RunningTrovel running({{"big.txt", "big.out"}, dir.path()});
  const Outcome outcome = running.Wait(std::chrono::seconds(600));

  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(AfterBanner(outcome.console), kSuccessScreenTail);
  ExpectOutput(dir / "big.out", ranges);
}

}  // namespace
}  // namespace trovel::testing
