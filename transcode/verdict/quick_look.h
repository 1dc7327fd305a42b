// The verdict's quick look at a window of a text: where its bytes above
// 0x7F stand, by the ranges of a code page, counted a vector at a time.
// It tells the verdict which windows need the model; the counts are exact,
// the same on every processor (with or without vectors, of any width).
#ifndef TROVEL_TRANSCODE_VERDICT_QUICK_LOOK_H_
#define TROVEL_TRANSCODE_VERDICT_QUICK_LOOK_H_

#include <cstddef>
#include <cstdint>

namespace trovel::quick_look {

// At most this many bytes a window.
inline constexpr std::size_t kMostBytes = 512;

// What the quick look counts in a window: the letters of the code page
// it looks for, and the signs that another code page's letters stand
// there.
struct Counts {
  unsigned letters = 0;
  unsigned foreign = 0;
};

// The window as 866 and as 1251 (`before`: the byte before the window).
Counts As866(const std::uint8_t* window, std::size_t count,
             std::uint8_t before);
Counts As1251(const std::uint8_t* window, std::size_t count,
              std::uint8_t before);

// Whether any byte of the window is above 0x7F.
bool AnyUpperByte(const std::uint8_t* window, std::size_t count);

// The window as UTF-8, after the three bytes `before` it: whether every
// byte stands where UTF-8 allows it (a sequence may be under way at its
// end), and whether any is above 0x7F.
struct Utf8Look {
  bool valid = true;
  bool upper = false;
};
Utf8Look AsUtf8(const std::uint8_t* window, std::size_t count,
                const std::uint8_t (&before)[3]);

// The builds of the quick look this program holds, of one width of
// vectors each, the first the one every processor runs; the functions
// above call the widest the processor runs. For tests, which hold every
// build to the first.
struct Build {
  const char* name;
  bool (*runs_here)();
  Counts (*as866)(const std::uint8_t*, std::size_t, std::uint8_t);
  Counts (*as1251)(const std::uint8_t*, std::size_t, std::uint8_t);
  bool (*any_upper_byte)(const std::uint8_t*, std::size_t);
  Utf8Look (*as_utf8)(const std::uint8_t*, std::size_t,
                      const std::uint8_t (&)[3]);
};
const Build* Builds(std::size_t* count);

}  // namespace trovel::quick_look

#endif  // TROVEL_TRANSCODE_VERDICT_QUICK_LOOK_H_
