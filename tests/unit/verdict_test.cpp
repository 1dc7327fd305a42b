// The verdict on texts of every kind the model must tell apart, each made
// here from Unicode text by the code pages' own letter positions (not by
// the model's tables), and the tool's own output made by its tables.
#include "transcode/verdict/verdict.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "sample_letter.h"  // written by CMake from examples/
#include "transcode/code_pages.h"

namespace trovel {
namespace {

using Bytes = std::string;

// The code pages' letters, А to я in the order of the alphabet, then Ё, ё.
enum class Page { k866, k1251, kKoi8R, kIso8859_5, kMacCyrillic };

std::uint8_t LetterByte(Page page, int index) {  // 0..31 А..Я, 32..63 а..я
  constexpr char kKoi8Order[] =
      "\xE1\xE2\xF7\xE7\xE4\xE5\xF6\xFA\xE9\xEA"
      "\xEB\xEC\xED\xEE\xEF\xF0\xF2\xF3\xF4\xF5"
      "\xE6\xE8\xE3\xFE\xFB\xFD\xFF\xF9\xF8\xFC"
      "\xE0\xF1";  // А..Я in KOI8-R
  const bool upper = index < 32;
  const int letter = index % 32;
  switch (page) {
    case Page::k866:
      if (upper) return static_cast<std::uint8_t>(0x80 + letter);
      return static_cast<std::uint8_t>(letter < 16 ? 0xA0 + letter
                                                   : 0xE0 + letter - 16);
    case Page::k1251:
      return static_cast<std::uint8_t>(0xC0 + index);
    case Page::kKoi8R: {
      const auto capital = static_cast<std::uint8_t>(kKoi8Order[letter]);
      return upper ? capital : static_cast<std::uint8_t>(capital - 0x20);
    }
    case Page::kIso8859_5:
      return static_cast<std::uint8_t>(0xB0 + index);
    case Page::kMacCyrillic:  // as 1251, but capitals at 0x80, ya at 0xDF
      if (upper) return static_cast<std::uint8_t>(0x80 + letter);
      return static_cast<std::uint8_t>(letter == 31 ? 0xDF : 0xE0 + letter);
  }
  return 0;
}

std::uint8_t YoByte(Page page, bool upper) {
  switch (page) {
    case Page::k866:
      return upper ? 0xF0 : 0xF1;
    case Page::k1251:
      return upper ? 0xA8 : 0xB8;
    case Page::kKoi8R:
      return upper ? 0xB3 : 0xA3;
    case Page::kIso8859_5:
      return upper ? 0xA1 : 0xF1;
    case Page::kMacCyrillic:
      return upper ? 0xDD : 0xDE;
  }
  return 0;
}

// `text` in UTF-8, of Cyrillic letters and ASCII only, in `page`.
Bytes Encode(const std::string& text, Page page) {
  Bytes out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    if (lead < 0x80) {
      out += text[i];
      continue;
    }
    const auto next = static_cast<std::uint8_t>(text[++i]);
    const int code_point = ((lead & 0x1F) << 6) | (next & 0x3F);
    if (code_point == 0x401 || code_point == 0x451) {
      out += static_cast<char>(YoByte(page, code_point == 0x401));
    } else {
      out += static_cast<char>(LetterByte(page, code_point - 0x410));
    }
  }
  return out;
}

Bytes Converted(Bytes text, const CodePageTable& table) {
  for (char& byte : text) {
    const auto b = static_cast<std::uint8_t>(byte);
    if (b >= 0x80) byte = static_cast<char>(table[b - 0x80]);
  }
  return text;
}
Bytes Dos2Winned(const Bytes& text) { return Converted(text, Dos2WinTable); }
Bytes Win2Dosed(const Bytes& text) { return Converted(text, Win2DosTable); }

Verdict Judge(const Bytes& text) {
  TextJudge judge;
  judge.Add(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  return judge.Result();
}

const std::string kSaying =
    "Ёжик в тумане всё ещё ищет свою лошадку. Съешь же ещё этих мягких "
    "французских булок, да выпей чаю.";
const std::string kCapitals = "ПИШУ ТЕБЕ ИЗ МОСКВЫ. ЗИМА В ЭТОМ ГОДУ РАННЯЯ";
const std::string kLetter =
    "Дорогой друг! Пишу тебе из Москвы. Зима в этом году ранняя, ёлки в "
    "снегу, а на окнах узоры.\r\n";

// A table in capitals that names each lower-case letter once, as a manual
// page of code pages does: the letter's number, the letter, its name. In
// 866 half the letters read as MacCyrillic's signs, and the other half as
// its letters.
std::string LettersNamedInCapitals() {
  const std::string lower = "абвгдежзийклмнопрстуфхцчшщъыьэюя";
  const std::string upper = "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ";
  std::string text;
  for (std::size_t i = 0; i < lower.size(); i += 2) {  // a letter: 2 bytes
    text += std::to_string(224 + i / 2) + "\t" + lower.substr(i, 2) +
            "\tКИРИЛЛИЧЕСКАЯ СТРОЧНАЯ БУКВА " + upper.substr(i, 2) + "\n";
  }
  return text;
}

Bytes BoxDrawingOnly() {
  return "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB\r\n"
         "\xBA        \xBA\r\n"
         "\xC7\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB6\r\n"
         "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC\r\n";
}

// The same bytes on every run: the high bytes of a linear congruential
// sequence.
Bytes Noise() {
  std::uint32_t state = 1251;
  Bytes bytes(4096, '\0');
  for (char& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

Bytes Repeated(const Bytes& text, int times) {
  Bytes out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

struct VerdictCase {
  const char* title;
  Bytes text;
  std::vector<Verdict> allowed;
};

void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.title; }

class VerdictTest : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(VerdictTest, GivesAnAllowedVerdict) {
  const VerdictCase& c = GetParam();
  const Verdict verdict = Judge(c.text);
  bool allowed = false;
  for (const Verdict v : c.allowed) allowed = allowed || v == verdict;
  EXPECT_TRUE(allowed) << c.title << ": " << VerdictName(verdict);
}

const Verdict k866 = Verdict::kCp866;
const Verdict k1251 = Verdict::kCp1251;
const Verdict kUnsure = Verdict::kUnsure;

INSTANTIATE_TEST_SUITE_P(
    TextsOfEveryKind, VerdictTest,
    ::testing::Values(
        VerdictCase{"TheSampleLetter", kSampleLetter866, {k866}},
        VerdictCase{"TheSampleLetterIn1251", kSampleLetter1251, {k1251}},
        VerdictCase{"A866Text", Encode(kSaying, Page::k866), {k866}},
        VerdictCase{"A1251Text", Encode(kSaying, Page::k1251), {k1251}},
        // The tool's table puts Yo where the other code page has signs.
        VerdictCase{"YoAsDos2WinWritesIt",
                    Dos2Winned(Encode(kSaying, Page::k866)),
                    {k1251}},
        VerdictCase{"YoAsWin2DosWritesIt",
                    Win2Dosed(Encode(kSaying, Page::k1251)),
                    {k866}},
        VerdictCase{"CapitalsIn866", Encode(kCapitals, Page::k866), {k866}},
        VerdictCase{"CapitalsIn1251", Encode(kCapitals, Page::k1251), {k1251}},
        VerdictCase{"LowerCaseLettersNamedInCapitalsIn866",
                    Encode(LettersNamedInCapitals(), Page::k866),
                    {k866}},
        VerdictCase{"LowerCaseLettersNamedInCapitalsIn1251",
                    Encode(LettersNamedInCapitals(), Page::k1251),
                    {k1251}},
        VerdictCase{"CapitalsAsDos2WinWritesThem",
                    Dos2Winned(Encode(kCapitals, Page::k866)),
                    {k1251}},
        VerdictCase{"ALetterWithCrLf", Encode(kLetter, Page::k866), {k866}},
        // Too little to tell: never the other code page.
        VerdictCase{
            "AShortLineIn866", Encode("Да, там.", Page::k866), {k866, kUnsure}},
        VerdictCase{"AShortLineIn1251",
                    Encode("Да, там.", Page::k1251),
                    {k1251, kUnsure}},
        // The 866 bytes of "там" are valid UTF-8, of a Braille sign.
        VerdictCase{"ThreeLettersThatAreValidUtf8",
                    Encode("там", Page::k866),
                    {k866, kUnsure}},
        VerdictCase{"Utf8", kSaying, {Verdict::kUtf8}},
        VerdictCase{"Utf8WithAByteOrderMark",
                    "\xEF\xBB\xBF" + kSaying,
                    {Verdict::kUtf8}},
        VerdictCase{"Utf8OfOneSign",
                    "a dash \xE2\x80\x94 in English",
                    {Verdict::kUtf8}},
        // UTF-8 of other languages: letters with accents, a single emoji
        // or ideograph among English words, a text of ideographs.
        VerdictCase{"Utf8OfAccentedLatin",
                    "caf\xC3\xA9 na\xC3\xAFve r\xC3\xA9sum\xC3\xA9",
                    {Verdict::kUtf8}},
        VerdictCase{"Utf8OfFrench",
                    "\xC3\x87"
                    "a va tr\xC3\xA8s bien, merci. O\xC3\xB9 est "
                    "la gare\xC2\xA0?",
                    {Verdict::kUtf8}},
        VerdictCase{"Utf8OfOneEmojiInEnglish",
                    "I like it \xF0\x9F\x98\x80 a lot.",
                    {Verdict::kUtf8}},
        VerdictCase{"Utf8OfOneIdeographInEnglish",
                    "The word \xE4\xB8\xAD means middle.",
                    {Verdict::kUtf8}},
        VerdictCase{"Utf8OfChinese",
                    "\xE8\xBF\x99\xE6\x98\xAF\xE4\xB8\x80\xE4\xB8\xAA"
                    "\xE5\x8F\xA5\xE5\xAD\x90\xE3\x80\x82",  // a sentence
                    {Verdict::kUtf8}},
        // The 866 bytes of "тип" are valid UTF-8 too, of U+2A2F (a rare
        // symbol), and "чай" of an ideograph: Russian words, not UTF-8.
        VerdictCase{"A866WordThatIsARareSymbolInUtf8",
                    Encode("тип", Page::k866),
                    {k866, kUnsure}},
        VerdictCase{"A866WordThatIsAnIdeographInUtf8",
                    Encode("чай", Page::k866),
                    {k866, kUnsure}},
        VerdictCase{"Ascii", "Plain text.\r\n", {Verdict::kAscii}},
        VerdictCase{"Empty", "", {Verdict::kAscii}},
        VerdictCase{"Koi8R", Encode(kSaying, Page::kKoi8R), {kUnsure}},
        VerdictCase{"Iso8859_5", Encode(kSaying, Page::kIso8859_5), {kUnsure}},
        VerdictCase{
            "Koi8RCapitals", Encode(kCapitals, Page::kKoi8R), {kUnsure}},
        // MacCyrillic differs from 1251 only in its capitals and ya: one
        // of them is enough to make a short text unsure, not 1251.
        VerdictCase{"MacCyrillicWithOneCapital",
                    Encode("В каждой программе должно быть не менее одной "
                           "инструкции.",
                           Page::kMacCyrillic),
                    {kUnsure}},
        VerdictCase{"MacCyrillicWithOneYa",
                    Encode("размер значения в байтах", Page::kMacCyrillic),
                    {kUnsure}},
        VerdictCase{"Win1251ConvertedAgainByDos2Win",
                    Dos2Winned(Encode(kSaying, Page::k1251)),
                    {kUnsure}},
        VerdictCase{"Dos866ConvertedAgainByWin2Dos",
                    Win2Dosed(Encode(kSaying, Page::k866)),
                    {kUnsure}},
        VerdictCase{"ShortTextConvertedTwice",
                    Dos2Winned(Encode("там", Page::k1251)),
                    {kUnsure}},
        VerdictCase{"BoxDrawingOnly", BoxDrawingOnly(), {k866, kUnsure}},
        VerdictCase{"HalfIn866HalfIn1251",
                    Encode(kSaying + kSaying, Page::k866) +
                        Encode(kSaying + kSaying, Page::k1251),
                    {kUnsure}},
        // Mostly 866, with a paragraph in 1251: a mix, whichever wins.
        VerdictCase{"A1251ParagraphInAn866Text",
                    Encode(Repeated(kSaying, 12), Page::k866) +
                        Encode(Repeated(kSaying, 8), Page::k1251) +
                        Encode(Repeated(kSaying, 12), Page::k866),
                    {kUnsure}},
        // Short words in capitals, which read as letters of KOI8-R too.
        VerdictCase{
            "CapitalsAmongLatinIn1251",
            Encode("ОБЪЯВЛЕНИЕ ТИПА XDR ПРИВЕДЕНО В <RPC/XDR.H>.", Page::k1251),
            {k1251}},
        VerdictCase{"OneUpperByte", "\xB0", {k866, k1251, kUnsure}},
        VerdictCase{"BinaryNoise", Noise(), {kUnsure}}),
    [](const auto& test) { return std::string(test.param.title); });

// A long text of varied sentences: more than a megabyte, far beyond the
// first 64 KiB that the model always judges.
const std::string kSentences[] = {
    "Программа должна быть собрана из исходного кода, и все её зависимости "
    "указаны в файле управления.\n",
    "Если вы не уверены, спросите в списке рассылки, прежде чем загружать "
    "пакет в архив.\n",
    "Каждый файл в каталоге принадлежит пользователю, который его создал; "
    "права можно изменить командой chmod.\n",
    "Мы получили ваше письмо и ответим на него в течение недели. С уважением, "
    "отдел писем.\n",
};
std::string LongText(std::size_t at_least) {
  std::string text;
  for (std::size_t i = 0; text.size() < at_least; ++i) {
    text += kSentences[i % std::size(kSentences)];
  }
  return text;
}
const std::size_t kLong = 1 << 20;
const std::string kParagraph =
    "Ядро Linux поддерживает сигналы реального времени: их номера лежат между "
    "SIGRTMIN и SIGRTMAX, и каждый из них ставится в очередь, так что ни один "
    "не теряется, пока процесс занят другим делом.\n";

// The text in capitals, letter by letter (the letters of kSentences only).
std::string InCapitals(const std::string& text) {
  std::string out = text;
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    auto& lead = reinterpret_cast<std::uint8_t&>(out[i]);
    auto& next = reinterpret_cast<std::uint8_t&>(out[i + 1]);
    if (lead == 0xD0 && next >= 0xB0 && next <= 0xBF) {
      next = static_cast<std::uint8_t>(next - 0x20);  // а..п
    } else if (lead == 0xD1 && next >= 0x80 && next <= 0x8F) {
      lead = 0xD0;  // р..я
      next = static_cast<std::uint8_t>(next + 0x20);
    } else if (lead == 0xD1 && next == 0x91) {
      lead = 0xD0;  // ё
      next = 0x81;
    }
  }
  return out;
}

// Long texts of one code page stay in it, however they are written: the
// quick look passes what is like them, the model judges the rest.
TEST(TextJudgeTest, LongTextsKeepTheirCodePage) {
  const std::string text = LongText(kLong);
  struct Long {
    const char* title;
    Bytes bytes;
    Verdict verdict;
  };
  const Long texts[] = {
      {"866", Encode(text, Page::k866), Verdict::kCp866},
      {"1251", Encode(text, Page::k1251), Verdict::kCp1251},
      {"866 by Win2Dos", Win2Dosed(Encode(text, Page::k1251)), Verdict::kCp866},
      {"1251 by Dos2Win", Dos2Winned(Encode(text, Page::k866)),
       Verdict::kCp1251},
      {"866 in capitals", Encode(InCapitals(text), Page::k866),
       Verdict::kCp866},
      {"1251 in capitals", Encode(InCapitals(text), Page::k1251),
       Verdict::kCp1251},
      {"UTF-8", text, Verdict::kUtf8},
      {"the sample letter, again and again", Repeated(kSampleLetter866, 400),
       Verdict::kCp866},
      {"its 1251 form", Repeated(kSampleLetter1251, 400), Verdict::kCp1251},
      {"ASCII, then 866",
       Repeated("plain text\n", 20000) + Encode(text, Page::k866),
       Verdict::kCp866},
  };
  for (const Long& t : texts) {
    EXPECT_EQ(Judge(t.bytes), t.verdict) << t.title;
  }
}

// A paragraph of another kind makes a long text unsure wherever it stands:
// in the first 64 KiB, across their end, in a window far beyond them, or
// at the end.
TEST(TextJudgeTest, AParagraphOfAnotherKindAnywhereIsAMix) {
  const std::string text = LongText(kLong);
  const Bytes letters = Repeated(kSampleLetter866, kLong / 400);
  struct Kind {
    const char* title;
    Bytes base;
    Bytes paragraph;
  };
  const Kind kinds[] = {
      {"UTF-8 in 866", Encode(text, Page::k866), kParagraph},
      {"1251 in 866", Encode(text, Page::k866),
       Encode(kParagraph, Page::k1251)},
      {"KOI8-R in 866", Encode(text, Page::k866),
       Encode(kParagraph, Page::kKoi8R)},
      {"ISO-8859-5 in 866", Encode(text, Page::k866),
       Encode(kParagraph, Page::kIso8859_5)},
      {"866 converted twice in 866", Encode(text, Page::k866),
       Win2Dosed(Encode(kParagraph, Page::k866))},
      {"UTF-8 in 1251", Encode(text, Page::k1251), kParagraph},
      {"866 in 1251", Encode(text, Page::k1251),
       Encode(kParagraph, Page::k866)},
      {"KOI8-R in 1251", Encode(text, Page::k1251),
       Encode(kParagraph, Page::kKoi8R)},
      {"KOI8-R capitals in 1251", Encode(text, Page::k1251),
       Encode(InCapitals(kParagraph), Page::kKoi8R)},
      {"ISO-8859-5 in 1251", Encode(text, Page::k1251),
       Encode(kParagraph, Page::kIso8859_5)},
      {"1251 converted twice in 1251", Encode(text, Page::k1251),
       Dos2Winned(Encode(kParagraph, Page::k1251))},
      // Where 866 draws boxes, the others write letters.
      {"UTF-8 in box drawing", letters, kParagraph},
      {"KOI8-R in box drawing", letters, Encode(kParagraph, Page::kKoi8R)},
      {"ISO-8859-5 in box drawing", letters,
       Encode(kParagraph, Page::kIso8859_5)},
      {"1251 capitals in box drawing", letters,
       Encode(InCapitals(kParagraph), Page::k1251)},
      {"866 converted twice in box drawing", letters,
       Win2Dosed(Encode(kParagraph, Page::k866))},
  };
  for (const Kind& kind : kinds) {
    const std::size_t places[] = {1000, 65536 - 100, kLong / 2 + 301,
                                  kind.base.size()};
    for (const std::size_t at : places) {
      Bytes mixed = kind.base;
      mixed.insert(at, kind.paragraph);
      EXPECT_EQ(Judge(mixed), Verdict::kUnsure) << kind.title << " at " << at;
    }
  }
}

// Blocks may end anywhere, inside a UTF-8 sequence and a window of the
// mix check too: the verdict and every reading's cost are those of the
// whole text added at once.
TEST(TextJudgeTest, BlocksMayEndAnywhere) {
  for (const Bytes& text :
       {Repeated(kSampleLetter866, 3), "\xEF\xBB\xBF" + Repeated(kSaying, 5)}) {
    TextJudge whole;
    whole.Add(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      TextJudge split;
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
      split.Add(bytes, cut);
      split.Add(bytes + cut, text.size() - cut);
      ASSERT_EQ(split.Result(), whole.Result()) << "cut at " << cut;
      for (int r = 0; r < TextJudge::kReadings; ++r) {
        const auto reading = static_cast<TextJudge::Reading>(r);
        ASSERT_EQ(split.CostOf(reading), whole.CostOf(reading))
            << "cut at " << cut << ", reading " << r;
      }
    }
  }
}

// Beyond the first 64 KiB too, in blocks of any size: windows that the
// quick look passes and windows that the model judges, a mix among them.
TEST(TextJudgeTest, BlocksOfAnySizeFarIntoTheText) {
  Bytes text = Encode(LongText(kLong / 4), Page::k866);
  text.insert(text.size() / 2, Encode(kParagraph, Page::k1251));
  for (const Bytes& t : {text, Encode(LongText(kLong / 4), Page::k1251)}) {
    TextJudge whole;
    whole.Add(reinterpret_cast<const std::uint8_t*>(t.data()), t.size());
    for (const std::size_t block : {1u, 15u, 511u, 513u, 4096u, 32768u}) {
      TextJudge blocks;
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(t.data());
      for (std::size_t at = 0; at < t.size(); at += block) {
        blocks.Add(bytes + at, std::min(block, t.size() - at));
      }
      EXPECT_EQ(blocks.Result(), whole.Result()) << "blocks of " << block;
      for (int r = 0; r < TextJudge::kReadings; ++r) {
        const auto reading = static_cast<TextJudge::Reading>(r);
        EXPECT_EQ(blocks.CostOf(reading), whole.CostOf(reading))
            << "blocks of " << block << ", reading " << r;
      }
    }
  }
}

// UTF-8 that breaks off, or holds a byte no UTF-8 holds, is not UTF-8.
TEST(TextJudgeTest, InvalidUtf8IsNeverUtf8) {
  const Bytes broken[] = {
      kSaying.substr(0, kSaying.size() - 1) + "\xD0",  // cut in a letter
      "\xC0\xAF plain text",                           // an overlong '/'
      "\xED\xA0\x80 plain text",                       // a surrogate
      "\xF4\x90\x80\x80 plain text",                   // past U+10FFFF
      kSaying + "\xFF",
  };
  for (const Bytes& text : broken) {
    EXPECT_NE(Judge(text), Verdict::kUtf8) << text;
  }
}

// Far into a long UTF-8 text, where the quick look passes what keeps it
// UTF-8, a break at every place around the edge of a window (a sequence
// begun in one window, ended in the next) still makes it no UTF-8.
TEST(TextJudgeTest, BrokenUtf8FarIntoTheTextIsNeverUtf8) {
  const std::string text = LongText(kLong / 8);
  const Bytes breaks[] = {
      "\xE0\x80\x80",      // an overlong form, by its second byte
      "\xC1\xBF",          // an overlong form, by its lead
      "\xED\xA0\x80",      // a surrogate
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "\x80",              // a continuation with no lead
      "\xE2\x82",          // a sequence cut short by ASCII
  };
  ASSERT_EQ(Judge(text), Verdict::kUtf8);
  const std::size_t edge = 65536 + 512 * 3;  // a window's end, past 64 KiB
  for (const Bytes& broken : breaks) {
    for (std::size_t back = 0; back <= 4; ++back) {
      Bytes mixed = text;
      // Where a character starts, `back` bytes or so before the edge.
      std::size_t at = edge - back;
      while ((static_cast<std::uint8_t>(mixed[at]) & 0xC0) == 0x80) --at;
      mixed.insert(at, broken);
      EXPECT_NE(Judge(mixed), Verdict::kUtf8)
          << "break of " << broken.size() << " bytes at " << at;
    }
  }
  Bytes cut = text;
  cut.resize(cut.size() - 1);  // in the middle of the last letter
  while ((static_cast<std::uint8_t>(cut.back()) & 0xC0) != 0xC0) cut.pop_back();
  EXPECT_NE(Judge(cut), Verdict::kUtf8);
}

// Characters at the edges of each length of UTF-8, the least and the
// greatest lead byte of each, in Russian text in UTF-8, are UTF-8. (In a
// text of ASCII alone, a single character that neither code page has may
// also be three 866 letters, and be unsure.)
TEST(TextJudgeTest, Utf8AtTheEdgesOfItsLengths) {
  const Bytes edges[] = {
      "\xC2\x80",          // U+0080, the least of two bytes
      "\xDF\x90",          // U+07D0, under the greatest lead of two
      "\xE0\xA0\x80",      // U+0800, the least of three
      "\xEF\xBF\xBD",      // U+FFFD, the replacement character
      "\xF0\x90\x80\x80",  // U+10000, the least of four
      "\xF4\x8F\xBF\xBF",  // U+10FFFF, the greatest
  };
  for (const Bytes& sign : edges) {
    Bytes text = kSaying;
    text.append(" ").append(sign).append(".");
    EXPECT_EQ(Judge(text), Verdict::kUtf8) << sign;
  }
}

// A byte-order mark costs nothing, and only at the start.
TEST(TextJudgeTest, AByteOrderMarkIsFreeAtTheStartAlone) {
  const auto utf8_cost = [](const Bytes& text) {
    TextJudge judge;
    judge.Add(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return judge.CostOf(TextJudge::kUtf8);
  };
  const Bytes mark = "\xEF\xBB\xBF";
  EXPECT_EQ(utf8_cost(mark + kSaying), utf8_cost(kSaying));
  EXPECT_GT(utf8_cost(kSaying + mark), utf8_cost(kSaying));
}

}  // namespace
}  // namespace trovel
