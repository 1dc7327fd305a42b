#include "transcode/verdict/verdict.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>

#include "transcode/code_pages.h"
#include "transcode/verdict/model_tables.h"
#include "transcode/verdict/quick_look.h"

namespace trovel {
namespace {

using model::Reading;
using ByteReadings = std::array<Reading, 256>;

constexpr std::int64_t Bits(std::int64_t bits) {
  return bits * model::kCostUnitsPerBit;
}

// A code page wins only by this much over every other reading: a short
// text, whose readings differ by little, is unsure rather than wrong.
constexpr std::int64_t kVerdictMargin = Bits(16);
// MacCyrillic writes its lower-case letters but ya where 1251 does, so a
// text in lower case without ya is both, byte for byte, and is 1251 (its
// conversion is exact): MacCyrillic must win by a margin of its own before
// it may make a 1251 text unsure. At 24 bits, 1251 is named only where
// MacCyrillic reads at most 8 bits cheaper, which one capital or ya of
// MacCyrillic read as 1251 outweighs.
constexpr std::int64_t kMacCyrillicHandicap = Bits(24);
// Random bytes are rarely what a text file holds: the noise reading must
// win by a margin of its own, so that a single odd sign is judged as what
// it is, not as noise.
constexpr std::int64_t kNoiseHandicap = kVerdictMargin;
// A text that is valid UTF-8 with a multi-byte sequence is unlikely to be
// anything else: the chance that a Russian text in 866 or 1251 is valid
// UTF-8 falls with every letter.
constexpr std::int64_t kValidUtf8Bonus = Bits(16);
// A mix: a stretch of the text, of any length, that reads as another
// group than the whole text by this much (and the handicap of that group)
// makes the verdict unsure.
constexpr std::int64_t kStretchMargin = Bits(256);
// A stretch this far on the way to a mix is judged by the model to its end.
constexpr std::int64_t kStretchUnderWay = kStretchMargin / 4;
// The model judges all of the first 64 KiB, and beyond them the windows
// that the quick look does not find like the text.
constexpr std::uint64_t kWindowsAlwaysJudged = 65536 / 512;
// A window like the text shows at most this many signs of another code
// page: for 866 its signs and box drawing that does not join up, for 1251
// the bytes above 0x7F outside its letters, capitals after lower case and
// letters of the wrong parity (quick_look.h).
constexpr unsigned kForeignSignsInAWindow = 8;
// A window like the text with this many letters of its code page reads
// clearly as the text: were the whole text later found in another group,
// the verdict would be unsure.
constexpr unsigned kLettersOfAClearWindow = 64;

constexpr Reading kNoiseByte = {model::kNoise, 0, model::kNoiseCost,
                                model::kNoBoxCharacter};
constexpr Reading kOtherCharacter = {model::kOtherCharacter, 0,
                                     model::kOtherCharacterCost,
                                     model::kNoBoxCharacter};

constexpr ByteReadings Native(const Reading (&reading)[256]) {
  ByteReadings readings{};
  for (std::size_t byte = 0; byte < readings.size(); ++byte) {
    readings[byte] = reading[byte];
  }
  return readings;
}

// Bytes that went through the tool's `table`, read as `reading` reads what
// came in: the tool's own output, or a text converted once too often.
constexpr ByteReadings Through(const Reading (&reading)[256],
                               const CodePageTable& table) {
  ByteReadings readings = Native(reading);
  for (std::size_t byte = 0x80; byte < readings.size(); ++byte) {
    readings[byte] = reading[table[byte - 0x80]];
  }
  return readings;
}

constexpr ByteReadings Noise() {
  ByteReadings readings = Native(model::kCp866Reading);
  for (std::size_t byte = 0x80; byte < readings.size(); ++byte) {
    readings[byte] = kNoiseByte;
  }
  return readings;
}

// The single-byte readings, in the order of TextJudge::Reading.
constexpr std::size_t kByteReadings = TextJudge::kUtf8;
constexpr ByteReadings kByteReadingsOf[kByteReadings] = {
    Native(model::kCp866Reading),
    // 866 written from 1251: Dos2Win gives the 1251 back.
    Through(model::kCp1251Reading, Dos2WinTable),
    Native(model::kCp1251Reading),
    // 1251 written from 866: Win2Dos gives the 866 back.
    Through(model::kCp866Reading, Win2DosTable),
    Through(model::kCp1251Reading, Win2DosTable),
    Through(model::kCp866Reading, Dos2WinTable),
    Native(model::kKoi8RReading),
    Native(model::kIso8859_5Reading),
    Native(model::kMacCyrillicReading),
    Noise(),
};

// A character of the code pages reads as it does there; any other as its
// block's characters, or as a character no text has.
const Reading& ReadingOfCodePoint(std::uint32_t code_point) {
  const auto* const end = std::end(model::kCodePointReading);
  const auto* const found = std::lower_bound(
      std::begin(model::kCodePointReading), end, code_point,
      [](const model::CodePointReading& entry, std::uint32_t wanted) {
        return entry.code_point < wanted;
      });
  if (found != end && found->code_point == code_point) {
    return found->reading;
  }
  const auto* const blocks_end = std::end(model::kCodePointBlocks);
  const auto* const block = std::lower_bound(
      std::begin(model::kCodePointBlocks), blocks_end, code_point,
      [](const model::CodePointBlock& entry, std::uint32_t wanted) {
        return entry.last < wanted;
      });
  return block != blocks_end && block->first <= code_point ? block->reading
                                                           : kOtherCharacter;
}

// What a reading knows of the character before the next.
struct Previous {
  std::uint8_t symbol;
  std::uint8_t case_context;
  std::uint8_t box;
};

Previous After(const Reading& reading) {
  const bool letter = reading.symbol < model::kLetters;
  return {reading.symbol,
          letter ? static_cast<std::uint8_t>(reading.upper != 0
                                                 ? model::kAfterUpper
                                                 : model::kAfterLower)
                 : reading.symbol,
          reading.box};
}

// A step costs at most this much (64 bits: a step so rare is as good as
// impossible), so that the steps of a run of bytes add up in 16 bits.
constexpr std::uint64_t kMaxStepCost = 1023;

TextJudge::Costs Capped(std::uint64_t mixed_case, std::uint64_t capitals) {
  return {std::min(mixed_case, kMaxStepCost), std::min(capitals, kMaxStepCost)};
}

// The cost of `next` after `previous`: with mixed case, and in capitals.
TextJudge::Costs StepCosts(const Previous& previous, const Reading& next) {
  std::uint64_t characters =
      model::kTransitionCost[previous.symbol][next.symbol];
  characters += next.box != model::kNoBoxCharacter &&
                        previous.box != model::kNoBoxCharacter
                    ? model::kBoxPairCost[previous.box][next.box]
                    : next.cost;
  if (next.symbol >= model::kLetters) {
    return Capped(characters, characters);
  }
  return Capped(
      characters + model::kCaseCost[previous.case_context][next.upper],
      characters + model::kCapitalsCaseCost[next.upper]);
}

// The single-byte readings depend on the byte before alone, so the cost of
// every pair of bytes in all of them is kept once worked out: a lane for
// each reading's two costs (noise has no letters, so one), added up a
// vector at a time (bench/RESULTS.md has the speed).
constexpr std::size_t kLanes = 24;
constexpr std::size_t kNoiseLane = 2 * std::size_t{TextJudge::kNoise};
static_assert(kNoiseLane < kLanes, "a lane for every cost");

// The compiler's vector type of 16 bytes: one instruction where the
// processor has vectors (SSE2, NEON), plain integer code where it has none.
using Vector = std::uint16_t __attribute__((vector_size(16)));
constexpr std::size_t kLanesPerVector = sizeof(Vector) / sizeof(std::uint16_t);
// The vectors of lanes that the readings use: all of them.
constexpr std::size_t kSummedVectors = kNoiseLane / kLanesPerVector + 1;
static_assert(kSummedVectors * kLanesPerVector == kLanes, "no vector unused");

// The costs of one pair of bytes in every single-byte reading.
struct PairCosts {
  Vector part[kLanes / kLanesPerVector];

