// The verdict's quick look: every build of it that the processor runs
// counts as a byte-by-byte count of the ranges it stands for, on windows
// of every length, so that the verdict is the same with vectors of any
// width or none.
#include "transcode/verdict/quick_look.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "sample_letter.h"  // written by CMake from examples/

namespace trovel::quick_look {
namespace {

using Window = std::vector<std::uint8_t>;

// The same draws on every run and machine (std::mt19937 is fully
// specified).
std::mt19937 Draws(unsigned seed) { return std::mt19937(seed); }

// 866: letters at 0x80 to 0xAF and 0xE0 to 0xF1, box drawing at 0xB0 to
// 0xDF. Foreign: the signs from 0xF2; box drawing beside other box drawing
// of another kind, where neither is a horizontal line (0xC4, 0xCD) and not
// both are shades or blocks (0xB0 to 0xB2, 0xDB to 0xDF); box drawing
// beside a letter, unless it is a vertical line (0xB3, 0xBA).
Counts Counted866(const Window& w, std::uint8_t before) {
  const auto letter = [](int b) {
    return (b >= 0x80 && b <= 0xAF) || (b >= 0xE0 && b <= 0xF1);
  };
  const auto box = [](int b) { return b >= 0xB0 && b <= 0xDF; };
  const auto horizontal = [](int b) { return b == 0xC4 || b == 0xCD; };
  const auto vertical = [](int b) { return b == 0xB3 || b == 0xBA; };
  const auto shade = [](int b) {
    return (b >= 0xB0 && b <= 0xB2) || (b >= 0xDB && b <= 0xDF);
  };
  Counts counts;
  for (std::size_t i = 0; i < w.size(); ++i) {
    const int b = w[i];
    const int p = i == 0 ? before : w[i - 1];
    bool foreign = b >= 0xF2;
    foreign = foreign || (box(p) && box(b) && p != b && !horizontal(p) &&
                          !horizontal(b) && !(shade(p) && shade(b)));
    foreign = foreign || (box(p) && letter(b) && !vertical(p));
    foreign = foreign || (letter(p) && box(b) && !vertical(b));
    counts.letters += letter(b) ? 1u : 0u;
    counts.foreign += foreign ? 1u : 0u;
  }
  return counts;
}

// 1251: letters from 0xC0; foreign the signs below them, capitals after
// lower-case letters, and in each part of 128 bytes the odd bytes of the
// rows 0xC0 and 0xE0 beyond the even ones and 6.
Counts Counted1251(const Window& w, std::uint8_t before) {
  Counts counts;
  for (std::size_t part = 0; part == 0 || part < w.size(); part += 128) {
    int odd_less_even = 0;
    for (std::size_t i = part; i < std::min(w.size(), part + 128); ++i) {
      const std::uint8_t byte = w[i];
      const std::uint8_t previous = i == 0 ? before : w[i - 1];
      const bool capital = byte >= 0xC0 && byte < 0xE0;
      counts.letters += byte >= 0xC0 ? 1 : 0;
      counts.foreign += (byte >= 0x80 && byte < 0xC0) ? 1 : 0;
      counts.foreign += capital && previous >= 0xE0 ? 1 : 0;
      if (byte >= 0xC0 && (byte & 0x10) == 0) {
        odd_less_even += (byte & 1) != 0 ? 1 : -1;
      }
    }
    counts.foreign +=
        odd_less_even > 6 ? static_cast<unsigned>(odd_less_even - 6) : 0;
  }
  return counts;
}

// Windows of every kind the verdict meets: the sample letter and its 1251
// form, Russian text in both code pages and in KOI8-R, random bytes, and
// bytes of the ranges' edges.
std::vector<Window> Windows() {
  std::vector<Window> windows;
  const auto from = [](const std::string& text, std::size_t at) {
    const std::size_t start = at % text.size();
    Window w(text.begin() + static_cast<std::ptrdiff_t>(start), text.end());
    w.resize(std::min<std::size_t>(w.size(), kMostBytes));
    return w;
  };
  windows.push_back(from(kSampleLetter866, 0));
  windows.push_back(from(kSampleLetter1251, 700));
  std::mt19937 random = Draws(866);
  Window noise(kMostBytes);
  for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
  windows.push_back(noise);
  // Text-like: runs of letters of one row and the next, so that parts
  // of both parities and cases stand together.
  for (const unsigned row : {0x80u, 0xA0u, 0xC0u, 0xD0u, 0xE0u, 0xF0u}) {
    Window w(kMostBytes);
    for (std::size_t i = 0; i < w.size(); ++i) {
      const auto draw = static_cast<std::uint32_t>(random());
      w[i] = draw % 7 == 0 ? ' '
                           : static_cast<std::uint8_t>(row + (draw >> 8) % 40);
    }
    windows.push_back(w);
  }
  Window edges;
  for (const int edge :
       {0x7F, 0x80, 0xAF, 0xB0, 0xB2, 0xB3, 0xBA, 0xBF, 0xC0, 0xC4, 0xCD,
        0xCF, 0xD0, 0xDA, 0xDB, 0xDF, 0xE0, 0xEF, 0xF0, 0xF1, 0xF2, 0xFF}) {
    edges.push_back(static_cast<std::uint8_t>(edge));
  }
  // then the edges in random pairs
  const std::size_t kinds = edges.size();
  while (edges.size() < kMostBytes) {
    edges.push_back(edges[random() % kinds]);
  }
  windows.push_back(edges);
  return windows;
}

TEST(QuickLookTest, EveryBuildCountsAsTheBytesAreCounted) {
  std::size_t builds = 0;
  const Build* const all = Builds(&builds);
  ASSERT_GE(builds, 1u);
  for (std::size_t b = 0; b < builds; ++b) {
    const Build& build = all[b];
    if (!build.runs_here()) continue;
    for (const Window& whole : Windows()) {
      for (std::size_t length = 0; length <= whole.size(); ++length) {
        const Window w(whole.begin(),
                       whole.begin() + static_cast<std::ptrdiff_t>(length));
        for (const std::uint8_t before :
             {std::uint8_t{0x20}, std::uint8_t{0xE5}, std::uint8_t{0xBA},
              std::uint8_t{0xC9}}) {
          const Counts c866 = build.as866(w.data(), w.size(), before);
          const Counts c1251 = build.as1251(w.data(), w.size(), before);
          const Counts want866 = Counted866(w, before);
          const Counts want1251 = Counted1251(w, before);
          ASSERT_EQ(c866.letters, want866.letters)
              << build.name << " " << length;
          ASSERT_EQ(c866.foreign, want866.foreign)
              << build.name << " " << length;
          ASSERT_EQ(c1251.letters, want1251.letters)
              << build.name << " " << length;
          ASSERT_EQ(c1251.foreign, want1251.foreign)
              << build.name << " " << length;
        }
      }
    }
  }
}

// A single byte above 0x7F, at every place of a window of ASCII.
TEST(QuickLookTest, AnyUpperByteWhereverItStands) {
  std::size_t builds = 0;
  const Build* const all = Builds(&builds);
  for (std::size_t b = 0; b < builds; ++b) {
    if (!all[b].runs_here()) continue;
    Window w(kMostBytes, 'a');
    EXPECT_FALSE(all[b].any_upper_byte(w.data(), w.size())) << all[b].name;
    for (std::size_t at = 0; at < w.size(); ++at) {
      w[at] = 0x80;
      EXPECT_TRUE(all[b].any_upper_byte(w.data(), w.size()))
          << all[b].name << " at " << at;
      EXPECT_FALSE(all[b].any_upper_byte(w.data(), at)) << all[b].name;
      w[at] = 'a';
    }
  }
}

// Whether `bytes` are well-formed UTF-8 by the table of Unicode's standard
// (the byte ranges of each position of a sequence), a sequence under way
// at the end allowed as far as its bytes go.
bool IsUtf8SoFar(const Window& bytes) {
  struct Form {
    std::uint8_t lead_from, lead_to, second_from, second_to;
    std::size_t length;
  };
  constexpr Form kForms[] = {
      {0x00, 0x7F, 0, 0, 1},       {0xC2, 0xDF, 0x80, 0xBF, 2},
      {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3},
      {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3},
      {0xF0, 0xF0, 0x90, 0xBF, 4}, {0xF1, 0xF3, 0x80, 0xBF, 4},
      {0xF4, 0xF4, 0x80, 0x8F, 4},
  };
  for (std::size_t i = 0; i < bytes.size();) {
    const Form* form = nullptr;
    for (const Form& f : kForms) {
      if (bytes[i] >= f.lead_from && bytes[i] <= f.lead_to) form = &f;
    }
    if (form == nullptr) return false;
    for (std::size_t k = 1; k < form->length && i + k < bytes.size(); ++k) {
      const std::uint8_t from = k == 1 ? form->second_from : 0x80;
      const std::uint8_t to = k == 1 ? form->second_to : 0xBF;
      if (bytes[i + k] < from || bytes[i + k] > to) return false;
    }
    i += form->length;
  }
  return true;
}

// Windows of UTF-8 text (Russian, an ideograph, an emoji, signs), cut
// anywhere, whole or with one byte changed: valid as the plain decoder
// finds the text up to the window's end, given a valid text before it.
TEST(QuickLookTest, EveryBuildTellsUtf8AsADecoder) {
  std::string text;
  while (text.size() < 3 * kMostBytes) {
    text += "Текст \xE4\xB8\xAD \xF0\x9F\x98\x80 \xE2\x80\x94 caf\xC3\xA9.\n";
  }
  const Window all(text.begin(), text.end());
  std::mt19937 random = Draws(1251);
  std::size_t builds = 0;
  const Build* const every = Builds(&builds);
  for (int trial = 0; trial < 3000; ++trial) {
    const std::size_t start = 3 + random() % kMostBytes;
    const std::size_t length = random() % (kMostBytes + 1);
    Window window(all.begin() + static_cast<std::ptrdiff_t>(start),
                  all.begin() + static_cast<std::ptrdiff_t>(start + length));
    if (trial % 2 == 1 && !window.empty()) {
      window[random() % window.size()] = static_cast<std::uint8_t>(random());
    }
    Window whole(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(start));
    if (!IsUtf8SoFar(whole)) continue;  // the text before must be valid
    whole.insert(whole.end(), window.begin(), window.end());
    const std::uint8_t before[3] = {all[start - 3], all[start - 2],
                                    all[start - 1]};
    bool upper = false;
    for (const std::uint8_t byte : window) upper = upper || byte >= 0x80;
    for (std::size_t b = 0; b < builds; ++b) {
      if (!every[b].runs_here()) continue;
      const Utf8Look look =
          every[b].as_utf8(window.data(), window.size(), before);
      ASSERT_EQ(look.valid, IsUtf8SoFar(whole))
          << every[b].name << " at " << start << ", " << length << " bytes";
      ASSERT_EQ(look.upper, upper) << every[b].name;
    }
  }
}

}  // namespace
}  // namespace trovel::quick_look
