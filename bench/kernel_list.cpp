// Prints the converters that this build holds, slowest first, and the one
// it chooses on this processor: bench/count.sh names them beside its
// counts, for targets where the benchmarks themselves are not built.
#include <cstdio>

#include "transcode/kernels/kernels.h"

int main() {
  std::fputs("compiled:", stdout);
  for (const trovel::ConverterKernel& kernel : trovel::CompiledKernels()) {
    std::printf(" %s", kernel.name);
  }
  std::printf("\nchosen: %s\n", trovel::ChosenKernel().name);
  return 0;
}
