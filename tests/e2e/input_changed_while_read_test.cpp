// The input changed by another program after its first block was read:
// the run ends, with the bytes that were there. The output is a FIFO of
// the smallest size, so the tool, having read its first block, waits in
// the write of it; meanwhile the row's change is made, and the output is
// then drained to its end. Each row: the change, the exit code, what the
// output holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "tests/e2e/fault_table.h"

namespace trovel::testing {
namespace {

// The change: the input cut to so many bytes, or its name removed.
struct Change {
  enum Kind { kCut, kRemove } kind;
  std::size_t keep = 0;
};
constexpr Change CutTo(std::size_t bytes) { return {Change::kCut, bytes}; }
constexpr Change kRemoveName{Change::kRemove};

struct ChangedInputRow {
  std::string title;
  Change change;
  int code;
  OutputHolds output;
  Platform platform = kEverywhere;
};

void PrintTo(const ChangedInputRow& row, std::ostream* os) { *os << row.title; }

const ChangedInputRow kChangedInputRows[] = {
    {"InputCutShortWhileRead", CutTo(40000), 0, Bytes(40000)},
    // Cut below the first block, already read: that block is all there is.
    {"InputEmptiedWhileRead", CutTo(0), 0, Bytes(kBlock)},
    // The open file stays whole when its name goes.
    {"InputRemovedWhileRead", kRemoveName, 0, Bytes(kInputSize)},
};

// Makes the change, and notes it in `end`: what the input held as the run
// read it (the first block, read before the change, and what the change
// left after it), and what the change left at the input's name, which the
// run must leave as it is.
void MakeChange(const ScratchDirectory& dir, const Change& change,
                RunEnd* end) {
  const std::string input = dir / "in.txt";
  end->input_changed = true;
  if (change.kind == Change::kRemove) {
    EXPECT_EQ(unlink(input.c_str()), 0);
    end->source = OriginalInput();
    end->input_left = std::nullopt;
    return;
  }
  EXPECT_EQ(truncate(input.c_str(), static_cast<off_t>(change.keep)), 0);
  end->source = OriginalInput().substr(0, std::max(change.keep, kBlock));
  end->input_left = OriginalInput().substr(0, change.keep);
}

class ChangedInputTest : public ::testing::TestWithParam<ChangedInputRow> {};

TEST_P(ChangedInputTest, EndsWithItsCodeAndLeavesWhatTheCodePromises) {
  const ChangedInputRow& row = GetParam();
  if (const std::string why = WhyNotHere(row.platform); !why.empty()) {
    GTEST_SKIP() << why;
  }
  ScratchDirectory dir;
  WriteFileBytes(dir / "in.txt", OriginalInput());
  const std::string fifo = dir / "out.txt";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);

  Outcome outcome;
  const RunEvidence run = Observe({dir.path(), dir / "in.txt", fifo}, [&] {
    // Opened for reading and writing, the FIFO opens at once and keeps its
    // small size until the tool has it open too.
    const int holder = open(fifo.c_str(), O_RDWR);
    EXPECT_GE(holder, 0);
    EXPECT_GE(fcntl(holder, F_SETPIPE_SZ, 4096), 0);
    RunningTrovel running({{"in.txt", "out.txt"}, dir.path()});
    // The tool's first bytes: it is in its first write. Waiting is
    // bounded, since this end, open for writing too, never sees the end
    // of the FIFO.
    pollfd ready{holder, POLLIN, 0};
    char first = 0;
    if (poll(&ready, 1, 30000) != 1 || read(holder, &first, 1) != 1) {
      ADD_FAILURE() << "the tool wrote nothing into the output FIFO";
      close(holder);
      outcome = running.Wait();
      return EndOf(outcome);
    }
    const int reader = open(fifo.c_str(), O_RDONLY);
    close(holder);
    RunEnd end;
    MakeChange(dir, row.change, &end);
    std::string drained(1, first);
    char piece[4096];
    ssize_t got;
    while ((got = read(reader, piece, sizeof piece)) > 0) {
      drained.append(piece, static_cast<std::size_t>(got));
    }
    close(reader);
    end.delivered = drained;
    outcome = running.Wait();
    const RunEnd ended = EndOf(outcome);
    end.exit_code = ended.exit_code;
    end.screen = ended.screen;
    return end;
  });
  ExpectRowResult(outcome, run, row.code, row.output);
}

INSTANTIATE_TEST_SUITE_P(InputsChangedWhileRead, ChangedInputTest,
                         ::testing::ValuesIn(kChangedInputRows),
                         [](const auto& test) { return test.param.title; });

}  // namespace
}  // namespace trovel::testing
