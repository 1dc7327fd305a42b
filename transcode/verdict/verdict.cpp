#include "transcode/verdict/verdict.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <new>

#include "transcode/code_pages.h"
#include "transcode/verdict/model_tables.h"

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
// text in lower case without ya is both, byte for byte: it must win by a
// margin of its own before it may make a 1251 text unsure.
constexpr std::int64_t kMacCyrillicHandicap = Bits(32);
// Random bytes are rarely what a text file holds: the noise reading must
// win by a margin of its own, so that a single odd sign is judged as what
// it is, not as noise.
constexpr std::int64_t kNoiseHandicap = kVerdictMargin;
// A text that is valid UTF-8 with a multi-byte sequence is unlikely to be
// anything else: the chance that a Russian text in 866 or 1251 is valid
// UTF-8 falls with every letter.
constexpr std::int64_t kValidUtf8Bonus = Bits(16);
// A mix: the text is judged in windows of this many bytes, and a window
// that reads clearly as another group than the whole text (by this
// margin) makes the verdict unsure.
constexpr std::uint32_t kWindowBytes = 512;
constexpr std::int64_t kWindowMargin = Bits(256);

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

const Reading& ReadingOfCodePoint(std::uint32_t code_point) {
  const auto* const end = std::end(model::kCodePointReading);
  const auto* const found = std::lower_bound(
      std::begin(model::kCodePointReading), end, code_point,
      [](const model::CodePointReading& entry, std::uint32_t wanted) {
        return entry.code_point < wanted;
      });
  return found != end && found->code_point == code_point ? found->reading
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

// The readings that stand for one verdict, or for none.
enum Group : std::uint8_t {
  kGroup866,
  kGroup1251,
  kGroupOtherCodePage,  // converted twice, KOI8-R, ISO-8859-5, MacCyrillic
  kGroupNoise,
  kGroupUtf8,
  kGroups
};
constexpr std::int64_t kNoCost = std::numeric_limits<std::int64_t>::max();

struct GroupCosts {
  std::int64_t of[kGroups];
};

using ReadingCosts = TextJudge::Costs[TextJudge::kReadings];

std::uint64_t Cheaper(const TextJudge::Costs& costs) {
  return std::min(costs.mixed_case, costs.capitals);
}

GroupCosts GroupsOf(const ReadingCosts& costs, const ReadingCosts& start,
                    bool utf8_counts) {
  std::int64_t c[TextJudge::kReadings];
  for (std::size_t i = 0; i < TextJudge::kReadings; ++i) {
    c[i] = static_cast<std::int64_t>(
        Cheaper({costs[i].mixed_case - start[i].mixed_case,
                 costs[i].capitals - start[i].capitals}));
  }
  GroupCosts groups{};
  groups.of[kGroup866] =
      std::min(c[TextJudge::k866], c[TextJudge::k866AsWritten]);
  groups.of[kGroup1251] =
      std::min(c[TextJudge::k1251], c[TextJudge::k1251AsWritten]);
  groups.of[kGroupOtherCodePage] = std::min(
      {c[TextJudge::k1251ThroughDos2Win], c[TextJudge::k866ThroughWin2Dos],
       c[TextJudge::kKoi8R], c[TextJudge::kIso8859_5],
       c[TextJudge::kMacCyrillic] + kMacCyrillicHandicap});
  groups.of[kGroupNoise] = c[TextJudge::kNoise] + kNoiseHandicap;
  groups.of[kGroupUtf8] =
      utf8_counts ? c[TextJudge::kUtf8] - kValidUtf8Bonus : kNoCost;
  return groups;
}

// The group that is cheaper than every other by `margin`, or kGroups.
Group ClearWinner(const GroupCosts& groups, std::int64_t margin) {
  const auto* const best =
      std::min_element(std::begin(groups.of), std::end(groups.of));
  const auto winner = static_cast<Group>(best - std::begin(groups.of));
  for (std::size_t g = 0; g < kGroups; ++g) {
    if (g != winner && groups.of[g] != kNoCost &&
        groups.of[g] - *best < margin) {
      return kGroups;
    }
  }
  return winner;
}

constexpr ReadingCosts kNoStart = {};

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
  return Cheaper(costs_[reading]);
}

// Before the first byte a text is as after a line end.
TextJudge::TextJudge() : previous_byte_('\n') {
  const Previous start = After(kByteReadingsOf[k866]['\n']);
  utf8_.previous_symbol = start.symbol;
  utf8_.previous_case_context = start.case_context;
  utf8_.previous_box = start.box;
}

