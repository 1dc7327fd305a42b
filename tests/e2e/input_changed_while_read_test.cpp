// The input changed by another program after its first block was read:
// the run ends, with the bytes that were there. The output is a FIFO of
// the smallest size, so the tool, having read its first block, waits in
// the write of it; meanwhile the row's change is made, and the output is
// then drained to its end. Each row: the change, the exit code, what the
// output holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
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

// What a row does while the tool runs. The output FIFO, its end opened
// before the tool starts, holds one page at the most: the tool's first
// byte in it shows that the tool has read its first block and waits in the
// write of it. The change is made then, and the output drained to its end.
class ChangeWhileWritten {
 public:
  ChangeWhileWritten(const ChangedInputRow& row, const ScratchDirectory& dir)
      : row_(row), dir_(dir), output_(dir / "out.txt") {
    EXPECT_TRUE(output_.OpenAhead());
    EXPECT_TRUE(output_.HoldOnePageAtMost());
  }

  void operator()(RunningTrovel& /*running*/, RunEnd& end) {
    if (!output_.AwaitFirstByte()) {
      ADD_FAILURE() << "the tool wrote nothing into the output FIFO";
      output_.Close();
      return;
    }
    MakeChange(dir_, row_.change, &end);
    end.delivered = output_.DrainToEnd();
  }

 private:
  const ChangedInputRow& row_;
  const ScratchDirectory& dir_;
  Fifo output_;
};

using ChangedInputTest = FaultTable<ChangedInputRow>;

TEST_P(ChangedInputTest, EndsWithItsCodeAndLeavesWhatTheCodePromises) {
  ChangeWhileWritten change(row, dir);
  if (HasFailure()) return;
  Launch launch{{"in.txt", "out.txt"}, dir.path()};
  launch.during = std::ref(change);
  Outcome outcome;
  const RunEvidence run = ObserveRun(
      {dir.path(), dir / "in.txt", dir / "out.txt"}, launch, &outcome);
  ExpectRowResult(outcome, run, row.code, row.output);
}

INSTANTIATE_TEST_SUITE_P(InputsChangedWhileRead, ChangedInputTest,
                         RowsOf(kChangedInputRows), RowTitle());

}  // namespace
}  // namespace trovel::testing
