// The scaffold of the end-to-end fault tables: the fixture that skips a
// row where it cannot run and gives it a scratch directory holding in.txt,
// the one way a row is printed and named (of every table in tests/e2e,
// fault table or not), and the columns the tables share (the input every
// row starts from, what the output holds after the run, where a row can
// run). Each table owns one kind of case:
//   odd_files_and_limits_test.cpp       files of other kinds, limits, rights,
//                                       an output removed during the run,
//                                       another user's output in a sticky
//                                       directory (StickyDirectories)
//   injected_calls_test.cpp             system calls failed by strace
//   keyboard_break_test.cpp             a break after so many blocks (in
//                                       place: InPlaceKeyboardBreaks)
//   input_changed_while_read_test.cpp   another program changes the input
//   console_on_a_run_file_test.cpp      standard output on the input or output
//   little_memory_test.cpp              a sweep of limits on memory
//   errors_test.cpp                     names that fail: missing, too long
//   same_file_test.cpp                  the input named again as the output
//   names_test.cpp                      odd names that work, or fail as such
//   output_file_test.cpp                the mode of a new or existing output
//   load_test.cpp                       two runs on one output
//   standard_streams_test.cpp           refusals with standard input on a
//                                       file of the caller's (`0<> file`)
//   check_test.cpp                      --check: system calls failed by
//                                       strace on a judged file
//                                       (InjectedCheckCalls)
//   in_place_test.cpp                   --in-place: kinds of file, verdicts,
//                                       owners and attributes (InPlaceRuns),
//                                       calls failed by strace
//                                       (InPlaceInjectedCalls), Ctrl-C
//                                       mid-file and between files
//                                       (InPlaceKeyboardBreaks), and what
//                                       else acts while it runs
// A row that acts while the tool runs (feeds or drains a FIFO, changes,
// cuts or removes a file, sends a break) does so through the launch's
// `during` (tests/support/launch.h), a FIFO through tests/support/fifo.h.
// Every row is checked by the one run invariant (run_invariant.h) and by
// its exit code; most by what their output holds as well.
#ifndef TROVEL_TESTS_E2E_FAULT_TABLE_H_
#define TROVEL_TESTS_E2E_FAULT_TABLE_H_

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <iterator>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support/output_holds.h"

namespace trovel::testing {

inline constexpr std::size_t kBlock = 32768;
inline constexpr std::size_t kInputSize = 100000;  // three blocks and a part

// in.txt of every row, unless the row names another input.
inline const std::string& OriginalInput() {
  static const std::string bytes = PatternBytes(kInputSize);
  return bytes;
}
inline void WriteOriginalInput(const ScratchDirectory& dir) {
  WriteFileBytes(dir / "in.txt", OriginalInput());
}

// Where a row runs, and why it runs nowhere else.
struct Platform {
  enum Where {
    kEverywhere,
    kLinux,   // not trovel.exe under Wine
    kNative,  // neither under Wine nor qemu nor with the sanitizers
  } where;
  const char* reason = "";
};
inline constexpr Platform kEverywhere{Platform::kEverywhere};
constexpr Platform LinuxOnly(const char* reason) {
  return {Platform::kLinux, reason};
}
constexpr Platform NativeOnly(const char* reason) {
  return {Platform::kNative, reason};
}

// Why a row with this platform cannot run against the tool under test;
// empty when it can.
inline std::string WhyNotHere(const Platform& platform) {
  if (platform.where != Platform::kEverywhere && ToolIsWindowsProgram()) {
    return std::string(kLinuxOnly) + platform.reason;
  }
  if (platform.where == Platform::kNative && !ToolRunsNatively()) {
    return std::string("only natively: ") + platform.reason;
  }
  return "";
}

// A row of a table as GoogleTest holds it. The rows' own types sit in
// their files' unnamed namespaces, where GoogleTest would not find a
// PrintTo of this header, and a PrintTo for any type would clash with its
// own; for this wrapper, the one below is found and preferred.
template <typename Row>
struct TableRow {
  Row row;
};

// The rows of a table, for INSTANTIATE_TEST_SUITE_P: a constant array, or
// rows that a function makes.
template <typename Row>
auto RowsOf(const std::vector<Row>& rows) {
  std::vector<TableRow<Row>> all;
  all.reserve(rows.size());
  for (const Row& row : rows) all.push_back({row});
  return ::testing::ValuesIn(all);
}
template <typename Row, std::size_t kCount>
auto RowsOf(const Row (&rows)[kCount]) {
  return RowsOf(std::vector<Row>(std::begin(rows), std::end(rows)));
}

// A row is shown by its title, in failure messages and test listings.
template <typename Row>
void PrintTo(const TableRow<Row>& table_row, std::ostream* os) {
  *os << table_row.row.title;
}

// The one title generator of the tables: a row's name is its title, with
// '_' for each character that a test's name cannot hold.
struct RowTitle {
  template <typename Row>
  std::string operator()(
      const ::testing::TestParamInfo<TableRow<Row>>& info) const {
    std::string name = info.param.row.title;
    for (char& ch : name) {
      if (std::isalnum(static_cast<unsigned char>(ch)) == 0) ch = '_';
    }
    return name;
  }
};

template <typename Row, typename = void>
struct HasPlatformColumn : std::false_type {};
template <typename Row>
struct HasPlatformColumn<Row, std::void_t<decltype(Row::platform)>>
    : std::true_type {};

// The fixture of every table. A row that cannot run here (by its platform
// column, or the table's where its rows have none) is skipped with the
// reason; any other starts in a fresh scratch directory holding in.txt.
template <typename Row>
class FaultTable : public ::testing::TestWithParam<TableRow<Row>> {
 protected:
  explicit FaultTable(Platform every_row = kEverywhere)
      : row(this->GetParam().row), every_row_(every_row) {}

  void SetUp() override {
    if (const std::string why = WhyNotHere(PlatformOfTheRow()); !why.empty()) {
      GTEST_SKIP() << why;
    }
    WriteOriginalInput(dir);
  }

  const Row& row;
  const ScratchDirectory dir;

 private:
  Platform PlatformOfTheRow() const {
    if constexpr (HasPlatformColumn<Row>::value) {
      return row.platform;
    } else {
      return every_row_;
    }
  }

  Platform every_row_;
};

// The checks of every row: its exit code, the run invariant, what its
// output holds, and nothing on standard error (unless a tracer writes
// notes of its own there).
inline void ExpectRowResult(const Outcome& outcome, const RunEvidence& run,
                            int code, OutputHolds holds,
                            bool errors_are_the_tools = true) {
  EXPECT_EQ(outcome.exit_code, code) << outcome.errors;
  ExpectRunInvariant(run);
  if (errors_are_the_tools) {
    EXPECT_EQ(outcome.errors, "");
  }
  ExpectOutputHolds(run, holds);
}

}  // namespace trovel::testing

#endif  // TROVEL_TESTS_E2E_FAULT_TABLE_H_