// Windows of a fixed number of bytes: each ends a span.
void TextJudge::Add(const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const std::size_t span =
        std::min<std::size_t>(count, kWindowBytes - window_bytes_);
    AddSpan(bytes, span);
    if (utf8_.valid) {
      AddUtf8(bytes, span);
    }
    bytes += span;
    count -= span;
    window_bytes_ += static_cast<std::uint32_t>(span);
    if (window_bytes_ == kWindowBytes) {
      CloseWindow();
    }
  }
}

void TextJudge::AddSpan(const std::uint8_t* bytes, std::size_t count) {
  PairCostCache* const pairs = Pairs();
  std::uint64_t upper = 0;
  for (std::size_t i = 0; i < count; ++i) {
    upper += bytes[i] >> 7;
  }
  upper_bytes_ += upper;
  std::uint8_t previous = previous_byte_;
  for (std::size_t done = 0; done < count;) {
    const std::size_t run = std::min(count - done, kBytesPerSum);
    LaneSums sums{};
    if (pairs == nullptr) {
      SumOfPairsUncached(previous, bytes + done, run, &sums);
    }
    for (std::size_t summed = pairs == nullptr ? run : 0; summed < run;) {
      summed += SumOfKnownPairs(*pairs, previous, bytes + done + summed,
                                run - summed, &sums);
      previous = summed > 0 ? bytes[done + summed - 1] : previous;
      if (summed < run) {
        pairs->WorkOut(previous, bytes[done + summed]);
      }
    }
    previous = bytes[done + run - 1];
    for (std::size_t r = 0; r < kByteReadings; ++r) {
      costs_[r].mixed_case += sums.Lane(2 * r);
      costs_[r].capitals += sums.Lane(r == kNoise ? 2 * r : 2 * r + 1);
    }
    done += run;
  }
  previous_byte_ = previous;
}

void TextJudge::AddUtf8(const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count && utf8_.valid; ++i) {
    AddUtf8Byte(bytes[i]);
  }
}

void TextJudge::AddUtf8Byte(std::uint8_t byte) {
  Utf8Reading& d = utf8_;
  std::uint32_t complete = 0;
  if (byte < 0x80) {
    d.valid = d.continuations_left == 0;
    complete = byte;
  } else if (d.continuations_left > 0) {
    if ((byte & 0xC0) != 0x80) {
      d.valid = false;
      return;
    }
    d.code_point = (d.code_point << 6) | (byte & 0x3Fu);
    if (--d.continuations_left > 0) {
      return;
    }
    if (d.code_point < d.lowest || d.code_point > 0x10FFFF ||
        (d.code_point >= 0xD800 && d.code_point <= 0xDFFF)) {
      d.valid = false;
      return;
    }
    complete = d.code_point;
  } else {
    d.multibyte_seen = true;
    if (byte >= 0xC2 && byte <= 0xDF) {
      d.code_point = byte & 0x1Fu;
      d.lowest = 0x80;
      d.continuations_left = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      d.code_point = byte & 0x0Fu;
      d.lowest = 0x800;
      d.continuations_left = 2;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      d.code_point = byte & 0x07u;
      d.lowest = 0x10000;
      d.continuations_left = 3;
    } else {
      d.valid = false;
    }
    return;
  }
  if (!d.valid) {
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

void TextJudge::CloseWindow() {
  const Group winner =
      ClearWinner(GroupsOf(costs_, window_start_, utf8_.valid), kWindowMargin);
  if (winner != kGroups) {
    decisive_windows_ |= static_cast<std::uint8_t>(1u << winner);
  }
  std::copy(std::begin(costs_), std::end(costs_), std::begin(window_start_));
  window_bytes_ = 0;
}

Verdict TextJudge::Result() const {
  if (upper_bytes_ == 0) {
    return Verdict::kAscii;
  }
  const bool utf8_counts =
      utf8_.valid && utf8_.continuations_left == 0 && utf8_.multibyte_seen;
  const Group winner =
      ClearWinner(GroupsOf(costs_, kNoStart, utf8_counts), kVerdictMargin);
  if (winner == kGroups || (decisive_windows_ & ~(1u << winner)) != 0) {
    return Verdict::kUnsure;
  }
  switch (winner) {
    case kGroup866:
      return Verdict::kCp866;
    case kGroup1251:
      return Verdict::kCp1251;
    case kGroupUtf8:
      return Verdict::kUtf8;
    default:
      return Verdict::kUnsure;
  }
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