  void SetLane(std::size_t lane, std::uint16_t value) {
    part[lane / kLanesPerVector][lane % kLanesPerVector] = value;
  }
  std::uint16_t Lane(std::size_t lane) const {
    return part[lane / kLanesPerVector][lane % kLanesPerVector];
  }
};

// The sums of the lanes over a run of bytes.
struct LaneSums {
  Vector part[kSummedVectors];

  std::uint16_t Lane(std::size_t lane) const {
    return part[lane / kLanesPerVector][lane % kLanesPerVector];
  }
};

PairCosts CostsOfPair(std::uint8_t previous, std::uint8_t byte) {
  PairCosts pair = {};
  for (std::size_t r = 0; r < kByteReadings; ++r) {
    const TextJudge::Costs step = StepCosts(After(kByteReadingsOf[r][previous]),
                                            kByteReadingsOf[r][byte]);
    pair.SetLane(2 * r, static_cast<std::uint16_t>(step.mixed_case));
    if (r != TextJudge::kNoise) {
      pair.SetLane(2 * r + 1, static_cast<std::uint16_t>(step.capitals));
    }
  }
  return pair;
}

// Worked out on first use, once for the whole process: a text meets a few
// thousand of the 65536 pairs. The cache is taken from the heap when a text
// is first judged, so that the conversion, which never judges, carries none
// of it; the pages it never writes cost no memory.
class PairCostCache {
 public:
  bool Knows(std::uint8_t previous, std::uint8_t byte) const {
    const std::size_t pair = Index(previous, byte);
    return (known_[pair / 64] >> (pair % 64) & 1) != 0;
  }

