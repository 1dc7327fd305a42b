// Test data: bytes in which every value occurs.
#ifndef TROVEL_TESTS_SUPPORT_BYTES_H_
#define TROVEL_TESTS_SUPPORT_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace trovel::testing {

// Bytes in which every value occurs, in a pattern that does not repeat
// every 256 bytes, so a misplaced block shows: every value early on, then
// random bytes, four from each number drawn.
inline std::string PatternBytes(std::size_t size, unsigned seed = 1) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  std::size_t i = 0;
  for (; i < size && i < 256; ++i) bytes[i] = static_cast<char>(i);
  for (; i < size; i += 4) {
    std::uint32_t drawn = static_cast<std::uint32_t>(random());
    for (std::size_t k = i; k < size && k < i + 4; ++k, drawn >>= 8) {
      bytes[k] = static_cast<char>(drawn & 0xFF);
    }
  }
  return bytes;
}

}  // namespace trovel::testing

#endif  // TROVEL_TESTS_SUPPORT_BYTES_H_
