// The output file a run makes: a new one gets its input's permissions, as
// a copy does; an old one is replaced whole and keeps its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/e2e/fault_table.h"

namespace trovel::testing {
namespace {

// The permission bits of a new output: those of a regular input without
// set-id and sticky bits, with write for the owner, less the umask; 0666
// less the umask for an input that is not a regular file. An existing
// output keeps its own. Each row: the input (in.txt of `input_mode`, or a
// path of the system), the umask, the mode of an old out.txt if there is
// one, and the mode out.txt has after the run.
struct PermissionRow {
  std::string title;
  const char* input;
  mode_t input_mode;
  mode_t umask;
  mode_t old_output_mode;  // 0: no out.txt before the run
  mode_t output_mode;
  bool input_on_standard_input = false;  // `< in.txt`
};

// clang-format off
const PermissionRow kPermissionRows[] = {
    // title, input, its mode, umask, old output's mode, output's mode
    {"PrivateInputGivesPrivateOutput", "in.txt", 0600, 022, 0, 0600},
    {"ReadOnlyInputGivesOwnerWrite", "in.txt", 0444, 022, 0, 0644},
    {"OrdinaryInput", "in.txt", 0644, 022, 0, 0644},
    {"ExecutableInputGivesExecutableOutput", "in.txt", 0755, 022, 0, 0755},
    {"GroupWritableInputUnderUmask002", "in.txt", 0664, 002, 0, 0664},
    {"GroupWritableInputUnderUmask022", "in.txt", 0664, 022, 0, 0644},
    {"WorldWritableInputUnderUmask0", "in.txt", 0666, 0, 0, 0666},
    {"PrivateInputUnderUmask0", "in.txt", 0600, 0, 0, 0600},
    {"SetIdAndStickyBitsLeftOut", "in.txt", 07755, 0, 0, 0755},
    // The umask still removes owner write when it says so.
    {"UmaskWithoutOwnerWrite", "in.txt", 0644, 0277, 0, 0400},
    // An input that is not a regular file gives ordinary permissions.
    {"DeviceInputUnderUmask022", "/dev/./null", 0600, 022, 0, 0644},
    {"DeviceInputUnderUmask077", "/dev/./null", 0600, 077, 0, 0600},
    // Standard input by its name counts as the file it opens.
    {"StandardInputFromPrivateFile", "/dev/./stdin", 0600, 022, 0, 0600, true},
    // An existing output keeps its mode, whatever the input's.
    {"ExistingOutputKeepsItsMode", "in.txt", 0600, 022, 0640, 0640},
    {"ExistingOutputKeepsItsOpenMode", "in.txt", 0600, 077, 0666, 0666},
};
// clang-format on

class OutputPermissionsTest : public FaultTable<PermissionRow> {
 protected:
  OutputPermissionsTest() : FaultTable(LinuxOnly("POSIX modes")) {}
};

TEST_P(OutputPermissionsTest, OutputHasTheModeOfTheRow) {
  ASSERT_EQ(chmod((dir / "in.txt").c_str(), row.input_mode), 0);
  if (row.old_output_mode != 0) {
    WriteFileBytes(dir / "out.txt", "an old output");
    ASSERT_EQ(chmod((dir / "out.txt").c_str(), row.old_output_mode), 0);
  }
  Launch launch{{row.input, "out.txt"}, dir.path()};
  launch.umask = row.umask;
  if (row.input_on_standard_input) {
    launch.standard_input = open((dir / "in.txt").c_str(), O_RDONLY);
    ASSERT_GE(launch.standard_input, 0);
  }
  const Outcome outcome = RunTrovel(launch);
  if (launch.standard_input >= 0) close(launch.standard_input);
  ASSERT_EQ(outcome.exit_code, 0) << outcome.errors;
  struct stat status {};
  ASSERT_EQ(stat((dir / "out.txt").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, row.output_mode)
      << std::oct << "mode 0" << (status.st_mode & 07777) << ", not 0"
      << row.output_mode;
}

INSTANTIATE_TEST_SUITE_P(OutputFile, OutputPermissionsTest,
                         RowsOf(kPermissionRows), RowTitle());

TEST(OutputFileTest, ExistingOutputIsReplacedWhole) {
  ScratchDirectory dir;
  WriteFileBytes(dir / "in.txt", "\x80\x81");
  WriteFileBytes(dir / "in.000", PatternBytes(100000));
  ASSERT_EQ(RunTrovel({{"in.txt"}, dir.path()}).exit_code, 0);
  EXPECT_EQ(ReadFileBytes(dir / "in.000"), "\xc0\xc1");
}

}  // namespace
}  // namespace trovel::testing