  const PairCosts& Of(std::uint8_t previous, std::uint8_t byte) const {
    return costs_[Index(previous, byte)];
  }

  void WorkOut(std::uint8_t previous, std::uint8_t byte) {
    const std::size_t pair = Index(previous, byte);
    costs_[pair] = CostsOfPair(previous, byte);
    known_[pair / 64] |= std::uint64_t{1} << (pair % 64);
  }

  // The cache, or nullptr when there is no memory for it.
  static PairCostCache* Made() {
    auto* const cache = new (std::nothrow) PairCostCache;
    if (cache != nullptr) {
      std::fill(std::begin(cache->known_), std::end(cache->known_), 0);
    }
    return cache;
  }

 private:
  PairCostCache() = default;  // only through Made(): on the heap

  static std::size_t Index(std::uint8_t previous, std::uint8_t byte) {
    return std::size_t{previous} << 8 | byte;
  }

  std::uint64_t known_[65536 / 64];
  PairCosts costs_[65536];  // each written before it is read
};

PairCostCache* Pairs() {
  static PairCostCache* const cache = PairCostCache::Made();
  return cache;
}

// Adds to `total` the costs of the pairs of `count` bytes after
// `previous`, up to the first pair not yet worked out; returns how many
// bytes it took. A function of its own, which calls nothing, so that the
// sums stay in vector registers.
[[gnu::noinline]] std::size_t SumOfKnownPairs(const PairCostCache& pairs,
                                              std::uint8_t previous,
                                              const std::uint8_t* bytes,
                                              std::size_t count,
                                              LaneSums* total) {
  static_assert(kSummedVectors == 3, "the sums as written here");
  Vector first = total->part[0];
  Vector second = total->part[1];
  Vector third = total->part[2];
  std::size_t i = 0;
  for (; i < count && pairs.Knows(previous, bytes[i]); ++i) {
    const PairCosts& pair = pairs.Of(previous, bytes[i]);
    first += pair.part[0];
    second += pair.part[1];
    third += pair.part[2];
    previous = bytes[i];
  }
  *total = {{first, second, third}};
  return i;
}

// Without memory for the cache, each pair is worked out where it stands:
// the same costs, slower.
void SumOfPairsUncached(std::uint8_t previous, const std::uint8_t* bytes,
                        std::size_t count, LaneSums* total) {
  for (std::size_t i = 0; i < count; ++i) {
    const PairCosts pair = CostsOfPair(previous, bytes[i]);
    for (std::size_t v = 0; v < kSummedVectors; ++v) {
      total->part[v] += pair.part[v];
    }
    previous = bytes[i];
  }
}

constexpr std::size_t kBytesPerSum = 65535 / kMaxStepCost;

// The sums of the pair costs of `count` bytes (at most kBytesPerSum) after
// `previous`.
LaneSums SumOfPairs(std::uint8_t previous, const std::uint8_t* bytes,
                    std::size_t count) {
  PairCostCache* const pairs = Pairs();
  LaneSums sums{};
  if (pairs == nullptr) {
    SumOfPairsUncached(previous, bytes, count, &sums);
    return sums;
  }
  for (std::size_t summed = 0; summed < count;) {
    summed += SumOfKnownPairs(*pairs, previous, bytes + summed, count - summed,
                              &sums);
    previous = summed > 0 ? bytes[summed - 1] : previous;
    if (summed < count) {
      pairs->WorkOut(previous, bytes[summed]);
    }
  }
  return sums;
}

enum Group : std::uint8_t {
  kGroup866,
  kGroup1251,
  kGroupOtherCodePage,  // converted twice, KOI8-R, ISO-8859-5
  kGroupMacCyrillic,
  kGroupNoise,
  kGroupUtf8,
  kGroups,
  kNoGroup = kGroups
};
constexpr std::int64_t kNoCost = std::numeric_limits<std::int64_t>::max();

using GroupCosts = std::int64_t[kGroups];
using ReadingCosts = TextJudge::Costs[TextJudge::kReadings];

constexpr std::int64_t HandicapOf(std::size_t group) {
  return group == kGroupMacCyrillic ? kMacCyrillicHandicap
         : group == kGroupNoise     ? kNoiseHandicap
                                    : 0;
}

std::int64_t Cheaper(const TextJudge::Costs& costs) {
  return static_cast<std::int64_t>(std::min(costs.mixed_case, costs.capitals));
}

// Each group's cost: its cheapest reading's. Without `utf8_counts`, the
// UTF-8 reading has no cost: it is no reading of these bytes.
void GroupsOf(const ReadingCosts& costs, bool utf8_counts, GroupCosts* groups) {
  std::int64_t c[TextJudge::kReadings];
  for (std::size_t i = 0; i < TextJudge::kReadings; ++i) {
    c[i] = Cheaper(costs[i]);
  }
  GroupCosts& g = *groups;
  g[kGroup866] = std::min(c[TextJudge::k866], c[TextJudge::k866AsWritten]);
  g[kGroup1251] = std::min(c[TextJudge::k1251], c[TextJudge::k1251AsWritten]);
  g[kGroupOtherCodePage] = std::min(
      {c[TextJudge::k1251ThroughDos2Win], c[TextJudge::k866ThroughWin2Dos],
       c[TextJudge::kKoi8R], c[TextJudge::kIso8859_5]});
  g[kGroupMacCyrillic] = c[TextJudge::kMacCyrillic];
  g[kGroupNoise] = c[TextJudge::kNoise];
  g[kGroupUtf8] = utf8_counts ? c[TextJudge::kUtf8] : kNoCost;
}

// The group that is cheaper than every other by `margin` (and the other's
// handicap less its own), or kNoGroup.
Group ClearWinner(const GroupCosts& groups, std::int64_t margin) {
  std::int64_t handicapped[kGroups];
  for (std::size_t g = 0; g < kGroups; ++g) {
    handicapped[g] = groups[g] == kNoCost ? kNoCost : groups[g] + HandicapOf(g);
  }
  const auto* const best =
      std::min_element(std::begin(handicapped), std::end(handicapped));
  const auto winner = static_cast<Group>(best - std::begin(handicapped));
  for (std::size_t g = 0; g < kGroups; ++g) {
    if (g != winner && handicapped[g] != kNoCost &&
        handicapped[g] - *best < margin) {
      return kNoGroup;
    }
  }
  return winner;
}

constexpr std::uint8_t Bit(std::size_t group) {
  return static_cast<std::uint8_t>(1u << group);
}
constexpr std::uint8_t kRussianCodePages = Bit(kGroup866) | Bit(kGroup1251);

}  // namespace

std::string_view VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::kAscii:
      return "ascii";
    case Verdict::kUtf8:
      return "utf-8";
    case Verdict::kCp866:
      return "866";
    case Verdict::kCp1251:
      return "1251";
    case Verdict::kUnsure:
      break;
  }
  return "unsure";
}

