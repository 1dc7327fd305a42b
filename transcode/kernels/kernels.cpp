#include "transcode/kernels/kernels.h"

#include <cstdint>

#include "transcode/code_pages.h"

// TROVEL_VECTOR_KERNELS is 0 in a build configured without them, which
// measures and tests the portable kernel where vector kernels would run.
#if TROVEL_VECTOR_KERNELS && \
    (defined(__i386__) || defined(__x86_64__) || defined(_M_X64))
#define TROVEL_X86_KERNELS 1
#endif
#if TROVEL_VECTOR_KERNELS && (defined(__aarch64__) || defined(_M_ARM64))
#define TROVEL_ARM_KERNELS 1
#endif
// The generic vector kernel, where it is the one for the processor
// (generic_vector.cpp says which).
#if TROVEL_VECTOR_KERNELS &&                                               \
    ((defined(__arm__) && defined(__ARM_PCS_VFP) && defined(__linux__)) || \
     (defined(__s390x__) && defined(__linux__)) ||                         \
     (defined(__powerpc64__) && defined(__VSX__)))
#define TROVEL_GENERIC_VECTOR_KERNEL 1
#endif

namespace trovel {
namespace {

bool AlwaysSupported() { return true; }

// The last kernel in the list that this CPU supports; the list goes from
// the slowest to the fastest.
const ConverterKernel& FastestSupported(const KernelList& kernels) {
  const ConverterKernel* fastest = &kernels.front();
  for (const ConverterKernel& kernel : kernels) {
    if (kernel.cpu_supports()) fastest = &kernel;
  }
  return *fastest;
}

}  // namespace

KernelList CompiledKernels() {
  static const ConverterKernel kernels[] = {
    {"scalar", AlwaysSupported, Dos2Win, Win2Dos},
#if UINTPTR_MAX > 0xFFFFFFFFU
    ByteTableKernel(),  // a word of 8 bytes pays for its operations
    PortableKernel(),
#else
    PortableKernel(),  // a word of 4 bytes does not
    ByteTableKernel(),
#endif
#ifdef TROVEL_GENERIC_VECTOR_KERNEL
    GenericVectorKernel(),
#endif
#ifdef TROVEL_X86_KERNELS
    GenericVectorKernel(),  // SSE2
    Ssse3Kernel(),
    Avx2Kernel(),
#endif
#ifdef TROVEL_ARM_KERNELS
    NeonKernel(),
#endif
  };
  return {kernels, sizeof kernels / sizeof kernels[0]};
}

const ConverterKernel& ChosenKernel() {
  static const ConverterKernel& chosen = FastestSupported(CompiledKernels());
  return chosen;
}

}  // namespace trovel
