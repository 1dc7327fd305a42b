// The x86-64 kernels, one file per instruction set. Each file enables its
// instruction set for its own functions only (function target attributes),
// so the binary still runs on any x86-64 CPU and a kernel runs only where
// its cpu_supports says so.
#ifndef TROVEL_TRANSCODE_KERNELS_X86_H_
#define TROVEL_TRANSCODE_KERNELS_X86_H_

#include "transcode/kernels.h"

namespace trovel {

ConverterKernel Sse2Kernel();
ConverterKernel Ssse3Kernel();
ConverterKernel Avx2Kernel();

}  // namespace trovel

#endif  // TROVEL_TRANSCODE_KERNELS_X86_H_