std::uint64_t TextJudge::CostOf(Reading reading) const {
  if (window_bytes_ > 0) {
    TextJudge whole = *this;
    whole.TakeWindow(whole.window_, whole.window_bytes_);
    return static_cast<std::uint64_t>(Cheaper(whole.costs_[reading]));
  }
  return static_cast<std::uint64_t>(Cheaper(costs_[reading]));
}

// Before the first byte a text is as after a line end.
TextJudge::TextJudge() : text_group_(kNoGroup), previous_byte_('\n') {
  const Previous start = After(kByteReadingsOf[k866]['\n']);
  utf8_.previous_symbol = start.symbol;
  utf8_.previous_case_context = start.case_context;
  utf8_.previous_box = start.box;
}

// Whole windows where the block holds them, the rest kept until its window
// is whole.
void TextJudge::Add(const std::uint8_t* bytes, std::size_t count) {
  while (count > 0 && !settled_) {
    if (window_bytes_ == 0 && count >= kWindowBytes) {
      TakeWindow(bytes, kWindowBytes);
      bytes += kWindowBytes;
      count -= kWindowBytes;
      continue;
    }
    const std::size_t part = std::min(count, kWindowBytes - window_bytes_);
    std::memcpy(window_ + window_bytes_, bytes, part);
    window_bytes_ = static_cast<std::uint16_t>(window_bytes_ + part);
    bytes += part;
    count -= part;
    if (window_bytes_ == kWindowBytes) {
      TakeWindow(window_, kWindowBytes);
      window_bytes_ = 0;
    }
  }
}

