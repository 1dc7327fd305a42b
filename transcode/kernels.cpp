#include "transcode/kernels.h"

#include "transcode/code_pages.h"
#if defined(__x86_64__) || defined(_M_X64)
#include "transcode/kernels_x86.h"
#endif
#if defined(__aarch64__) || defined(_M_ARM64)
#include "transcode/kernels_arm.h"
#endif

namespace trovel {
namespace {

bool AlwaysSupported() { return true; }

// The kernels in plain storage: choosing one allocates nothing, so a run
// short of memory meets no failure after its block buffer.
struct KernelList {
  const ConverterKernel* kernels;
  std::size_t count;
};

KernelList Kernels() {
  static const ConverterKernel kernels[] = {
    {"scalar", AlwaysSupported, Dos2Win, Win2Dos},
#if defined(__x86_64__) || defined(_M_X64)
    Sse2Kernel(),
    Ssse3Kernel(),
    Avx2Kernel(),
#endif
#if defined(__aarch64__) || defined(_M_ARM64)
    NeonKernel(),
#endif
  };
  return {kernels, sizeof kernels / sizeof kernels[0]};
}

const ConverterKernel& BestSupportedKernel() {
  const KernelList list = Kernels();
  for (std::size_t i = list.count; i > 1; --i) {
    if (list.kernels[i - 1].cpu_supports()) {
      return list.kernels[i - 1];
    }
  }
  return list.kernels[0];
}

}  // namespace

const std::vector<ConverterKernel>& CompiledKernels() {
  static const std::vector<ConverterKernel> kernels = [] {
    const KernelList list = Kernels();
    return std::vector<ConverterKernel>(list.kernels,
                                        list.kernels + list.count);
  }();
  return kernels;
}

const ConverterKernel& ChosenKernel() {
  static const ConverterKernel& chosen = BestSupportedKernel();
  return chosen;
}

}  // namespace trovel
