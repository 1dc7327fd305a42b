// The names between the tool's UTF-8 words and the UTF-16 of Windows: every
// name comes back exactly, and nothing else is taken for a name.
#include "platform/windows/wide_text.h"

#include <gtest/gtest.h>

namespace trovel::platform {
namespace {

struct NameCase {
  const char* title;
  std::wstring wide;
  std::string utf8;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.title; }

class WideTextTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(WideTextTest, ConvertsBothWaysExactly) {
  const NameCase& c = GetParam();
  EXPECT_EQ(Utf8FromWide(c.wide), c.utf8);
  std::wstring wide;
  ASSERT_TRUE(WideFromUtf8(c.utf8, &wide));
  EXPECT_EQ(wide, c.wide);
}

// The words of the command line go through fixed storage: the same bytes,
// and a NUL after them, only when text and NUL fit.
TEST_P(WideTextTest, FillsFixedStorageAsItConverts) {
  const NameCase& c = GetParam();
  const std::size_t needed = c.utf8.size() + 1;
  char storage[64];
  std::size_t length = 99;
  EXPECT_FALSE(Utf8IntoBuffer(c.wide.c_str(), storage, needed - 1, &length));
  EXPECT_EQ(length, 99u);
  ASSERT_TRUE(Utf8IntoBuffer(c.wide.c_str(), storage, needed, &length));
  EXPECT_EQ(std::string(storage, length), c.utf8);
  EXPECT_EQ(storage[length], '\0');
}

INSTANTIATE_TEST_SUITE_P(
    Names, WideTextTest,
    ::testing::Values(
        NameCase{"Empty", L"", ""},
        NameCase{"Ascii", L"LETTER.TXT", "LETTER.TXT"},
        NameCase{"Cyrillic", L"\x041F\x0438\x0441\x044C\x043C\x043E.txt",
                 "\xD0\x9F\xD0\xB8\xD1\x81\xD1\x8C\xD0\xBC\xD0\xBE.txt"},
        NameCase{"ThreeBytes", L"\x20AC\xFFFD", "\xE2\x82\xAC\xEF\xBF\xBD"},
        NameCase{"SurrogatePair", L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        NameCase{"LoneHighSurrogate", L"a\xD800z", "a\xED\xA0\x80z"},
        NameCase{"LoneLowSurrogate", L"\xDC00", "\xED\xB0\x80"},
        NameCase{"LowThenHigh", L"\xDC00\xD800", "\xED\xB0\x80\xED\xA0\x80"},
        NameCase{"HighSurrogateAtEnd", L"x\xDBFF", "x\xED\xAF\xBF"}),
    [](const auto& test) { return std::string(test.param.title); });

TEST(WideTextTest, RefusesWhatNoWideNameGives) {
  const char* const refused[] = {
      "\x80",                  // a continuation byte alone
      "\xC0\xAF",              // overlong '/'
      "\xE0\x80\xAF",          // overlong '/' in three bytes
      "\xD0",                  // cut short
      "\xF4\x90\x80\x80",      // beyond U+10FFFF
      "\xF8\x88\x80\x80\x80",  // five bytes
      "\xFF",
      // A pair written as two halves: the same wide name as "\xF0\x9F\x98\x80"
      "\xED\xA0\xBD\xED\xB8\x80",
  };
  for (const char* text : refused) {
    std::wstring wide;
    EXPECT_FALSE(WideFromUtf8(text, &wide)) << ::testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace trovel::platform
