// What a block converter kernel is, and the kernel that each converter
// file defines. The list of kernels and the choice among them are in
// kernels.h, which includes this header; the kernel files include this
// one alone, so nothing below the list points back up to it.
#ifndef TROVEL_TRANSCODE_KERNELS_CONVERTER_KERNEL_H_
#define TROVEL_TRANSCODE_KERNELS_CONVERTER_KERNEL_H_

#include <cstddef>
#include <cstdint>

namespace trovel {

using BlockConverter = void (*)(std::uint8_t* block, std::size_t count);

struct ConverterKernel {
  const char* name;        // "scalar", "portable", then the instruction set
  bool (*cpu_supports)();  // whether this CPU can run it
  BlockConverter dos2win;
  BlockConverter win2dos;
};

// The block converter of a vector kernel: `Vectors` converts the whole
// vectors at the start of the block and returns how many bytes that was;
// `Scalar`, the definition, converts the tail. So every count works
// without padding or reading past the block.
template <std::size_t (*Vectors)(std::uint8_t*, std::size_t),
          BlockConverter Scalar>
void VectorsThenScalarTail(std::uint8_t* block, std::size_t count) {
  const std::size_t done = Vectors(block, count);
  Scalar(block + done, count - done);
}

// A machine word at a time in plain integer code, for every processor
// (portable.cpp).
ConverterKernel PortableKernel();

// One lookup a byte in a table of all 256 bytes, for every processor: on
// 32-bit ones it is the faster of the two (byte_table.cpp).
ConverterKernel ByteTableKernel();

// The generic vector kernel (generic_vector.cpp), in the compiler's
// generic vectors: SSE2 on x86, NEON on 32-bit ARM with the hard-float
// ABI, the vector facility on s390x, VSX on 64-bit POWER; named by that
// instruction set. It needs no byte shuffle.
ConverterKernel GenericVectorKernel();

// x86 (ssse3.cpp, avx2.cpp), on i386 as on x86-64, after the SSE2 one
// above. Each
// file enables its instruction set for its own functions only (function
// target attributes), so the binary still runs on any x86 CPU and a
// kernel runs only where its cpu_supports says so.
ConverterKernel Ssse3Kernel();
ConverterKernel Avx2Kernel();

// AArch64 (neon.cpp). Advanced SIMD (NEON) is part of every
// AArch64 processor, so its kernel needs no check of the CPU.
ConverterKernel NeonKernel();

}  // namespace trovel

#endif  // TROVEL_TRANSCODE_KERNELS_CONVERTER_KERNEL_H_
