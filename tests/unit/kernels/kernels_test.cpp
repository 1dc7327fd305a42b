// Every compiled converter that this CPU can run, against the scalar
// reference: all lengths around the vector widths, every start offset
// within a cache line, every byte value in every lane of a vector, and the
// bytes around the block left alone.
#include "transcode/kernels/kernels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "transcode/code_pages.h"

namespace trovel {
namespace {

constexpr std::size_t kGuard = 64;  // bytes before and after the block

// The test data of tests/support/bytes.h, as the kernels take it.
std::vector<std::uint8_t> PatternBytes(std::size_t size, unsigned seed) {
  const std::string bytes = testing::PatternBytes(size, seed);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// The first differing index, or `size` when both agree.
std::size_t FirstDifference(const std::uint8_t* a, const std::uint8_t* b,
                            std::size_t size) {
  std::size_t i = 0;
  while (i < size && a[i] == b[i]) ++i;
  return i;
}

struct KernelDirection {
  const ConverterKernel* kernel;
  bool back;
};

void PrintTo(const KernelDirection& direction, std::ostream* out) {
  *out << direction.kernel->name << (direction.back ? " Win2Dos" : " Dos2Win");
}

class KernelTest : public ::testing::TestWithParam<KernelDirection> {
 protected:
  void SetUp() override {
    if (!GetParam().kernel->cpu_supports()) {
      GTEST_SKIP() << GetParam().kernel->name << " is not supported here";
    }
  }

  // Converts `count` bytes at `offset` with the kernel under test and with
  // the scalar reference, and compares the whole buffer, guards included.
  void ExpectSameAsScalar(std::size_t offset, std::size_t count,
                          unsigned seed) {
    ExpectSameAsScalar(PatternBytes(offset + count + kGuard, seed), offset,
                       count);
  }

  // The same on given bytes, converting `count` of them from `offset`.
  void ExpectSameAsScalar(const std::vector<std::uint8_t>& original,
                          std::size_t offset, std::size_t count) {
    std::vector<std::uint8_t> expected = original;
    std::vector<std::uint8_t> actual = original;
    (GetParam().back ? Win2Dos : Dos2Win)(expected.data() + offset, count);
    const ConverterKernel& kernel = *GetParam().kernel;
    (GetParam().back ? kernel.win2dos : kernel.dos2win)(actual.data() + offset,
                                                        count);
    const std::size_t at =
        FirstDifference(expected.data(), actual.data(), actual.size());
    ASSERT_EQ(at, actual.size())
        << kernel.name << (GetParam().back ? " Win2Dos" : " Dos2Win")
        << ": offset " << offset << ", count " << count
        << ", first difference at byte " << at << " of the buffer";
  }
};

TEST_P(KernelTest, MatchesScalarAtEveryLengthAndOffset) {
  for (std::size_t offset = 0; offset < 64; offset += 1) {
    for (std::size_t count = 0; count <= 300; ++count) {
      ExpectSameAsScalar(offset, count, static_cast<unsigned>(count));
      if (HasFatalFailure()) return;
    }
  }
}

TEST_P(KernelTest, MatchesScalarOnWholeBlocks) {
  for (std::size_t count : {4095u, 4096u, 32767u, 32768u}) {
    for (std::size_t offset = 0; offset < 64; offset += 1) {
      ExpectSameAsScalar(offset, count, static_cast<unsigned>(offset));
      if (HasFatalFailure()) return;
    }
  }
}

// Byte i holds i + shift: over all 256 shifts every byte value stands at
// every position of the first 512, so in every lane of two vectors of any
// width up to 256 bytes, next to every other value.
TEST_P(KernelTest, MatchesScalarForEveryByteValueInEveryLane) {
  constexpr std::size_t kCount = 512;
  std::vector<std::uint8_t> bytes(kCount + kGuard);
  for (unsigned shift = 0; shift < 256; ++shift) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<std::uint8_t>(i + shift);
    }
    ExpectSameAsScalar(bytes, 0, kCount);
    if (HasFatalFailure()) return;
  }
}

// The one entry outside the row structure, alone in every lane among bytes
// that a kernel could mix it up with: its column below 0x80, its row
// neighbours, 0xB8 (the same result), 0xD8 and 0xF8 (the result its row
// would give, and its own).
TEST_P(KernelTest, MatchesScalarForTheMarkedEntryInEveryLane) {
  constexpr std::size_t kCount = 128;
  const std::uint8_t neighbours[] = {0x28, 0xA7, 0xA9, 0xB8, 0xD8, 0xF8};
  for (const std::uint8_t neighbour : neighbours) {
    for (std::size_t lane = 0; lane < kCount; ++lane) {
      std::vector<std::uint8_t> bytes(kCount + kGuard, neighbour);
      bytes[lane] = 0xA8;
      ExpectSameAsScalar(bytes, 0, kCount);
      if (HasFatalFailure()) return;
    }
  }
}

// Every kernel but the scalar one, which is the reference itself: the
// portable kernel in every build, and the vector kernels compiled in.
std::vector<KernelDirection> KernelDirections() {
  std::vector<KernelDirection> cases;
  for (const ConverterKernel& kernel : CompiledKernels()) {
    if (&kernel == &CompiledKernels().front()) continue;
    cases.push_back({&kernel, false});
    cases.push_back({&kernel, true});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Compiled, KernelTest,
                         ::testing::ValuesIn(KernelDirections()),
                         [](const auto& test) {
                           return std::string(test.param.kernel->name) +
                                  (test.param.back ? "_Win2Dos" : "_Dos2Win");
                         });

// The fastest kernel this CPU can run is the last supported one of the
// list, the very element that the run uses.
TEST(ChosenKernelTest, IsTheLastCompiledKernelThisCpuSupports) {
  const ConverterKernel* fastest = nullptr;
  for (const ConverterKernel& kernel : CompiledKernels()) {
    if (kernel.cpu_supports()) fastest = &kernel;
  }
  const ConverterKernel& chosen = ChosenKernel();
  EXPECT_EQ(&chosen, fastest)
      << "chosen: " << chosen.name
      << ", fastest: " << (fastest ? fastest->name : "none");
  EXPECT_EQ(&ChosenKernel(), &chosen) << "chosen anew on a later call";
}

// On a processor without the vector unit that the build's vector kernels
// need (tests/unit/CMakeLists.txt sets the variable where it runs the
// tests on one), the run gets the faster kernel in integer code, never a
// vector kernel that the processor may lack.
TEST(ChosenKernelTest, IsInIntegerCodeWithoutAVectorUnit) {
  if (std::getenv("TROVEL_NO_VECTOR_UNIT_HERE") == nullptr) {
    GTEST_SKIP() << "not known to lack a vector unit";
  }
  EXPECT_STREQ(ChosenKernel().name, sizeof(void*) > 4 ? "portable" : "table");
}

// The kernels that this processor's build must hold, slowest first. A
// build that lost its vector kernels would still pass every other test
// here, on the portable kernel alone.
std::vector<std::string> KernelsOfThisBuild() {
  std::vector<std::string> names = {"scalar"};
  if (sizeof(void*) > 4) {
    names.insert(names.end(), {"table", "portable"});
  } else {
    names.insert(names.end(), {"portable", "table"});
  }
#if TROVEL_VECTOR_KERNELS && \
    (defined(__i386__) || defined(__x86_64__) || defined(_M_X64))
  names.insert(names.end(), {"sse2", "ssse3", "avx2"});
#endif
#if TROVEL_VECTOR_KERNELS && (defined(__aarch64__) || defined(_M_ARM64))
  names.push_back("neon");
#endif
#if TROVEL_VECTOR_KERNELS && defined(__arm__) && defined(__ARM_PCS_VFP) && \
    defined(__linux__)
  names.push_back("neon");
#endif
#if TROVEL_VECTOR_KERNELS && defined(__s390x__) && defined(__linux__)
  names.push_back("vx");
#endif
#if TROVEL_VECTOR_KERNELS && defined(__powerpc64__) && defined(__VSX__)
  names.push_back("vsx");
#endif
  return names;
}

// The scalar kernel and the two in integer code run on any processor, so
// a processor without a vector unit always has one to be given.
TEST(CompiledKernelsTest, InPlainCodeRunOnAnyProcessor) {
  for (const ConverterKernel& kernel : CompiledKernels()) {
    const std::string name = kernel.name;
    if (name == "scalar" || name == "table" || name == "portable") {
      EXPECT_TRUE(kernel.cpu_supports()) << name;
    }
  }
}

// On a processor known to have every vector unit of its architecture
// (qemu's `max`: tests/unit/CMakeLists.txt sets the variable), every
// compiled kernel must be supported, or its tests above would be skipped
// and it would go untested: a capability read wrong looks just like that.
TEST(CompiledKernelsTest, AllRunWhereTheProcessorHasEveryUnit) {
  if (std::getenv("TROVEL_EVERY_KERNEL_RUNS_HERE") == nullptr) {
    GTEST_SKIP() << "not known to have every vector unit of its kind";
  }
  for (const ConverterKernel& kernel : CompiledKernels()) {
    EXPECT_TRUE(kernel.cpu_supports()) << kernel.name;
  }
}

TEST(CompiledKernelsTest, HoldEveryKernelOfThisBuildInOrderOfSpeed) {
  std::vector<std::string> names;
  for (const ConverterKernel& kernel : CompiledKernels()) {
    names.push_back(kernel.name);
  }
  EXPECT_EQ(names, KernelsOfThisBuild());
}

}  // namespace
}  // namespace trovel
