// Every compiled converter that this CPU runs, on random blocks at random
// offsets, against the definition: the tables applied byte by byte. The
// first input byte chooses the direction and the block's offset from an
// aligned start; the rest is the block. The buffer ends where the block
// ends, so a converter that reads or writes past it is caught by
// AddressSanitizer, and one that writes before it by the comparison.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "transcode/code_pages.h"
#include "transcode/convert_file.h"
#include "transcode/kernels/kernels.h"

namespace {

std::uint8_t ByTable(const trovel::CodePageTable& table, std::uint8_t byte) {
  return byte < 0x80 ? byte : table[byte - 0x80];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const bool back = (data[0] & 0x40) != 0;
  const std::size_t offset = data[0] & 0x3F;
  const std::size_t count = std::min(size - 1, trovel::BlockSize);
  const std::uint8_t* block = data + 1;
  const trovel::CodePageTable& table =
      back ? trovel::Win2DosTable : trovel::Dos2WinTable;

  const std::size_t length = offset + count;
  const auto expected = std::make_unique<std::uint8_t[]>(length);
  std::memset(expected.get(), 0xA5, offset);  // a guard of upper-half bytes
  for (std::size_t i = 0; i < count; ++i) {
    expected[offset + i] = ByTable(table, block[i]);
  }

  for (const trovel::ConverterKernel& kernel : trovel::CompiledKernels()) {
    if (!kernel.cpu_supports()) continue;
    const auto actual = std::make_unique<std::uint8_t[]>(length);
    std::memset(actual.get(), 0xA5, offset);
    std::memcpy(actual.get() + offset, block, count);
    (back ? kernel.win2dos : kernel.dos2win)(actual.get() + offset, count);
    const auto differ =
        std::mismatch(expected.get(), expected.get() + length, actual.get());
    if (differ.first != expected.get() + length) {
      (void)std::fprintf(
          stderr,
          "%s %s differs from the table: offset %zu, count %zu, "
          "buffer byte %zu\n",
          kernel.name, back ? "Win2Dos" : "Dos2Win", offset, count,
          static_cast<std::size_t>(differ.first - expected.get()));
      std::abort();
    }
  }
  return 0;
}
