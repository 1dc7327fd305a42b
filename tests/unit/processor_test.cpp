// The hardware capabilities that the vector kernels are chosen by, against
// the auxiliary vector that Linux gave this process (/proc/self/auxv,
// which qemu-user gives as well, for its processor). Not on x86, where
// glibc answers with bits of its own and no converter asks (they ask the
// processor itself).
#include "platform/processor.h"

#include <gtest/gtest.h>

#include "tests/support/auxv.h"

#if defined(__linux__) && !defined(__i386__) && !defined(__x86_64__)
#define TROVEL_READS_AUXV 1
#endif

namespace trovel {
namespace {

#ifdef TROVEL_READS_AUXV
TEST(HardwareCapabilitiesTest, AreThoseTheKernelGaveThisProcess) {
  EXPECT_EQ(platform::HardwareCapabilities(), testing::HwcapOfAuxv());
}
#elif !defined(__linux__)
TEST(HardwareCapabilitiesTest, AreNoneWhereTheSystemGivesNone) {
  EXPECT_EQ(platform::HardwareCapabilities(), 0UL);
}
#endif

}  // namespace
}  // namespace trovel
