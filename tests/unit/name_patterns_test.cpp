// The patterns that trovel.exe expands in the batch modes, as text on every
// system: which words are patterns, and which names a pattern matches.
#include "platform/windows/name_patterns.h"

#include <gtest/gtest.h>

namespace trovel::platform {
namespace {

TEST(NamePatternsTest, OnlyAStarOrQuestionMarkInTheLastPartMakesAPattern) {
  struct Case {
    const char* word;
    bool pattern;
  };
  const Case cases[] = {
      {"*.TXT", true},      {"a?.txt", true},      {"dir\\*", true},
      {"C:*.TXT", true},    {"LETTER.TXT", false}, {"*dir\\a.txt", false},
      {"d?r/a.txt", false}, {"", false},           {"C:\\a b\\c.txt", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNamePattern(c.word), c.pattern) << c.word;
  }
}

TEST(NamePatternsTest, StarsTakeAnyRunAndQuestionMarksOneCharacter) {
  struct Case {
    const wchar_t* name;
    const wchar_t* pattern;
    bool matches;
  };
  const Case cases[] = {
      {L"LETTER.TXT", L"*.TXT", true},
      {L".TXT", L"*.TXT", true},
      {L"LETTER.TXTX", L"*.TXT", false},  // no match through a short name
      {L"A.TXT.TXT", L"*.TXT", true},     // the star gives back what it took
      {L"LETTER.TXT", L"*", true},
      {L"", L"*", true},
      {L"", L"?", false},
      {L"AB", L"?", false},
      {L"AB", L"A?", true},
      {L"ABC", L"A*C", true},
      {L"ABCBC", L"A*BC", true},
      {L"ABCBD", L"A*BC", false},
      {L"A", L"A**", true},
      {L"NOTE", L"LETTER", false},
      {L"\x0424\x0410\x0419\x041B.TXT", L"\x0424*.TXT", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches)
        << std::wstring(c.name).size() << " characters against pattern "
        << std::wstring(c.pattern).size();
  }
}

}  // namespace
}  // namespace trovel::platform
