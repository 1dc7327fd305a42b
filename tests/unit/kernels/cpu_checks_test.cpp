// Each converter's check of the processor, against the processor's flags
// read another way: a check that said no where the processor can run the
// converter would only make the tool slower, and the converter's own tests
// would skip it, so nothing else would notice. The table converter, the
// portable one, NEON on AArch64 and VSX on ppc64el (both in the
// baseline) run everywhere they are compiled; NEON on 32-bit ARM and the
// vector facility of s390x by the bits that the kernel gave this process
// in its auxiliary vector, read here from /proc/self/auxv.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/auxv.h"
#include "transcode/kernels/kernels.h"

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
#define TROVEL_X86_PROCESSOR 1
#include <cpuid.h>
#endif
#if defined(__linux__) && \
    ((defined(__arm__) && !defined(__aarch64__)) || defined(__s390x__))
#define TROVEL_HWCAP_PROCESSOR 1
#endif

namespace trovel {
namespace {

// Whether this processor can run each instruction set that a converter of
// this build needs, as CPUID and the operating system's XCR0 tell it; the
// instruction sets of other processors are absent.
std::map<std::string, bool> ProcessorRuns() {
  std::map<std::string, bool> runs = {{"scalar", true},
                                      {"portable", true},
                                      {"table", true},
                                      {"neon", true},
                                      {"vsx", true}};
#ifdef TROVEL_HWCAP_PROCESSOR
#if defined(__arm__)
  runs["neon"] = (testing::HwcapOfAuxv() & HWCAP_ARM_NEON) != 0;
#else
  runs["vx"] = (testing::HwcapOfAuxv() & HWCAP_S390_VX) != 0;
#endif
#endif
#ifdef TROVEL_X86_PROCESSOR
  unsigned int eax = 0;
  unsigned int ebx = 0;
  unsigned int ecx = 0;
  unsigned int edx = 0;
  __get_cpuid(1, &eax, &ebx, &ecx, &edx);
  runs["sse2"] = (edx & bit_SSE2) != 0;
  runs["ssse3"] = (ecx & bit_SSSE3) != 0;
  // AVX2 also needs the system to save the vector registers (OSXSAVE, and
  // XCR0's SSE and AVX state).
  const bool system_saves_ymm = (ecx & bit_OSXSAVE) != 0 && [] {
    unsigned int low = 0;
    unsigned int high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    constexpr unsigned int kSseAndAvxState = 0x6;
    return (low & kSseAndAvxState) == kSseAndAvxState;
  }();
  const bool has_leaf_7 = __get_cpuid_max(0, nullptr) >= 7;
  if (has_leaf_7) __cpuid_count(7, 0, eax, ebx, ecx, edx);
  runs["avx2"] = has_leaf_7 && system_saves_ymm && (ebx & bit_AVX2) != 0;
#endif
  return runs;
}

TEST(KernelCpuChecksTest, EachSaysWhatTheProcessorRuns) {
  const std::map<std::string, bool> runs = ProcessorRuns();
  for (const ConverterKernel& kernel : CompiledKernels()) {
    const auto known = runs.find(kernel.name);
    ASSERT_NE(known, runs.end()) << kernel.name << " has no reference here";
    EXPECT_EQ(kernel.cpu_supports(), known->second) << kernel.name;
  }
}

#if TROVEL_VECTOR_KERNELS && defined(TROVEL_X86_PROCESSOR)
// Every x86 converter is compiled here, so none of them escapes the
// comparison above.
TEST(KernelCpuChecksTest, EveryX86ConverterIsCompiled) {
  std::map<std::string, bool> compiled;
  for (const ConverterKernel& kernel : CompiledKernels()) {
    compiled[kernel.name] = true;
  }
  for (const char* name : {"sse2", "ssse3", "avx2"}) {
    EXPECT_TRUE(compiled[name]) << name;
  }
}
#endif

}  // namespace
}  // namespace trovel
