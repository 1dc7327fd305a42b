// The AArch64 kernels. Advanced SIMD (NEON) is part of every AArch64
// processor, so its kernel needs no check of the CPU.
#ifndef TROVEL_TRANSCODE_KERNELS_ARM_H_
#define TROVEL_TRANSCODE_KERNELS_ARM_H_

#include "transcode/kernels.h"

namespace trovel {

ConverterKernel NeonKernel();

}  // namespace trovel

#endif  // TROVEL_TRANSCODE_KERNELS_ARM_H_
