// The output file a run makes: ordinary permissions less the umask for a
// new one, an old one replaced whole.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/e2e/harness.h"

namespace trovel::testing {
namespace {

// Ordinary permissions for a new output; an old one replaced.
TEST(OutputFileTest, NewOutputHasOrdinaryPermissionsLessTheUmask) {
  if (ToolIsWindowsProgram()) GTEST_SKIP() << kLinuxOnly << "POSIX modes";
  for (const mode_t mask : {mode_t{022}, mode_t{0}, mode_t{077}}) {
    ScratchDirectory dir;
    WriteFileBytes(dir / "in.txt", "x");
    Launch launch{{"in.txt"}, dir.path()};
    launch.umask = mask;
    ASSERT_EQ(RunTrovel(launch).exit_code, 0);
    struct stat status {};
    ASSERT_EQ(stat((dir / "in.000").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask) << "umask " << mask;
  }
}

TEST(OutputFileTest, ExistingOutputIsReplacedWhole) {
  ScratchDirectory dir;
  WriteFileBytes(dir / "in.txt", "\x80\x81");
  WriteFileBytes(dir / "in.000", PatternBytes(100000));
  ASSERT_EQ(RunTrovel({{"in.txt"}, dir.path()}).exit_code, 0);
  EXPECT_EQ(ReadFileBytes(dir / "in.000"), "\xc0\xc1");
}

}  // namespace
}  // namespace trovel::testing
