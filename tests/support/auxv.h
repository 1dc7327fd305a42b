// The hardware capabilities that the kernel gave this process, read from
// the auxiliary vector itself: what the tests hold the tool's own query
// and the converters' checks to.
#ifndef TROVEL_TESTS_SUPPORT_AUXV_H_
#define TROVEL_TESTS_SUPPORT_AUXV_H_

#if defined(__linux__)
#include <sys/auxv.h>  // AT_HWCAP, AT_NULL and the names of the bits

#include <fstream>

namespace trovel::testing {

// The AT_HWCAP entry of the auxiliary vector, or 0 when it has none.
inline unsigned long HwcapOfAuxv() {
  std::ifstream auxv("/proc/self/auxv", std::ios::binary);
  unsigned long entry[2];
  while (auxv.read(reinterpret_cast<char*>(entry), sizeof entry) &&
         entry[0] != AT_NULL) {
    if (entry[0] == AT_HWCAP) return entry[1];
  }
  return 0;
}

}  // namespace trovel::testing
#endif

#endif  // TROVEL_TESTS_SUPPORT_AUXV_H_
