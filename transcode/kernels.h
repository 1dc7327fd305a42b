// The block converters compiled into this binary, one pair per instruction
// set, and the choice of the pair for a run. The scalar pair (Dos2Win and
// Win2Dos of code_pages.h) is always there: it is the definition and the
// fallback, and every other pair must give exactly its results.
#ifndef TROVEL_TRANSCODE_KERNELS_H_
#define TROVEL_TRANSCODE_KERNELS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace trovel {

using BlockConverter = void (*)(std::uint8_t* block, std::size_t count);

struct ConverterKernel {
  const char* name;        // "scalar", then the instruction set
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

// Every kernel compiled in, the scalar one first, the fastest last.
const std::vector<ConverterKernel>& CompiledKernels();

// The fastest compiled kernel that this CPU supports. Chosen on the first
// call, from what the CPU reports and nothing else; the same afterwards.
const ConverterKernel& ChosenKernel();

}  // namespace trovel

#endif  // TROVEL_TRANSCODE_KERNELS_H_
