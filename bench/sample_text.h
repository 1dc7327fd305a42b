// Deterministic code page 866 text for the benchmarks: Cyrillic words with
// some Latin words, digits and punctuation, lines of about 60 bytes ended
// by CR LF, and, when asked, a frame of box drawing every few lines. The
// same seed gives the same bytes on every machine (std::mt19937 is fully
// specified, and only its raw output is used).
#ifndef TROVEL_BENCH_SAMPLE_TEXT_H_
#define TROVEL_BENCH_SAMPLE_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace trovel::bench {

// The 64 letters of code page 866: A..Ya, a..p, then r..ya.
inline char Cp866Letter(std::uint32_t index) {
  index %= 64;
  return static_cast<char>(index < 48 ? 0x80 + index : 0xE0 + index - 48);
}

// The raw 32 bits of one draw (result_type may be wider).
inline std::uint32_t Draw(std::mt19937& random) {
  return static_cast<std::uint32_t>(random());
}

inline void AppendWord(std::mt19937& random, std::string* text) {
  const std::uint32_t draw = Draw(random);
  const std::uint32_t length = 1 + draw % 11;
  if (draw % 10 == 0) {  // one word in ten is Latin or a number
    const std::string ascii =
        (draw >> 8) % 2 == 0 ? "abcdefghijklmnopqrstuvwxyz" : "0123456789";
    for (std::uint32_t i = 0; i < length; ++i) {
      text->push_back(ascii[Draw(random) % ascii.size()]);
    }
    return;
  }
  std::uint32_t letters = 0;
  for (std::uint32_t i = 0; i < length; ++i) {
    if (i % 5 == 0) letters = Draw(random);  // 6 bits a letter
    text->push_back(Cp866Letter(letters));
    letters >>= 6;
  }
}

// A line of box drawing: a double frame edge around single lines.
inline void AppendFrameLine(std::string* text) {
  text->push_back(static_cast<char>(0xBA));   // double vertical
  text->append(56, static_cast<char>(0xC4));  // single horizontal
  text->push_back(static_cast<char>(0xBA));
}

// `size` bytes of text; with `box_drawing`, every eighth line is a frame.
inline std::string Cp866Text(std::size_t size, bool box_drawing,
                             std::uint32_t seed = 866) {
  std::mt19937 random(seed);
  std::string text;
  text.reserve(size + 128);
  std::size_t lines = 0;
  while (text.size() < size) {
    const std::size_t line_start = text.size();
    if (box_drawing && lines % 8 == 7) {
      AppendFrameLine(&text);
    } else {
      while (text.size() - line_start < 56) {
        AppendWord(random, &text);
        text.push_back(Draw(random) % 8 == 0 ? ',' : ' ');
      }
      text.back() = '.';
    }
    text.append("\r\n");
    ++lines;
  }
  text.resize(size);
  return text;
}

}  // namespace trovel::bench

#endif  // TROVEL_BENCH_SAMPLE_TEXT_H_
