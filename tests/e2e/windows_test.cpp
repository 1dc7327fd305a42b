// The Windows counterparts of the POSIX cases, for trovel.exe under Wine:
// names in Cyrillic letters, the name limit in UTF-8 bytes, one file under
// two letter cases, device names, the read-only attribute, files that
// another program holds open, and the patterns of the batch modes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/e2e/fault_table.h"
#include "tests/support/reference_mapping.h"

#ifndef TROVEL_HOLD_FILE
#error "TROVEL_HOLD_FILE must name the helper that holds a file open"
#endif

namespace trovel::testing {
namespace {

const char kWriteFailed[] = "can't write output file.";

// "Письмо" and "Ответ" in UTF-8, as the tool's words carry them.
const std::string kLetter = "\xD0\x9F\xD0\xB8\xD1\x81\xD1\x8C\xD0\xBC\xD0\xBE";
const std::string kAnswer = "\xD0\x9E\xD1\x82\xD0\xB2\xD0\xB5\xD1\x82";

// `count` times the letter Zhe: two bytes in UTF-8, one unit in UTF-16.
std::string Zhes(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += "\xD0\x96";
  return text;
}

// Built only when the tool under test is trovel.exe.
class WindowsTest : public ::testing::Test {
 protected:
  ScratchDirectory dir_;
};

TEST_F(WindowsTest, CyrillicNamesConvertInBothDirections) {
  const std::string input = PatternBytes(70000);
  WriteFileBytes(dir_ / (kLetter + ".txt"), input);

  // No dot: ".TXT" is added, and the file system ignores the letter case.
  const Outcome there = RunTrovel({{kLetter}, dir_.path()});
  EXPECT_EQ(there.exit_code, 0);
  EXPECT_EQ(AfterBanner(there.console), kSuccessScreenTail);
  const std::string converted = ReadFileBytes(dir_ / (kLetter + ".000"));
  EXPECT_EQ(converted, ReferenceConversion(Direction::kDos2Win, input));

  const Outcome back =
      RunTrovel({{kLetter + ".000", "/BACK", kAnswer + ".txt"}, dir_.path()});
  EXPECT_EQ(back.exit_code, 0);
  EXPECT_EQ(ReadFileBytes(dir_ / (kAnswer + ".txt")),
            ReferenceConversion(Direction::kWin2Dos, converted));
}

// 255 bytes of UTF-8 are the longest name, though Windows counts UTF-16
// units, of which these names have about half as many.
TEST_F(WindowsTest, NameLimitCountsUtf8Bytes) {
  const std::string longest = Zhes(125) + "x.txt";
  const std::string too_long = Zhes(126) + ".txt";
  ASSERT_EQ(longest.size(), 255u);
  ASSERT_EQ(too_long.size(), 256u);
  WriteFileBytes(dir_ / longest, "\x80");

  const Outcome fits = RunTrovel({{longest}, dir_.path()});
  EXPECT_EQ(fits.exit_code, 0);
  EXPECT_EQ(ReadFileBytes(dir_ / (Zhes(125) + "x.000")), "\xC0");

  const Outcome input = RunTrovel({{too_long, "out.txt"}, dir_.path()});
  EXPECT_EQ(input.exit_code, 2);
  const Outcome output = RunTrovel({{longest, too_long}, dir_.path()});
  EXPECT_EQ(output.exit_code, 3);
  EXPECT_FALSE(FileExists(dir_ / "out.txt"));
}

// One file reached under two letter cases (or paths) is refused by its
// volume serial number and file index, before anything is emptied.
struct LetterCaseRow {
  std::string title;
  Words words;
};

const LetterCaseRow kLetterCaseRows[] = {
    {"UpperThenLower", {"A.TXT", "a.txt"}},
    {"LowerThenUpper", {"a.txt", "A.TXT"}},
    {"Backwards", {"A.TXT", "/BACK", "a.Txt"}},
    {"DotBackslash", {"A.TXT", ".\\a.txt"}},
    {"ParentPath", {"A.TXT", "sub\\..\\a.txt"}},
    {"CyrillicCase", {"\xD0\x96.TXT", "\xD0\xB6.txt"}},  // Ж and ж
};

class LetterCaseTest
    : public WindowsTest,
      public ::testing::WithParamInterface<TableRow<LetterCaseRow>> {};

TEST_P(LetterCaseTest, IsOneFileAndRefusedAsError3) {
  const std::string input = PatternBytes(50000);
  WriteFileBytes(dir_ / "A.TXT", input);
  WriteFileBytes(dir_ / "\xD0\x96.TXT", input);  // "Ж.TXT"
  ASSERT_EQ(mkdir((dir_ / "sub").c_str(), 0777), 0);
  const Words before = dir_.Entries();

  const Outcome outcome = RunTrovel({GetParam().row.words, dir_.path()});

  EXPECT_EQ(outcome.exit_code, 3);
  EXPECT_EQ(AfterBanner(outcome.console), ErrorScreenTail(3, kWriteFailed));
  EXPECT_EQ(ReadFileBytes(dir_ / "A.TXT"), input);
  EXPECT_EQ(ReadFileBytes(dir_ / "\xD0\x96.TXT"), input);
  EXPECT_EQ(dir_.Entries(), before);
}

INSTANTIATE_TEST_SUITE_P(OneFileTwoNames, LetterCaseTest,
                         RowsOf(kLetterCaseRows), RowTitle());

// Device names are passed to the system like any other name: NUL as the
// output discards, NUL as the input is empty, with or without an extension
// (the default output of NUL.TXT is NUL.000, the same device).
struct DeviceRow {
  std::string title;
  Words words;
  Words entries_after;  // "out.txt" among them is empty
};

const DeviceRow kDeviceRows[] = {
    {"AsOutput", {"in.txt", "NUL"}, {"in.txt"}},
    {"WithExtensionAsOutput", {"in.txt", "nul.txt"}, {"in.txt"}},
    {"AsInput", {"NUL", "out.txt"}, {"in.txt", "out.txt"}},
    {"AsInputAndDerivedOutput", {"NUL"}, {"in.txt"}},
};

class DeviceNameTest
    : public WindowsTest,
      public ::testing::WithParamInterface<TableRow<DeviceRow>> {};

TEST_P(DeviceNameTest, NulDiscardsAndReadsEmpty) {
  const DeviceRow& row = GetParam().row;
  WriteFileBytes(dir_ / "in.txt", PatternBytes(40000));
  const Outcome outcome = RunTrovel({row.words, dir_.path()});
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(AfterBanner(outcome.console), kSuccessScreenTail);
  EXPECT_EQ(dir_.Entries(), row.entries_after);
  if (FileExists(dir_ / "out.txt")) {
    EXPECT_EQ(ReadFileBytes(dir_ / "out.txt"), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Nul, DeviceNameTest, RowsOf(kDeviceRows), RowTitle());

// The read-only attribute (mode 0444 under Wine): such an input converts.
// (Wine run as root lets such a file be written, so the refusal of a
// read-only output, which Windows makes itself, cannot be shown here.)
TEST_F(WindowsTest, ReadOnlyInputConverts) {
  WriteFileBytes(dir_ / "ro.txt", "\x9f");
  ASSERT_EQ(chmod((dir_ / "ro.txt").c_str(), 0444), 0);
  const Outcome outcome = RunTrovel({{"ro.txt", "out.txt"}, dir_.path()});
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(ReadFileBytes(dir_ / "out.txt"), "\xdf");
}

// Runs `launch` while another Windows program (the hold_file helper)
// holds `held`, in the launch's directory, open for writing, sharing it
// with readers ("read") or with no one ("none"), until its standard input
// ends.
Outcome WhileHeld(const std::string& held, const std::string& sharing,
                  const Launch& launch) {
  int ends[2];
  EXPECT_EQ(pipe(ends), 0);
  Launch hold{{held, sharing}, launch.working_directory};
  hold.program = TROVEL_HOLD_FILE;
  hold.standard_input = ends[0];
  RunningTrovel holder(hold);
  close(ends[0]);
  WaitFor([&] { return holder.ConsoleSoFar() == "held\n"; });
  EXPECT_EQ(holder.ConsoleSoFar(), "held\n");
  const Outcome outcome = RunTrovel(launch);
  close(ends[1]);
  EXPECT_EQ(holder.Wait().exit_code, 0);
  return outcome;
}

// Another Windows program holds a file open for writing, sharing it with
// readers or with no one, until its standard input ends.
struct HeldRow {
  std::string title;
  std::string held;
  std::string sharing;  // "none" or "read"
  int code;
};

const HeldRow kHeldRows[] = {
    {"InputSharedWithNoOne", "in.txt", "none", 2},
    {"InputSharedWithReaders", "in.txt", "read", 0},
    {"OutputSharedWithNoOne", "out.txt", "none", 3},
    {"OutputSharedWithReaders", "out.txt", "read", 3},
};

class HeldFileTest : public WindowsTest,
                     public ::testing::WithParamInterface<TableRow<HeldRow>> {};

TEST_P(HeldFileTest, ConvertsOrRefusesAsTheSharingAllows) {
  const HeldRow& row = GetParam().row;
  const std::string input = PatternBytes(40000);
  WriteFileBytes(dir_ / "in.txt", input);
  WriteFileBytes(dir_ / "out.txt", "old");
  const Outcome outcome =
      WhileHeld(row.held, row.sharing, {{"in.txt", "out.txt"}, dir_.path()});

  EXPECT_EQ(outcome.exit_code, row.code);
  EXPECT_EQ(ReadFileBytes(dir_ / "in.txt"), input);
  EXPECT_EQ(
      ReadFileBytes(dir_ / "out.txt"),
      row.code == 0 ? ReferenceConversion(Direction::kDos2Win, input) : "old");
}

INSTANTIATE_TEST_SUITE_P(AnotherProgram, HeldFileTest, RowsOf(kHeldRows),
                         RowTitle());

// The sample letter in code page 866, which --in-place converts.
std::string Letter() {
  return ReadFileBytes(std::string(TROVEL_SOURCE_DIR) + "/examples/LETTER.TXT");
}

// In place, a file that another program holds open for writing is
// refused, whether it shares the file with readers or with no one, and
// stays as it was.
TEST_F(WindowsTest, InPlaceRefusesAFileAnotherProgramHolds) {
  for (const char* sharing : {"none", "read"}) {
    SCOPED_TRACE(sharing);
    WriteFileBytes(dir_ / "a.txt", Letter());
    const Outcome outcome =
        WhileHeld("a.txt", sharing, {{"--in-place", "a.txt"}, dir_.path()});
    EXPECT_EQ(outcome.exit_code, 3) << outcome.errors;
    EXPECT_EQ(ReadFileBytes(dir_ / "a.txt"), Letter());
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"a.txt"});
  }
}

// cmd passes `*` and `?` as typed: the batch modes expand them, in any
// letter case, to files and not folders; the classic form does not.
TEST_F(WindowsTest, BatchModesExpandPatternsToFilesInAnyLetterCase) {
  for (const char* name : {"A.TXT", "b.txt", "c.win"}) {
    WriteFileBytes(dir_ / name, Letter());
  }
  ASSERT_EQ(mkdir((dir_ / "D.TXT").c_str(), 0755), 0);
  const Outcome check = RunTrovel({{"--check", "*.TXT"}, dir_.path()});
  EXPECT_EQ(check.exit_code, 0) << check.errors;
  EXPECT_EQ(check.console, "A.TXT: 866\r\nb.txt: 866\r\n");
  const Outcome in_place = RunTrovel({{"--in-place", "?.txt"}, dir_.path()});
  EXPECT_EQ(in_place.exit_code, 0) << in_place.errors;
  const std::string converted =
      ReferenceConversion(Direction::kDos2Win, Letter());
  EXPECT_EQ(ReadFileBytes(dir_ / "A.TXT"), converted);
  EXPECT_EQ(ReadFileBytes(dir_ / "b.txt"), converted);
  EXPECT_EQ(ReadFileBytes(dir_ / "c.win"), Letter());
  const Outcome none = RunTrovel({{"--in-place", "*.DOC"}, dir_.path()});
  EXPECT_EQ(none.exit_code, 2);
  EXPECT_EQ(none.errors.rfind("*.DOC: error 2: ", 0), 0u) << none.errors;
}

}  // namespace
}  // namespace trovel::testing