// A window (or the last part of the text): judged by the model in units of
// kBytesPerSum, or passed by the quick look.
void TextJudge::TakeWindow(const std::uint8_t* window, std::size_t count) {
  static_assert(kWindowBytes <= quick_look::kMostBytes &&
                    kWindowsAlwaysJudged * kWindowBytes == 65536,
                "windows the quick look counts, 64 KiB of them judged");
  if (windows_taken_ < kWindowsAlwaysJudged || StretchUnderWay() ||
      !LooksLikeTheText(window, count)) {
    for (std::size_t done = 0; done < count; done += kBytesPerSum) {
      JudgeUnit(window + done, std::min(kBytesPerSum, count - done));
    }
    Reconsider();
  }
  previous_byte_ = window[count - 1];
  for (std::size_t i = count < 3 ? 0 : count - 3; i < count; ++i) {
    last_bytes_[0] = last_bytes_[1];
    last_bytes_[1] = last_bytes_[2];
    last_bytes_[2] = window[i];
  }
  ++windows_taken_;
}

// A stretch that reads as another group than the text's has begun in the
// windows judged last: the model goes on until it ends, or is a mix.
bool TextJudge::StretchUnderWay() const {
  if (text_group_ == kNoGroup) {
    return false;
  }
  const auto& against = stretch_[text_group_];
  return std::any_of(
      std::begin(against), std::end(against),
      [](std::int64_t excess) { return excess >= kStretchUnderWay; });
}

// The quick look: true for a window that needs no model. It keeps what the
// model needs of the bytes it passes: whether UTF-8 stays valid.
bool TextJudge::LooksLikeTheText(const std::uint8_t* window,
                                 std::size_t count) {
  quick_look::Counts look;
  switch (text_group_) {
    case kGroup866:
      look = quick_look::As866(window, count, previous_byte_);
      break;
    case kGroup1251:
      look = quick_look::As1251(window, count, previous_byte_);
      break;
    case kGroupUtf8:
      if (!KeepsUtf8Valid(window, count)) {
        return false;
      }
      EndStretches(false);
      return true;
    default:
      // Not yet clearly in one code page: only bytes of ASCII pass.
      return utf8_.continuations_left == 0 &&
             !quick_look::AnyUpperByte(window, count);
  }
  if (look.foreign > kForeignSignsInAWindow) {
    return false;
  }
  if (utf8_.valid && !KeepsUtf8Valid(window, count)) {
    return false;
  }
  EndStretches(look.letters >= kLettersOfAClearWindow);
  return true;
}

void TextJudge::JudgeUnit(const std::uint8_t* bytes, std::size_t count) {
  const LaneSums sums = SumOfPairs(previous_byte_, bytes, count);
  previous_byte_ = bytes[count - 1];
  ReadingCosts unit{};
  for (std::size_t r = 0; r < kByteReadings; ++r) {
    unit[r] = {sums.Lane(2 * r), sums.Lane(r == kNoise ? 2 * r : 2 * r + 1)};
    costs_[r].mixed_case += unit[r].mixed_case;
    costs_[r].capitals += unit[r].capitals;
  }
  if (utf8_.valid) {
    const Costs before = costs_[kUtf8];
    AddUtf8(bytes, count);
    unit[kUtf8] = {costs_[kUtf8].mixed_case - before.mixed_case,
                   costs_[kUtf8].capitals - before.capitals};
  }
  for (std::size_t i = 0; i < count && !upper_seen_; ++i) {
    upper_seen_ = bytes[i] >= 0x80;
  }
  GroupCosts groups;
  GroupsOf(unit, utf8_.valid, &groups);
  SeeStretches(groups, utf8_.valid);
}

