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

const ConverterKernel& BestSupportedKernel() {
  const std::vector<ConverterKernel>& kernels = CompiledKernels();
  for (auto kernel = kernels.rbegin(); kernel != kernels.rend(); ++kernel) {
    if (kernel->cpu_supports()) {
      return *kernel;
    }
  }
  return kernels.front();
}

}  // namespace

const std::vector<ConverterKernel>& CompiledKernels() {
  static const std::vector<ConverterKernel> kernels = {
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
  return kernels;
}

const ConverterKernel& ChosenKernel() {
  static const ConverterKernel& chosen = BestSupportedKernel();
  return chosen;
}

}  // namespace trovel
