// The hardware capabilities that the vector kernels are chosen by, against
// the auxiliary vector that Linux gave this process (/proc/self/auxv,
// which qemu-user gives as well, for its processor). Not on x86, where
// glibc answers with bits of its own and no converter asks (they ask the
// processor itself).
#include "platform/processor.h"

#include <gtest/gtest.h>

#include <fstream>

#if defined(__linux__) && !defined(__i386__) && !defined(__x86_64__)
#define TROVEL_READS_AUXV 1
#include <sys/auxv.h>  // AT_HWCAP, AT_NULL
#endif

namespace trovel {
namespace {

#ifdef TROVEL_READS_AUXV
// The AT_HWCAP entry of the auxiliary vector, or 0 when it has none.
unsigned long HwcapOfAuxv() {
  std::ifstream auxv("/proc/self/auxv", std::ios::binary);
  unsigned long entry[2];
  while (auxv.read(reinterpret_cast<char*>(entry), sizeof entry) &&
         entry[0] != AT_NULL) {
    if (entry[0] == AT_HWCAP) return entry[1];
  }
  return 0;
}

TEST(HardwareCapabilitiesTest, AreThoseTheKernelGaveThisProcess) {
  EXPECT_EQ(platform::HardwareCapabilities(), HwcapOfAuxv());
}
#elif !defined(__linux__)
TEST(HardwareCapabilitiesTest, AreNoneWhereTheSystemGivesNone) {
  EXPECT_EQ(platform::HardwareCapabilities(), 0UL);
}
#endif

}  // namespace
}  // namespace trovel