// A stretch that reads as group g more cheaply than as group r, by the
// margin of a mix and g's handicap, is found where it ends: the excess of
// r's cost over g's, summed from where it was last below zero.
void TextJudge::SeeStretches(const std::int64_t (&unit)[kGroups],
                             bool utf8_counts) {
  const std::size_t groups = utf8_counts ? kGroups : kGroupUtf8;
  for (std::size_t r = 0; r < groups; ++r) {
    for (std::size_t g = 0; g < groups; ++g) {
      if (g == r) continue;
      const std::int64_t margin = kStretchMargin + HandicapOf(g);
      std::int64_t& excess = stretch_[r][g];
      excess = std::max<std::int64_t>(0, excess + unit[r] - unit[g]);
      stretches_begun_ = stretches_begun_ || excess > 0;
      if (excess >= margin) {
        won_against_[r] |= Bit(g);
        excess = margin;
      }
    }
  }
}

// A window that passed the quick look ends every stretch: it reads as the
// text. When it holds enough letters, it reads clearly so: a stretch that
// reads as the text's group against every other.
void TextJudge::EndStretches(bool window_is_clearly_the_text) {
  if (stretches_begun_) {
    for (auto& row : stretch_) {
      std::fill(std::begin(row), std::end(row), 0);
    }
    stretches_begun_ = false;
  }
  if (window_is_clearly_the_text) {
    for (std::size_t r = 0; r < kGroups; ++r) {
      if (r != text_group_) won_against_[r] |= Bit(text_group_);
    }
  }
}

// After the model judged a window: the group the text is now clearly in,
// for the quick look, and whether the verdict can still be other than
// unsure.
void TextJudge::Reconsider() {
  text_group_ = Leader();
  const bool utf8_possible =
      utf8_.valid && (won_against_[kGroupUtf8] & kRussianCodePages) == 0;
  settled_ = won_against_[kGroup866] != 0 && won_against_[kGroup1251] != 0 &&
             !utf8_possible;
}

void TextJudge::AddUtf8(const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count && utf8_.valid; ++i) {
    AddUtf8Byte(bytes[i]);
  }
}

bool TextJudge::Utf8Reading::Take(std::uint8_t byte, std::uint32_t* complete) {
  if (byte < 0x80) {
    valid = continuations_left == 0;
    *complete = byte;
    return valid;
  }
  if (continuations_left > 0) {
    if ((byte & 0xC0) != 0x80) {
      valid = false;
      return false;
    }
    code_point = (code_point << 6) | (byte & 0x3Fu);
    if (--continuations_left > 0) {
      return false;
    }
    if (code_point < lowest || code_point > 0x10FFFF ||
        (code_point >= 0xD800 && code_point <= 0xDFFF)) {
      valid = false;
      return false;
    }
    *complete = code_point;
    return true;
  }
  multibyte_seen = true;
  if (byte >= 0xC2 && byte <= 0xDF) {
    code_point = byte & 0x1Fu;
    lowest = 0x80;
    continuations_left = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    code_point = byte & 0x0Fu;
    lowest = 0x800;
    continuations_left = 2;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    code_point = byte & 0x07u;
    lowest = 0x10000;
    continuations_left = 3;
  } else {
    valid = false;
  }
  return false;
}

// A window that goes on with UTF-8 validly, the decoder taken to its end:
// a sequence under way finished by the decoder (which checks its code
// point whole), the rest found valid by the quick look, and the decoder
// resumed at the last byte that starts a sequence (one of the last four).
bool TextJudge::KeepsUtf8Valid(const std::uint8_t* window, std::size_t count) {
  Utf8Reading decoder = utf8_;
  std::size_t i = 0;
  for (std::uint32_t complete = 0; i < count && decoder.continuations_left > 0;
       ++i) {
    decoder.Take(window[i], &complete);
    if (!decoder.valid) return false;
  }
  const quick_look::Utf8Look look =
      quick_look::AsUtf8(window, count, last_bytes_);
  if (!look.valid) {
    return false;
  }
  decoder.multibyte_seen = decoder.multibyte_seen || look.upper;
  std::size_t start = count;
  while (start > i && start + 4 > count && (window[start - 1] & 0xC0) == 0x80) {
    --start;
  }
  start = start > i ? start - 1 : i;  // the byte that starts the last one
  decoder.TakeAll(window + start, count - start);
  utf8_ = decoder;
  return utf8_.valid;
}

