// Random bytes through the verdict, checking what must hold for every
// text: added in two blocks cut anywhere, it costs what it costs added at
// once; "ascii" exactly when no byte is above 0x7F; "utf-8" only for valid
// UTF-8 with a sequence of several bytes (checked here by a decoder of its
// own); and every build of the quick look that the processor runs counts
// the first window of the text as the first build does. The first byte of
// the input chooses where the text is cut.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "transcode/verdict/quick_look.h"
#include "transcode/verdict/verdict.h"

namespace {

void Require(bool holds, const char* property) {
  if (!holds) {
    (void)std::fprintf(stderr, "verdict property broken: %s\n", property);
    std::abort();
  }
}

// Valid UTF-8 (no overlong form, no surrogate, nothing past U+10FFFF) with
// at least one sequence of two bytes or more.
bool IsMultibyteUtf8(const std::uint8_t* text, std::size_t size) {
  bool multibyte = false;
  for (std::size_t i = 0; i < size;) {
    const std::uint8_t lead = text[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // The sequence's length, the lead's bits, and the least code point of
    // that length.
    struct Lead {
      std::size_t length;
      std::uint32_t bits;
      std::uint32_t lowest;
    } sequence{};
    if (lead >= 0xC2 && lead <= 0xDF) {
      sequence = {2, lead & 0x1Fu, 0x80};
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      sequence = {3, lead & 0x0Fu, 0x800};
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      sequence = {4, lead & 0x07u, 0x10000};
    } else {
      return false;
    }
    const std::size_t length = sequence.length;
    std::uint32_t code_point = sequence.bits;
    const std::uint32_t lowest = sequence.lowest;
    if (size - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((text[i + k] & 0xC0) != 0x80) return false;
      code_point = code_point << 6 | (text[i + k] & 0x3Fu);
    }
    if (code_point < lowest || code_point > 0x10FFFF ||
        (code_point >= 0xD800 && code_point <= 0xDFFF)) {
      return false;
    }
    multibyte = true;
    i += length;
  }
  return multibyte;
}

// Every build of the quick look agrees with the first on the window.
void RequireBuildsAgree(const std::uint8_t* window, std::size_t count) {
  namespace look = trovel::quick_look;
  std::size_t builds = 0;
  const look::Build* const all = look::Builds(&builds);
  const std::uint8_t before[3] = {0x20, 0xD0, 0xE5};
  for (std::size_t b = 1; b < builds; ++b) {
    if (!all[b].runs_here()) continue;
    for (const std::uint8_t last : {before[2], std::uint8_t{0xC0}}) {
      const look::Counts a866 = all[0].as866(window, count, last);
      const look::Counts b866 = all[b].as866(window, count, last);
      const look::Counts a1251 = all[0].as1251(window, count, last);
      const look::Counts b1251 = all[b].as1251(window, count, last);
      Require(a866.letters == b866.letters && a866.foreign == b866.foreign &&
                  a1251.letters == b1251.letters &&
                  a1251.foreign == b1251.foreign,
              "every build of the quick look counts alike");
    }
    const look::Utf8Look a = all[0].as_utf8(window, count, before);
    const look::Utf8Look u = all[b].as_utf8(window, count, before);
    Require(a.valid == u.valid && a.upper == u.upper &&
                all[0].any_upper_byte(window, count) ==
                    all[b].any_upper_byte(window, count),
            "every build of the quick look tells UTF-8 alike");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t* const text = data + 1;
  const std::size_t length = size - 1;
  const std::size_t cut = length == 0 ? 0 : data[0] % (length + 1);
  trovel::TextJudge whole;
  whole.Add(text, length);
  trovel::TextJudge split;
  split.Add(text, cut);
  split.Add(text + cut, length - cut);
  for (int r = 0; r < trovel::TextJudge::kReadings; ++r) {
    const auto reading = static_cast<trovel::TextJudge::Reading>(r);
    Require(split.CostOf(reading) == whole.CostOf(reading),
            "a text cut in two blocks costs what it costs at once");
  }
  RequireBuildsAgree(text, length < trovel::quick_look::kMostBytes
                               ? length
                               : trovel::quick_look::kMostBytes);
  const trovel::Verdict verdict = whole.Result();
  Require(split.Result() == verdict, "a text cut in two has the same verdict");
  bool upper = false;
  for (std::size_t i = 0; i < length; ++i) upper = upper || text[i] >= 0x80;
  Require((verdict == trovel::Verdict::kAscii) == !upper,
          "ascii exactly when no byte is above 0x7F");
  Require(verdict != trovel::Verdict::kUtf8 || IsMultibyteUtf8(text, length),
          "utf-8 only for valid UTF-8 with a multi-byte sequence");
  return 0;
}
