#include "transcode/verdict/quick_look.h"

#include <cstring>
#include <functional>
#include <iterator>

namespace trovel::quick_look {
namespace {

// The bytes in the compiler's vectors of kBytes: one instruction where
// the processor has vectors of that width, narrower ones or plain integer
// code where it has not. Every operation stays within its byte, so the
// byte order does not matter. Each function is inlined into the function
// that chooses the width (and where it is AVX2, compiles for it).
template <std::size_t kBytes>
struct Lanes;
template <>
struct Lanes<16> {
  using Bytes = std::uint8_t __attribute__((vector_size(16)));
  using Signed = std::int8_t __attribute__((vector_size(16)));
};
template <>
struct Lanes<32> {
  using Bytes = std::uint8_t __attribute__((vector_size(32)));
  using Signed = std::int8_t __attribute__((vector_size(32)));
};
template <std::size_t kBytes>
using Bytes = typename Lanes<kBytes>::Bytes;
template <std::size_t kBytes>
using SignedBytes = typename Lanes<kBytes>::Signed;

#define TROVEL_LANES [[gnu::always_inline]] inline
#if defined(__GNUC__)
// GCC and clang warn that a vector of 32 bytes passed by value without AVX
// is passed as no AVX build passes it. These functions are always inlined,
// so none is passed; the lambdas, which need not be inlined, take their
// vectors by reference.
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

template <std::size_t kBytes>
TROVEL_LANES Bytes<kBytes> Load(const std::uint8_t* at) {
  Bytes<kBytes> bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  return bytes;
}

// All lanes of `byte`.
template <std::size_t kBytes>
TROVEL_LANES Bytes<kBytes> Splat(std::uint8_t byte) {
  return Bytes<kBytes>{} + byte;
}

// The sum of the bytes of a word.
TROVEL_LANES unsigned SumOfBytes(std::uint64_t word) {
  constexpr std::uint64_t kEven = 0x00FF00FF00FF00FF;
  word = (word & kEven) + (word >> 8 & kEven);  // four sums of two
  return static_cast<unsigned>((word * 0x0001000100010001) >> 48);
}

// The sum of the lanes, the words of the vector added first: as long as
// no byte of that sum passes 255 (lanes of at most 255 / (kBytes / 8)),
// the same on every byte order.
template <std::size_t kBytes>
TROVEL_LANES unsigned SumOfLanes(Bytes<kBytes> lanes) {
  std::uint64_t words[kBytes / 8];
  std::memcpy(words, &lanes, sizeof words);
  std::uint64_t sum = 0;
  for (const std::uint64_t word : words) sum += word;
  return SumOfBytes(sum);
}

// The bytes with bit 7 flipped, as signed numbers: the bytes from 0x80 are
// then 0 to 127 in their order, below them every byte of ASCII.
template <std::size_t kBytes>
TROVEL_LANES SignedBytes<kBytes> Flipped(Bytes<kBytes> bytes) {
  return (SignedBytes<kBytes>)(bytes ^ Splat<kBytes>(0x80));
}

// Every bit set in the lanes at `from` (0x80 or above) or above.
template <std::size_t kBytes>
TROVEL_LANES Bytes<kBytes> From(SignedBytes<kBytes> flipped,
                                std::uint8_t from) {
  return (Bytes<kBytes>)(flipped >
                         (SignedBytes<kBytes>)Splat<kBytes>(
                             static_cast<std::uint8_t>((from ^ 0x80) - 1)));
}

// A window is read in parts of this many bytes, for the counts that are
// weighed part by part.
constexpr std::size_t kPartBytes = 128;

// The window's vectors and the vectors of the bytes before each lane: the
// first of those starts with `before`, the byte before the window. The
// rest of the window, under a vector, is counted by `tail` a byte at a
// time. `part_end` is called after each part of kPartBytes and after the
// last. A window is at most 32 vectors of 16 bytes: a lane counts to 32 at
// most, and the lanes of a vector of 32 bytes to 16.
template <std::size_t kBytes, typename Vectors, typename Tail, typename PartEnd>
TROVEL_LANES void EachVector(const std::uint8_t* window, std::size_t count,
                             std::uint8_t before, Vectors vectors, Tail tail,
                             PartEnd part_end) {
  static_assert(kPartBytes % kBytes == 0, "parts of whole vectors");
  std::size_t i = 0;
  if (count >= kBytes) {
    std::uint8_t first[kBytes];
    first[0] = before;
    std::memcpy(first + 1, window, kBytes - 1);
    vectors(Load<kBytes>(window), Load<kBytes>(first));
    for (i = kBytes; count - i >= kBytes; i += kBytes) {
      if (i % kPartBytes == 0) part_end();
      vectors(Load<kBytes>(window + i), Load<kBytes>(window + i - 1));
    }
  }
  // The tail starts a part of its own where it starts at a part's end.
  if (i > 0 && i < count && i % kPartBytes == 0) part_end();
  for (; i < count; ++i) {
    tail(window[i], i == 0 ? before : window[i - 1]);
  }
  part_end();
}

// 866: its letters at 0x80 to 0xAF and 0xE0 to 0xF1, box drawing at 0xB0
// to 0xDF, signs from 0xF2. Another code page writes its letters where 866
// has box drawing and signs: 1251 and KOI8-R at 0xC0 to 0xFF, ISO-8859-5
// at 0xB0 to 0xEF, UTF-8 at 0xD0 and 0xD1, a text converted twice at 0xB0
// to 0xDF. Box drawing joins up as letters do not, so the bytes that show
// another code page are the signs, and box drawing in a pair that no
// drawing makes: two kinds side by side, neither of them a horizontal line
// nor both of them shades or blocks, or one beside a letter that is not a
// vertical line.
constexpr bool Is866Letter(std::uint8_t byte) {
  return (byte >= 0x80 && byte < 0xB0) || (byte >= 0xE0 && byte < 0xF2);
}
constexpr bool Is866Box(std::uint8_t byte) {
  return byte >= 0xB0 && byte < 0xE0;
}
constexpr bool Is866HorizontalLine(std::uint8_t byte) {
  return byte == 0xC4 || byte == 0xCD;  // single and double
}
constexpr bool Is866VerticalLine(std::uint8_t byte) {
  return byte == 0xB3 || byte == 0xBA;
}
constexpr bool Is866Shade(std::uint8_t byte) {  // shades and blocks
  return (byte >= 0xB0 && byte < 0xB3) || (byte >= 0xDB && byte < 0xE0);
}
constexpr bool Shows866Foreign(std::uint8_t before, std::uint8_t byte) {
  const bool two_kinds = Is866Box(before) && Is866Box(byte) && before != byte &&
                         !Is866HorizontalLine(before) &&
                         !Is866HorizontalLine(byte) &&
                         !(Is866Shade(before) && Is866Shade(byte));
  const bool beside_a_letter =
      (Is866Box(before) && Is866Letter(byte) && !Is866VerticalLine(before)) ||
      (Is866Letter(before) && Is866Box(byte) && !Is866VerticalLine(byte));
  return byte >= 0xF2 || two_kinds || beside_a_letter;
}

// Every bit set in the lanes that hold `value`.
template <std::size_t kBytes>
TROVEL_LANES Bytes<kBytes> Equal(const Bytes<kBytes>& bytes,
                                 std::uint8_t value) {
  return (Bytes<kBytes>)(bytes == Splat<kBytes>(value));
}

// Whether any lane has a bit set.
template <std::size_t kBytes>
TROVEL_LANES bool AnySet(const Bytes<kBytes>& lanes) {
  std::uint64_t words[kBytes / 8];
  std::memcpy(words, &lanes, sizeof words);
  std::uint64_t any = 0;
  for (const std::uint64_t word : words) any |= word;
  return any != 0;
}

// Box drawing, 0xB0 to 0xDF, of bytes flipped (Flipped).
template <std::size_t kBytes>
TROVEL_LANES Bytes<kBytes> Box866(const SignedBytes<kBytes>& flipped) {
  return From<kBytes>(flipped, 0xB0) & ~From<kBytes>(flipped, 0xE0);
}

// What a byte of 866 is, on every lane at once (all bits set where it is).
template <std::size_t kBytes>
struct Kinds866 {
  Bytes<kBytes> letter, box, horizontal, vertical, shade;
};
template <std::size_t kBytes>
TROVEL_LANES Kinds866<kBytes> KindsOf866(const Bytes<kBytes>& bytes) {
  const SignedBytes<kBytes> f = Flipped<kBytes>(bytes);
  Kinds866<kBytes> k;
  k.box = Box866<kBytes>(f);
  k.letter = (Bytes<kBytes>)(f >= SignedBytes<kBytes>{}) & ~k.box &
             ~From<kBytes>(f, 0xF2);
  k.horizontal = Equal<kBytes>(bytes, 0xC4) | Equal<kBytes>(bytes, 0xCD);
  k.vertical = Equal<kBytes>(bytes, 0xB3) | Equal<kBytes>(bytes, 0xBA);
  k.shade = (From<kBytes>(f, 0xB0) & ~From<kBytes>(f, 0xB3)) |
            (From<kBytes>(f, 0xDB) & ~From<kBytes>(f, 0xE0));
  return k;
}

// Shows866Foreign's pairs of box drawing on every lane at once, of the
// bytes and the bytes before them.
template <std::size_t kBytes>
TROVEL_LANES Bytes<kBytes> ForeignPairs866(const Bytes<kBytes>& bytes,
                                           const Bytes<kBytes>& previous) {
  const Kinds866<kBytes> b = KindsOf866<kBytes>(bytes);
  const Kinds866<kBytes> p = KindsOf866<kBytes>(previous);
  const Bytes<kBytes> two_kinds =
      b.box & p.box & ~Equal<kBytes>(bytes ^ previous, 0) & ~b.horizontal &
      ~p.horizontal & ~(b.shade & p.shade);
  return two_kinds | (p.box & b.letter & ~p.vertical) |
         (p.letter & b.box & ~b.vertical);
}

// The letters and signs first, with whether any byte is box drawing; the
// pairs of box drawing only in a window that has some (most windows of a
// text have none), in a second pass.
template <std::size_t kBytes>
TROVEL_LANES Counts LookAs866(const std::uint8_t* window, std::size_t count,
                              std::uint8_t before) {
  Bytes<kBytes> upper = {}, boxes = {}, signs = {};
  Counts tail = {};
  EachVector<kBytes>(
      window, count, before,
      [&](const Bytes<kBytes>& bytes, const Bytes<kBytes>& /*previous*/) {
        const SignedBytes<kBytes> f = Flipped<kBytes>(bytes);
        const Bytes<kBytes> box = Box866<kBytes>(f);
        upper -= (Bytes<kBytes>)(f >= SignedBytes<kBytes>{});
        boxes -= box;
        signs -= From<kBytes>(f, 0xF2);
      },
      [&](std::uint8_t byte, std::uint8_t previous) {
        tail.letters += Is866Letter(byte) ? 1u : 0u;
        tail.foreign += Shows866Foreign(previous, byte) ? 1u : 0u;
      },
      [] {});
  const unsigned sign_count = SumOfLanes<kBytes>(signs);
  Counts counts = {SumOfLanes<kBytes>(upper) - SumOfLanes<kBytes>(boxes) -
                       sign_count + tail.letters,
                   sign_count + tail.foreign};
  // A lane counts to 32 at most (EachVector): one that holds box drawing
  // is never 0.
  if (count < kBytes || !(Is866Box(before) || AnySet<kBytes>(boxes))) {
    return counts;
  }
  Bytes<kBytes> pairs = {};
  EachVector<kBytes>(
      window, count, before,
      [&](const Bytes<kBytes>& bytes, const Bytes<kBytes>& previous) {
        // A sign is neither box drawing nor a letter: no pair holds one.
        pairs -= ForeignPairs866<kBytes>(bytes, previous);
      },
      [](std::uint8_t, std::uint8_t) {}, [] {});
  counts.foreign += SumOfLanes<kBytes>(pairs);
  return counts;
}

// The excess of the odd bytes over the even ones in a part of a window
// (odd less even in each lane, wrapping, and in `tail`), beyond what a
// part of 1251 text shows now and then (kParitySlack).
constexpr int kParitySlack = 6;
template <std::size_t kBytes>
TROVEL_LANES unsigned OddExcess(Bytes<kBytes> odd_less_even, int tail) {
  constexpr std::uint8_t kLaneOffset = kPartBytes / kBytes;  // a lane's most
  const int sum = static_cast<int>(SumOfLanes<kBytes>(
                      odd_less_even + Splat<kBytes>(kLaneOffset))) -
                  static_cast<int>(kLaneOffset * kBytes) + tail;
  return sum > kParitySlack ? static_cast<unsigned>(sum - kParitySlack) : 0;
}

// 1251: its letters from 0xC0, capitals below 0xE0; signs and Yo below
// 0xC0. Where another code page writes its letters there as well, they
// read as capitals after lower-case letters (ISO-8859-5's lower case, the
// capitals of KOI8-R words), or fall on the odd bytes of the rows 0xC0 and
// 0xE0, where 1251 has more of its letters on the even ones (a, v, i, o;
// A, V, I, O) and KOI8-R more on the odd ones (a, e, i, o in either case).
// The parity is weighed in each part of the window on its own, so that
// the letters of 1251 around them hide no letters of the wrong parity
// that fill a part.
template <std::size_t kBytes>
TROVEL_LANES Counts LookAs1251(const std::uint8_t* window, std::size_t count,
                               std::uint8_t before) {
  using V = Bytes<kBytes>;
  V upper = {}, letters = {}, capitals_after_lower = {};
  V odd_less_even = {};
  Counts tail = {};
  int tail_odd_less_even = 0;
  unsigned wrong_parity = 0;
  EachVector<kBytes>(
      window, count, before,
      [&](const V& bytes, const V& previous) {
        const SignedBytes<kBytes> f = Flipped<kBytes>(bytes);
        const V letter = From<kBytes>(f, 0xC0);
        const V lower = From<kBytes>(f, 0xE0);
        const V capital = letter & ~lower;
        // One for an odd byte, minus one for an even one, in the first
        // half of a row; nothing elsewhere.
        const V odd = bytes & Splat<kBytes>(1);
        const V first_half = (V)((bytes & Splat<kBytes>(0x10)) == 0);
        upper -= (V)(f >= SignedBytes<kBytes>{});
        letters -= letter;
        capitals_after_lower -=
            capital & From<kBytes>(Flipped<kBytes>(previous), 0xE0);
        odd_less_even += (odd + odd - Splat<kBytes>(1)) & letter & first_half;
      },
      [&](std::uint8_t byte, std::uint8_t previous) {
        const bool capital = byte >= 0xC0 && byte < 0xE0;
        const bool first_half = (byte & 0x10) == 0;
        const int step = (byte & 1) != 0 ? 1 : -1;
        tail.letters += byte >= 0xC0 ? 1 : 0;
        tail.foreign +=
            (byte >= 0x80 && byte < 0xC0) || (capital && previous >= 0xE0) ? 1
                                                                           : 0;
        tail_odd_less_even += first_half && byte >= 0xC0 ? step : 0;
      },
      [&] {
        wrong_parity += OddExcess<kBytes>(odd_less_even, tail_odd_less_even);
        odd_less_even = V{};
        tail_odd_less_even = 0;
      });
  const unsigned letter_count = SumOfLanes<kBytes>(letters);
  return {letter_count + tail.letters,
          SumOfLanes<kBytes>(upper) - letter_count +
              SumOfLanes<kBytes>(capitals_after_lower) + tail.foreign +
              wrong_parity};
}

template <std::size_t kBytes>
TROVEL_LANES bool AnyUpper(const std::uint8_t* window, std::size_t count) {
  Bytes<kBytes> any = {};
  std::size_t i = 0;
  for (; count - i >= kBytes; i += kBytes) {
    any |= Load<kBytes>(window + i);
  }
  std::uint8_t tail = 0;
  for (; i < count; ++i) {
    tail = static_cast<std::uint8_t>(tail | window[i]);
  }
  // The sign bits as lanes of one: the lanes summed (a copy, so that the
  // loop keeps its vector in a register).
  const Bytes<kBytes> signs = (any >> 7) & Splat<kBytes>(1);
  return SumOfLanes<kBytes>(signs) != 0 || (tail & 0x80) != 0;
}

// UTF-8, byte by byte: a continuation byte (0x80 to 0xBF) exactly where
// one of the three bytes before it leads a sequence that wants it; no
// 0xC0, 0xC1 or byte from 0xF5; and after the leads whose second byte is
// narrower (0xE0, 0xED, 0xF0, 0xF4) a second byte within its range, as
// no sequence is overlong, a surrogate, or above U+10FFFF.
TROVEL_LANES bool BreaksUtf8(std::uint8_t byte, std::uint8_t p1,
                             std::uint8_t p2, std::uint8_t p3) {
  const bool continuation = (byte & 0xC0) == 0x80;
  const bool wanted = p1 >= 0xC0 || p2 >= 0xE0 || p3 >= 0xF0;
  return continuation != wanted || (byte & 0xFE) == 0xC0 || byte >= 0xF5 ||
         (p1 == 0xE0 && byte < 0xA0) || (p1 == 0xED && byte >= 0xA0) ||
         (p1 == 0xF0 && byte < 0x90) || (p1 == 0xF4 && byte >= 0x90);
}

template <std::size_t kBytes>
TROVEL_LANES Bytes<kBytes> BreaksUtf8(Bytes<kBytes> bytes, Bytes<kBytes> p1,
                                      Bytes<kBytes> p2, Bytes<kBytes> p3) {
  using V = Bytes<kBytes>;
  const SignedBytes<kBytes> f = Flipped<kBytes>(bytes);
  const SignedBytes<kBytes> f1 = Flipped<kBytes>(p1);
  const V continuation = From<kBytes>(f, 0x80) & ~From<kBytes>(f, 0xC0);
  const V wanted = From<kBytes>(f1, 0xC0) |
                   From<kBytes>(Flipped<kBytes>(p2), 0xE0) |
                   From<kBytes>(Flipped<kBytes>(p3), 0xF0);
  const V from_a0 = From<kBytes>(f, 0xA0);
  const V from_90 = From<kBytes>(f, 0x90);
  return (continuation ^ wanted) |
         (V)((bytes & Splat<kBytes>(0xFE)) == Splat<kBytes>(0xC0)) |
         From<kBytes>(f, 0xF5) | ((V)(p1 == Splat<kBytes>(0xE0)) & ~from_a0) |
         ((V)(p1 == Splat<kBytes>(0xED)) & from_a0) |
         ((V)(p1 == Splat<kBytes>(0xF0)) & ~from_90) |
         ((V)(p1 == Splat<kBytes>(0xF4)) & from_90);
}

template <std::size_t kBytes>
TROVEL_LANES Utf8Look LookAsUtf8(const std::uint8_t* window, std::size_t count,
                                 const std::uint8_t (&before)[3]) {
  using V = Bytes<kBytes>;
  V broken = {}, upper = {};
  std::size_t i = 0;
  if (count >= kBytes) {
    std::uint8_t first[kBytes + 3];
    std::memcpy(first, before, 3);
    std::memcpy(first + 3, window, kBytes);
    const V bytes = Load<kBytes>(window);
    broken |= BreaksUtf8<kBytes>(bytes, Load<kBytes>(first + 2),
                                 Load<kBytes>(first + 1), Load<kBytes>(first));
    upper |= bytes;
    for (i = kBytes; count - i >= kBytes; i += kBytes) {
      const V next = Load<kBytes>(window + i);
      broken |= BreaksUtf8<kBytes>(next, Load<kBytes>(window + i - 1),
                                   Load<kBytes>(window + i - 2),
                                   Load<kBytes>(window + i - 3));
      upper |= next;
    }
  }
  const auto at = [&](std::size_t k, std::size_t back) {
    return k >= back ? window[k - back] : before[3 + k - back];
  };
  bool tail_broken = false;
  bool tail_upper = false;
  for (; i < count; ++i) {
    tail_broken =
        tail_broken || BreaksUtf8(window[i], at(i, 1), at(i, 2), at(i, 3));
    tail_upper = tail_upper || window[i] >= 0x80;
  }
  return {!tail_broken && SumOfLanes<kBytes>(broken & Splat<kBytes>(1)) == 0,
          tail_upper || SumOfLanes<kBytes>(upper >> 7) != 0};
}

#undef TROVEL_LANES

// The looks in vectors of 16 bytes, which every processor that has
// vectors has (SSE2, NEON, the vector facility, VSX) and plain integer
// code stands for elsewhere; and on x86 in vectors of 32 where the
// processor has AVX2.
bool Always() { return true; }

#if defined(__i386__) || defined(__x86_64__)
#define TROVEL_AVX2 __attribute__((target("avx2")))
TROVEL_AVX2 Counts LookAs866Avx2(const std::uint8_t* window, std::size_t count,
                                 std::uint8_t before) {
  return LookAs866<32>(window, count, before);
}
TROVEL_AVX2 Counts LookAs1251Avx2(const std::uint8_t* window, std::size_t count,
                                  std::uint8_t before) {
  return LookAs1251<32>(window, count, before);
}
TROVEL_AVX2 bool AnyUpperAvx2(const std::uint8_t* window, std::size_t count) {
  return AnyUpper<32>(window, count);
}
TROVEL_AVX2 Utf8Look LookAsUtf8Avx2(const std::uint8_t* window,
                                    std::size_t count,
                                    const std::uint8_t (&before)[3]) {
  return LookAsUtf8<32>(window, count, before);
}
#undef TROVEL_AVX2

bool CpuHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
#endif

constexpr Build kBuilds[] = {
    {"16", Always, LookAs866<16>, LookAs1251<16>, AnyUpper<16>, LookAsUtf8<16>},
#if defined(__i386__) || defined(__x86_64__)
    {"avx2", CpuHasAvx2, LookAs866Avx2, LookAs1251Avx2, AnyUpperAvx2,
     LookAsUtf8Avx2},
#endif
};

// The last build the processor runs: the widest.
const Build& Chosen() {
  static const Build& chosen = [] {
    const Build* widest = &kBuilds[0];
    for (const Build& build : kBuilds) {
      if (build.runs_here()) widest = &build;
    }
    return std::cref(*widest);
  }();
  return chosen;
}

}  // namespace

Counts As866(const std::uint8_t* window, std::size_t count,
             std::uint8_t before) {
  return Chosen().as866(window, count, before);
}

Counts As1251(const std::uint8_t* window, std::size_t count,
              std::uint8_t before) {
  return Chosen().as1251(window, count, before);
}

bool AnyUpperByte(const std::uint8_t* window, std::size_t count) {
  return Chosen().any_upper_byte(window, count);
}

Utf8Look AsUtf8(const std::uint8_t* window, std::size_t count,
                const std::uint8_t (&before)[3]) {
  return Chosen().as_utf8(window, count, before);
}

const Build* Builds(std::size_t* count) {
  *count = std::size(kBuilds);
  return kBuilds;
}

}  // namespace trovel::quick_look
