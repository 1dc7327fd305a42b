#include "transcode/verdict/verdict.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>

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
constexpr std::int64_t kMacCyrillicHandicap = kVerdictMargin;
// Random bytes are rarely what a text file holds: the noise reading must
// win by a margin of its own, so that a single odd sign is judged as what
// it is, not as noise.
constexpr std::int64_t kNoiseHandicap = kVerdictMargin;
// A text that is valid UTF-8 with a multi-byte sequence is unlikely to be
// anything else: the chance that a Russian text in 866 or 1251 is valid
// UTF-8 falls with every letter.
constexpr std::int64_t kValidUtf8Bonus = Bits(8);
// A mix: the text is judged in windows of this many bytes above ASCII,
// and a window that reads clearly as another group than the whole text
// (by this margin) makes the verdict unsure.
constexpr std::uint32_t kWindowUpperBytes = 128;
constexpr std::int64_t kWindowMargin = Bits(48);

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

// The cost of the next character after `previous`, which it becomes.
template <typename Previous>
std::uint32_t StepCost(Previous* previous, const Reading& next) {
  std::uint32_t cost = model::kTransitionCost[previous->symbol][next.symbol];
  const bool letter = next.symbol < model::kLetters;
  if (letter) {
    cost += model::kCaseCost[previous->case_context][next.upper];
  }
  cost += next.box != model::kNoBoxCharacter &&
                  previous->box != model::kNoBoxCharacter
              ? model::kBoxPairCost[previous->box][next.box]
              : next.cost;
  previous->symbol = next.symbol;
  previous->case_context =
      letter ? static_cast<std::uint8_t>(model::kSymbols + next.upper)
             : next.symbol;
  previous->box = next.box;
  return cost;
}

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

GroupCosts GroupsOf(const std::uint64_t (&costs)[TextJudge::kReadings],
                    const std::uint64_t (&start)[TextJudge::kReadings],
                    bool utf8_counts) {
  std::int64_t c[TextJudge::kReadings];
  for (std::size_t i = 0; i < TextJudge::kReadings; ++i) {
    c[i] = static_cast<std::int64_t>(costs[i] - start[i]);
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

constexpr std::uint64_t kNoStart[TextJudge::kReadings] = {};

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

TextJudge::TextJudge() : costs_{}, window_start_{}, previous_{} {
  for (Previous& previous : previous_) {
    previous = {model::kLineEnd, model::kLineEnd, model::kNoBoxCharacter};
  }
}

void TextJudge::Add(const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t byte = bytes[i];
    if (byte >= 0x80) {
      AddUpperByte(byte);
      continue;
    }
    // An ASCII character reads the same in every reading; only its
    // pairing with the character before differs.
    const model::Reading& ascii = kByteReadingsOf[k866][byte];
    for (std::size_t r = 0; r < kReadings; ++r) {
      costs_[r] += StepCost(&previous_[r], ascii);
    }
    if (utf8_.continuations_left > 0) {
      utf8_.valid = false;
    }
    utf8_.at_start = false;
  }
}

void TextJudge::AddUpperByte(std::uint8_t byte) {
  for (std::size_t r = 0; r < kByteReadings; ++r) {
    costs_[r] += StepCost(&previous_[r], kByteReadingsOf[r][byte]);
  }
  AddUtf8Byte(byte);
  ++upper_bytes_;
  CloseWindowIfFull();
}

void TextJudge::AddUtf8Byte(std::uint8_t byte) {
  Utf8Decoder& d = utf8_;
  if (!d.valid) {
    return;
  }
  if (d.continuations_left > 0) {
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
    if (!(d.at_start && d.code_point == 0xFEFF)) {  // a byte-order mark
      costs_[kUtf8] +=
          StepCost(&previous_[kUtf8], ReadingOfCodePoint(d.code_point));
    }
    d.at_start = false;
    return;
  }
  d.multibyte_seen = true;
  if (byte >= 0xC2 && byte <= 0xDF) {
    d = {byte & 0x1Fu, 0x80, 1, true, true, d.at_start};
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    d = {byte & 0x0Fu, 0x800, 2, true, true, d.at_start};
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    d = {byte & 0x07u, 0x10000, 3, true, true, d.at_start};
  } else {
    d.valid = false;
  }
}

void TextJudge::CloseWindowIfFull() {
  if (++window_upper_bytes_ < kWindowUpperBytes) {
    return;
  }
  const Group winner =
      ClearWinner(GroupsOf(costs_, window_start_, utf8_.valid), kWindowMargin);
  if (winner != kGroups) {
    decisive_windows_ |= static_cast<std::uint8_t>(1u << winner);
  }
  std::copy(std::begin(costs_), std::end(costs_), std::begin(window_start_));
  window_upper_bytes_ = 0;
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