// Eight bytes at a time over ASCII, one at a time over the rest.
bool TextJudge::Utf8Reading::TakeAll(const std::uint8_t* bytes,
                                     std::size_t count) {
  constexpr std::uint64_t kBit7 = 0x8080808080808080;
  std::uint32_t complete = 0;
  for (std::size_t i = 0; i < count && valid;) {
    std::uint64_t word = 0;
    if (continuations_left == 0 && count - i >= sizeof word) {
      std::memcpy(&word, bytes + i, sizeof word);
      if ((word & kBit7) == 0) {
        i += sizeof word;
        continue;
      }
    }
    Take(bytes[i++], &complete);
  }
  at_start = false;
  return valid;
}

void TextJudge::AddUtf8Byte(std::uint8_t byte) {
  Utf8Reading& d = utf8_;
  std::uint32_t complete = 0;
  if (!d.Take(byte, &complete)) {
    return;
  }
  const bool byte_order_mark = d.at_start && complete == 0xFEFF;
  d.at_start = false;
  if (byte_order_mark) {
    return;
  }
  const model::Reading& next = complete < 0x80 ? kByteReadingsOf[k866][complete]
                                               : ReadingOfCodePoint(complete);
  const Previous previous = {d.previous_symbol, d.previous_case_context,
                             d.previous_box};
  const Costs step = StepCosts(previous, next);
  costs_[kUtf8].mixed_case += step.mixed_case;
  costs_[kUtf8].capitals += step.capitals;
  const Previous after = After(next);
  d.previous_symbol = after.symbol;
  d.previous_case_context = after.case_context;
  d.previous_box = after.box;
}

Verdict TextJudge::Result() const {
  if (window_bytes_ > 0) {
    TextJudge whole = *this;
    whole.TakeWindow(whole.window_, whole.window_bytes_);
    return whole.VerdictNow();
  }
  return VerdictNow();
}

// Valid UTF-8 with a multi-byte sequence is UTF-8 unless it reads as
// Russian in 866 or 1251 as well, and no stretch reads so; any other text
// is in the code page that wins clearly, where no stretch reads clearly as
// another group.
Verdict TextJudge::VerdictNow() const {
  if (!upper_seen_) {
    return Verdict::kAscii;
  }
  switch (Leader()) {
    case kGroup866:
      return won_against_[kGroup866] == 0 ? Verdict::kCp866 : Verdict::kUnsure;
    case kGroup1251:
      return won_against_[kGroup1251] == 0 ? Verdict::kCp1251
                                           : Verdict::kUnsure;
    case kGroupUtf8:
      return (won_against_[kGroupUtf8] & kRussianCodePages) == 0
                 ? Verdict::kUtf8
                 : Verdict::kUnsure;
    default:
      return Verdict::kUnsure;
  }
}

// The group the costs so far favour clearly: UTF-8 when it is valid, with
// a multi-byte sequence, and clearly cheaper than 866 and 1251; otherwise
// the clear winner of all groups.
std::uint8_t TextJudge::Leader() const {
  const bool utf8_counts =
      utf8_.valid && utf8_.continuations_left == 0 && utf8_.multibyte_seen;
  GroupCosts groups;
  GroupsOf(costs_, utf8_counts, &groups);
  if (utf8_counts) {
    groups[kGroupUtf8] -= kValidUtf8Bonus;
    const std::int64_t russian =
        std::min(groups[kGroup866], groups[kGroup1251]);
    if (russian - groups[kGroupUtf8] >= kVerdictMargin) {
      return kGroupUtf8;
    }
  }
  return ClearWinner(groups, kVerdictMargin);
}

FileJudgement JudgeOpenFile(platform::FileHandle file, std::uint8_t* block,
                            std::size_t capacity) {
  TextJudge judge;
  FileJudgement judgement;
  std::size_t count = 0;
  do {
    if (!platform::ReadBlock(file, block, capacity, &count)) {
      judgement.read_failed = true;
      return judgement;
    }
    judge.Add(block, count);
  } while (count > 0);
  judgement.verdict = judge.Result();
  return judgement;
}

}  // namespace trovel
