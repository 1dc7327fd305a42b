// The mapping of the two directions, rebuilt from the row table of the
// code pages rather than copied from the tool, so that a wrong entry in the
// tool's tables cannot also hide in the expectation.
#ifndef TROVEL_TESTS_SUPPORT_REFERENCE_MAPPING_H_
#define TROVEL_TESTS_SUPPORT_REFERENCE_MAPPING_H_

#include <cstdint>
#include <string>

namespace trovel::testing {

enum class Direction { kDos2Win, kWin2Dos };

// Result row (high four bits) for each input row 0x8 to 0xF.
inline constexpr std::uint8_t kDos2WinRows[8] = {0xC, 0xD, 0xE, 0x8,
                                                 0x9, 0xA, 0xF, 0xB};
inline constexpr std::uint8_t kWin2DosRows[8] = {0xB, 0xC, 0xD, 0xF,
                                                 0x8, 0x9, 0xA, 0xE};

inline std::uint8_t ReferenceByte(Direction direction, std::uint8_t byte) {
  if (byte < 0x80) {
    return byte;
  }
  if (direction == Direction::kWin2Dos && byte == 0xA8) {
    return 0xF8;  // the one entry outside the row structure
  }
  const std::uint8_t* rows =
      direction == Direction::kDos2Win ? kDos2WinRows : kWin2DosRows;
  return static_cast<std::uint8_t>((rows[(byte >> 4) - 8] << 4) |
                                   (byte & 0x0F));
}

inline std::string ReferenceConversion(Direction direction, std::string text) {
  char map[256];  // ReferenceByte of every value, looked up per byte
  for (int value = 0; value < 256; ++value) {
    map[value] = static_cast<char>(
        ReferenceByte(direction, static_cast<std::uint8_t>(value)));
  }
  for (char& c : text) {
    c = map[static_cast<std::uint8_t>(c)];
  }
  return text;
}

inline const char* DirectionName(Direction direction) {
  return direction == Direction::kDos2Win ? "Dos2Win" : "Win2Dos";
}

}  // namespace trovel::testing

#endif  // TROVEL_TESTS_SUPPORT_REFERENCE_MAPPING_H_
