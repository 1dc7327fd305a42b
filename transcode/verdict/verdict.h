// Which code page a text is in: the verdict of `trovel --check`, which the
// in-place mode trusts before it converts a file. The conversion itself
// never asks for it.
//
// The verdict comes from a small model of Russian text (model_tables.h,
// made by make_model_tables.py from a corpus): the bytes are read as each
// code page would show them, every reading is scored by how Russian it
// looks (letter pairs, letter case, box drawing that joins up), and a code
// page is named only when its reading wins clearly over every other. The
// readings that compete are 866 and 1251 as they are written natively and
// as this tool writes them (its table trades the rows of Yo and of box
// drawing as blocks, so its 1251 holds Yo at 0xB0 and 0xB1 and box drawing
// at 0x80 to 0xAF, and its 866 holds the Yo of 1251 at 0xF8), UTF-8, the
// other Cyrillic code pages (KOI8-R, ISO-8859-5, MacCyrillic), a text
// converted twice either way, and random bytes. Whatever else wins, or
// wins only narrowly, is `kUnsure`. So is a mix: a text of which some
// stretch reads clearly as another of them than the whole text does.
//
// Reading policy: every byte of the file is looked at, and the model
// judges every stretch that may not be in the text's own code page:
// - the first 64 KiB, all of it;
// - beyond them, each window of 512 bytes that the quick look
//   (quick_look.h, a vector at a time, at the speed of memory) does not
//   find like the code page the text so far is clearly in (866, 1251 or
//   UTF-8), and every window after it while a stretch that reads as
//   another group is on its way to a mix; until the text is clearly in
//   one, every window with a byte above 0x7F. For 866 the quick look
//   counts its signs and the box drawing that does not join up as
//   drawing does (two kinds side by side, neither a horizontal line nor
//   both shades, or one beside a letter that is not a vertical line), as
//   another code page's letters do where 866 draws boxes. For 1251 it
//   counts the bytes above 0x7F where 1251 writes no letter (signs and
//   Yo), capitals after lower-case letters and, part by
//   part, letters of the wrong parity in the rows 0xC0 and 0xE0 (where
//   KOI8-R and ISO-8859-5 write their letters among 1251's): a window
//   with more than a few is judged. For UTF-8 it judges a window that
//   breaks UTF-8.
// Every Russian text in another code page, in UTF-8, or converted twice
// puts such bytes in every window it fills, so a paragraph of it is
// judged wherever it stands. What the quick look passes unjudged, and a
// file can hide from the model there: bytes that stand only where the
// text's code page writes its letters, in the proportions of a text (a
// text of another alphabet in a code page that uses the same places, box
// drawing of KOI8-R in single lines, 0x80 to 0x8A, in an 866 text, binary
// data within those ranges), and a stretch too short to fill a part of a
// window with such bytes, as a few words of KOI8-R in capitals among 1251
// capitals, or among the box drawing of an 866 text (a letter of KOI8-R
// in lower case that stands beside one of the same byte, or beside a
// horizontal line's, counts as drawing). A text of many signs is judged
// window by window, at the model's own speed.
//
// A mode that converts what it judged should judge the very blocks it
// converts (Add each block as it is read), so that a file changed between
// a check and a conversion is never converted on a stale verdict.
#ifndef TROVEL_TRANSCODE_VERDICT_VERDICT_H_
#define TROVEL_TRANSCODE_VERDICT_VERDICT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/files.h"

namespace trovel {

enum class Verdict : std::uint8_t { kAscii, kUtf8, kCp866, kCp1251, kUnsure };

// "ascii", "utf-8", "866", "1251", "unsure": the words of the verdict
// lines.
std::string_view VerdictName(Verdict verdict);

// Evidence gathered block by block, in fixed storage: nothing is allocated.
class TextJudge {
 public:
  TextJudge();

  // The next bytes of the text, in order.
  void Add(const std::uint8_t* bytes, std::size_t count);

  // The verdict on everything added so far.
  Verdict Result() const;

