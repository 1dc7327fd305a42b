// The scalar block converters: one table lookup per byte from 0x80 up.
// They are the reference that every faster converter is tested against.
#include "transcode/code_pages.h"

namespace trovel {
namespace {

void TranslateUpperHalf(std::uint8_t* block, std::size_t count,
                        const CodePageTable& table) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t byte = block[i];
    if (byte >= 0x80) {
      block[i] = table[byte - 0x80];
    }
  }
}

}  // namespace

void Dos2Win(std::uint8_t* block, std::size_t count) {
  TranslateUpperHalf(block, count, Dos2WinTable);
}

void Win2Dos(std::uint8_t* block, std::size_t count) {
  TranslateUpperHalf(block, count, Win2DosTable);
}

}  // namespace trovel
