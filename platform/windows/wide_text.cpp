#include "platform/windows/wide_text.h"

#include <cstdint>

namespace trovel::platform {
namespace {

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// `put` takes each byte of the UTF-8 form of `code`.
template <typename Put>
void EncodeUtf8(char32_t code, Put put) {
  const auto byte = [&put](char32_t bits) {
    put(static_cast<char>(static_cast<std::uint8_t>(bits)));
  };
  if (code < 0x80) {
    byte(code);
  } else if (code < 0x800) {
    byte(0xC0 | (code >> 6));
    byte(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    byte(0xE0 | (code >> 12));
    byte(0x80 | ((code >> 6) & 0x3F));
    byte(0x80 | (code & 0x3F));
  } else {
    byte(0xF0 | (code >> 18));
    byte(0x80 | ((code >> 12) & 0x3F));
    byte(0x80 | ((code >> 6) & 0x3F));
    byte(0x80 | (code & 0x3F));
  }
}

// The form of a UTF-8 sequence by its first byte: its length (0 when no
// sequence starts so), the smallest code point it may carry (a smaller one
// is overlong) and the bits of the code point in that first byte.
struct SequenceForm {
  std::size_t length;
  char32_t smallest;
  char32_t lead_bits;
};

SequenceForm FormOf(char32_t lead) {
  if (lead < 0x80) return {1, 0, 0x7F};
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0x1F};
  if (lead >= 0xE0 && lead <= 0xEF) return {3, 0x800, 0x0F};
  if (lead >= 0xF0 && lead <= 0xF4) return {4, 0x10000, 0x07};
  return {0, 0, 0};
}

// One code point from `text` at `*at`, advancing `*at`; false for a
// malformed or overlong sequence.
bool NextCodePoint(const std::string& text, std::size_t* at, char32_t* code) {
  const auto byte = [&text](std::size_t i) {
    return static_cast<char32_t>(static_cast<std::uint8_t>(text[i]));
  };
  const SequenceForm form = FormOf(byte(*at));
  if (form.length == 0 || text.size() - *at < form.length) {
    return false;
  }
  *code = byte(*at) & form.lead_bits;
  for (std::size_t i = 1; i < form.length; ++i) {
    const char32_t next = byte(*at + i);
    if ((next & 0xC0) != 0x80) {
      return false;
    }
    *code = (*code << 6) | (next & 0x3F);
  }
  if (*code < form.smallest || *code > 0x10FFFF) {
    return false;
  }
  *at += form.length;
  return true;
}

// Every unit of `wide` (its first `size` units) to `put` as UTF-8, a pair
// of surrogates as one code point and any other surrogate as it is.
template <typename Put>
void EncodeWide(const wchar_t* wide, std::size_t size, Put put) {
  for (std::size_t i = 0; i < size; ++i) {
    char32_t code = static_cast<char32_t>(wide[i]);
    if (IsHighSurrogate(code) && i + 1 < size &&
        IsLowSurrogate(static_cast<char32_t>(wide[i + 1]))) {
      code = 0x10000 + ((code - 0xD800) << 10) +
             (static_cast<char32_t>(wide[++i]) - 0xDC00);
    }
    EncodeUtf8(code, put);
  }
}

}  // namespace

std::string Utf8FromWide(const std::wstring& wide) {
  std::string text;
  EncodeWide(wide.data(), wide.size(),
             [&text](char byte) { text.push_back(byte); });
  return text;
}

bool Utf8IntoBuffer(const wchar_t* wide, char* buffer, std::size_t capacity,
                    std::size_t* length) {
  std::size_t size = 0;
  while (wide[size] != L'\0') {
    ++size;
  }
  std::size_t used = 0;
  EncodeWide(wide, size, [buffer, capacity, &used](char byte) {
    if (used < capacity) {
      buffer[used] = byte;
    }
    ++used;
  });
  if (used >= capacity) {
    return false;  // no room for the text and its NUL
  }
  buffer[used] = '\0';
  *length = used;
  return true;
}

// A surrogate pair spelt as two three-byte forms is refused: Utf8FromWide
// writes a pair as one four-byte form, and two texts must never give one
// name.
bool WideFromUtf8(const std::string& text, std::wstring* wide) {
  wide->clear();
  bool after_high_surrogate = false;
  for (std::size_t at = 0; at < text.size();) {
    char32_t code = 0;
    if (!NextCodePoint(text, &at, &code) ||
        (after_high_surrogate && IsLowSurrogate(code))) {
      return false;
    }
    after_high_surrogate = IsHighSurrogate(code);
    if (code < 0x10000) {
      wide->push_back(static_cast<wchar_t>(code));
    } else {
      wide->push_back(static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10)));
      wide->push_back(
          static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    }
  }
  return true;
}

}  // namespace trovel::platform