  // The readings the model scores.
  enum Reading : std::uint8_t {
    k866,
    k866AsWritten,  // 866 made by this tool from 1251 (Win2Dos)
    k1251,
    k1251AsWritten,       // 1251 made by this tool from 866 (Dos2Win)
    k1251ThroughDos2Win,  // a 1251 text converted again as if it were 866
    k866ThroughWin2Dos,   // an 866 text converted again as if it were 1251
    kKoi8R,
    kIso8859_5,
    kMacCyrillic,
    kNoise,
    kUtf8,
    kReadings
  };

  // What a reading costs so far, in sixteenths of a bit (the model's
  // unit): the lower, the more the text looks like Russian read so. For
  // tests and measurements of the model.
  std::uint64_t CostOf(Reading reading) const;

  // A reading's cost twice: with its letter case as mixed text has it, and
  // as a text in capitals has it. The cheaper of the two counts.
  struct Costs {
    std::uint64_t mixed_case = 0;
    std::uint64_t capitals = 0;
  };

 private:
  // The readings by the verdict they stand for: 866, 1251, the other
  // Cyrillic code pages and the texts converted twice, MacCyrillic and
  // noise (each with a handicap of its own), UTF-8.
  static constexpr int kGroups = 6;
  // A window of the quick look (the first 64 KiB are 128 of them).
  static constexpr std::size_t kWindowBytes = 512;

  // A code point under way in the UTF-8 reading, which alone depends on
  // more than the byte before.
  struct Utf8Reading {
    std::uint32_t code_point = 0;
    std::uint32_t lowest = 0;  // the least code point of that length
    std::uint8_t continuations_left = 0;
    bool valid = true;
    bool multibyte_seen = false;
    bool at_start = true;  // a byte-order mark is free only there
    std::uint8_t previous_symbol;
    std::uint8_t previous_case_context;
    std::uint8_t previous_box;

    // Decodes the next byte: true with a code point complete, false for
    // one under way, or where the byte broke UTF-8 (valid is then false).
    bool Take(std::uint8_t byte, std::uint32_t* complete);
    // Decodes the bytes; false where they broke UTF-8.
    bool TakeAll(const std::uint8_t* bytes, std::size_t count);
  };

  void TakeWindow(const std::uint8_t* window, std::size_t count);
  bool StretchUnderWay() const;
  bool KeepsUtf8Valid(const std::uint8_t* window, std::size_t count);
  bool LooksLikeTheText(const std::uint8_t* window, std::size_t count);
  void JudgeUnit(const std::uint8_t* bytes, std::size_t count);
  void AddUtf8(const std::uint8_t* bytes, std::size_t count);
  void AddUtf8Byte(std::uint8_t byte);
  void SeeStretches(const std::int64_t (&unit)[kGroups], bool utf8_counts);
  void EndStretches(bool window_is_clearly_the_text);
  void Reconsider();
  std::uint8_t Leader() const;
  Verdict VerdictNow() const;

  Costs costs_[kReadings];  // over the bytes the model judged
  Utf8Reading utf8_;
  // How much cheaper group g has been than group r at most, over a
  // stretch that ends here, and whether that ever reached the margin of a
  // mix (bit g of won_against_[r]).
  std::int64_t stretch_[kGroups][kGroups] = {};
  std::uint8_t won_against_[kGroups] = {};
  std::uint64_t windows_taken_ = 0;
  std::uint8_t window_[kWindowBytes];  // a window that came in parts
  std::uint16_t window_bytes_ = 0;
  std::uint8_t text_group_;  // the group the text is clearly in, if any
  std::uint8_t previous_byte_;
  std::uint8_t last_bytes_[3] = {'\n', '\n', '\n'};  // of the text so far
  bool stretches_begun_ = false;                     // a stretch_ above zero
  bool upper_seen_ = false;
  bool settled_ = false;  // unsure, whatever comes
};

// What judging an open file found: its verdict, or that a read failed.
struct FileJudgement {
  bool read_failed = false;
  Verdict verdict = Verdict::kUnsure;
};

// Reads the open file to its end, a block of `capacity` bytes at a time
// into `block`, and judges all of it. A pipe or a FIFO is read until its
// writer closes it. A failed read is returned, not reported.
FileJudgement JudgeOpenFile(platform::FileHandle file, std::uint8_t* block,
                            std::size_t capacity);

}  // namespace trovel

#endif  // TROVEL_TRANSCODE_VERDICT_VERDICT_H_
