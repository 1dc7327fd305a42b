// The command-line rules: the usage decision, the requests for help and
// version, and the input name, output name and direction of a run
// (RunSettings). Nothing here allocates.
#ifndef TROVEL_FRONTEND_COMMAND_LINE_H_
#define TROVEL_FRONTEND_COMMAND_LINE_H_

#include <cstddef>
#include <string_view>
#include <vector>

#include "transcode/file_name.h"
#include "transcode/in_place/in_place.h"

namespace trovel {

// The rules look at words 1 to 3 only.
inline constexpr std::size_t kWordsLookedAt = 3;

// The words of the command line, counted from 1 in the rules below: the
// arguments that are not empty. Words 1 to 3 are held from index 0, as
// views of the arguments themselves; the rest are only counted. The
// arguments themselves are kept for the batch modes, which read them all.
struct CommandWords {
  std::size_t count = 0;
  std::string_view first[kWordsLookedAt];
  const char* const* arguments = nullptr;
  std::size_t argument_count = 0;
};

struct RunSettings {
  FileName InFileName;
  FileName OutFileName;
  bool Back = false;          // false: Dos2Win; true: Win2Dos
  bool OutFromThird = false;  // output name taken from word 3, not word 2
};

// The words are the arguments as the system delivers them (texts ended by
// NUL); an empty argument is not a word. The arguments must outlive the
// words.
CommandWords WordsFromArguments(const char* const* arguments,
                                std::size_t count);

// Word n, counted from 1; the empty text when there is none.
std::string_view Word(const CommandWords& words, std::size_t n);

// What word 1 asks for when it is exactly "--help" or "-h" (the usage
// text) or "--version" (the banner alone), as a Linux user expects of
// every tool. Checked before UsageWanted; later words are ignored, and any
// other word, such as "--help.TXT" or "--HELP", stays a name.
enum class InfoRequest { kNone, kHelp, kVersion };
InfoRequest InfoWanted(const CommandWords& words);

// The batch modes, each chosen by its exact first word ("--check",
// "--in-place"), which then reads every word after it. Any other first
// word, such as "--check.TXT" or "--CHECK", stays a name for the classic
// run.
enum class BatchMode { kNone, kCheck, kInPlace };
BatchMode BatchModeWanted(const CommandWords& words);

// The words after a batch mode's first word, in order, for the mode's own
// parser: each is an option (it starts with '-', is longer than "-", and
// comes before the first "--") or a name. That first "--" ends the options
// and is neither; every word after it is a name, "--" and empty ones too.
class BatchWords {
 public:
  explicit BatchWords(const CommandWords& words);

  struct Word {
    const char* text;  // ended by NUL, as the system delivered it
    bool is_option;
    bool options_ended;  // it comes after "--"
  };
  // The next word; false when there is none.
  bool Next(Word* word);

 private:
  const char* const* arguments_;
  std::size_t count_;
  std::size_t next_;
  bool options_ended_ = false;
};

// `--check [--] FILE...`: the mode has no option, and needs a name.
bool CheckWordsAreValid(BatchWords words);

// `--in-place [--force] [/BACK] [--] FILE...`: "--force" is its one
// option, "/BACK" (in any letter case) before "--" its switch, and every
// other word a name, kept as the system delivered it. False, and the
// usage line, for another option or no name.
struct InPlaceCommand {
  InPlaceSettings settings;
  std::vector<const char*> names;
};
bool InPlaceWordsAreValid(BatchWords words, InPlaceCommand* command);

// True when there is no word, or word 1 holds a '?' anywhere.
bool UsageWanted(const CommandWords& words);

// The run's settings. Only called when UsageWanted was false, so word 1 is
// never empty. Names are never cut: a name longer than MaxFileNameLength
// is marked too long, and the run refuses it.
RunSettings ParseCommandLine(const CommandWords& words);

// 'a' to 'z' become 'A' to 'Z'; every other byte stays as it is.
char UpperCaseLetter(char c);

}  // namespace trovel

#endif  // TROVEL_FRONTEND_COMMAND_LINE_H_
