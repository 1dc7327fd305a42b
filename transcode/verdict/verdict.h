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
// stretch reads clearly as one of them and another stretch as another.
//
// Reading policy: the whole file, every byte of it. A file judged by a
// prefix could hold another code page further on, and the in-place mode
// would then convert that part wrongly. A mode that converts what it
// judged should judge the very blocks it converts (Add each block as it
// is read), so that a file changed between a check and a conversion is
// never converted on a stale verdict.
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
  };

  void AddSpan(const std::uint8_t* bytes, std::size_t count);
  void AddUtf8(const std::uint8_t* bytes, std::size_t count);
  void AddUtf8Byte(std::uint8_t byte);
  void CloseWindow();

  Costs costs_[kReadings];
  Costs window_start_[kReadings];
  Utf8Reading utf8_;
  std::uint8_t previous_byte_;
  std::uint64_t upper_bytes_ = 0;
  std::uint32_t window_bytes_ = 0;
  std::uint8_t decisive_windows_ = 0;  // a bit for each group a window won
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
