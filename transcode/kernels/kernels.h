// The block converter kernels compiled into this binary, and the choice of
// one for a run. The scalar kernel (Dos2Win and Win2Dos of code_pages.h)
// is always there: it is the definition, and every other kernel must give
// exactly its results. The two kernels in plain integer code, the
// portable (word) and byte-table ones, are always there too, and the
// faster of them on this processor's word size is the one chosen where no
// vector kernel is compiled or supported.
#ifndef TROVEL_TRANSCODE_KERNELS_KERNELS_H_
#define TROVEL_TRANSCODE_KERNELS_KERNELS_H_

#include <cstddef>

#include "transcode/kernels/converter_kernel.h"

namespace trovel {

// A view of the one list of kernels, which is plain static storage: going
// through it or choosing from it allocates nothing, so a run short of
// memory meets no failure after its block buffer.
class KernelList {
 public:
  KernelList(const ConverterKernel* first, std::size_t count)
      : first_(first), count_(count) {}
  const ConverterKernel* begin() const { return first_; }
  const ConverterKernel* end() const { return first_ + count_; }
  const ConverterKernel& front() const { return *first_; }

 private:
  const ConverterKernel* first_;
  std::size_t count_;
};

// Every kernel compiled in: the scalar one first, then the two in integer
// code (the faster second), then the vector kernels, the fastest last.
KernelList CompiledKernels();

// The fastest compiled kernel that this CPU supports: an element of
// CompiledKernels(). Chosen on the first call, from what the CPU reports
// and nothing else; the same afterwards.
const ConverterKernel& ChosenKernel();

}  // namespace trovel

#endif  // TROVEL_TRANSCODE_KERNELS_KERNELS_H_
