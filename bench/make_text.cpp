// Writes the input of the whole-process comparison: BYTES bytes of code
// page 866 text made of letters and ASCII only, which every compared tool
// maps the same way (box drawing they map differently). The same BYTES
// give the same file on every machine.
//
//   trovel_bench_text BYTES FILE
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/sample_text.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: trovel_bench_text BYTES FILE\n", stderr);
    return 2;
  }
  const unsigned long long size = std::strtoull(argv[1], nullptr, 10);
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  constexpr unsigned long long kChunk = 1 << 20;
  for (unsigned long long done = 0, chunk = 0; done < size; ++chunk) {
    const unsigned long long part = size - done < kChunk ? size - done : kChunk;
    const std::string text =
        trovel::bench::Cp866Text(static_cast<std::size_t>(part), false,
                                 static_cast<std::uint32_t>(866 + chunk));
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) {
      std::perror(argv[2]);
      return 1;
    }
    done += part;
  }
  if (std::fclose(out) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
