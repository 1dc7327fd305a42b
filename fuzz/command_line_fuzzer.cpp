// Random argument lists through the command-line rules, checking what must
// hold for every list: the words, the help and version requests, the
// usage decision, the names that result and the direction. The arguments
// are the input split at its NUL bytes, so empty arguments and every other
// byte occur.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "frontend/command_line.h"

namespace {

using trovel::CommandWords;

void Require(bool holds, const char* property) {
  if (!holds) {
    (void)std::fprintf(stderr, "command-line property broken: %s\n", property);
    std::abort();
  }
}

std::vector<std::string> SplitAtNul(const std::uint8_t* data,
                                    std::size_t size) {
  std::vector<std::string> arguments(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.emplace_back();
    } else {
      arguments.back().push_back(static_cast<char>(data[i]));
    }
  }
  return arguments;
}

// Word n of the non-empty arguments, counted from 1; the empty text when
// there is none.
std::string Word(const std::vector<std::string>& words, std::size_t n) {
  return n <= words.size() ? words[n - 1] : std::string();
}

bool IsBackSwitch(const std::string& word) {
  if (word.size() != 5) return false;
  const char* back = "/back";
  for (std::size_t i = 0; i < 5; ++i) {
    const char c = word[i];
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    if (lower != back[i]) return false;
  }
  return true;
}

void CheckUpperCase(const std::string& text) {
  for (const char c : text) {
    const char expected = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    Require(trovel::UpperCaseLetter(c) == expected,
            "UpperCaseLetter changes a-z only");
  }
}

// The name the rules give, or a mark when it is longer than a name may be.
std::string Kept(const trovel::FileName& name) {
  return name.too_long ? std::string("(too long)")
                       : std::string(trovel::NameText(name));
}

std::string Bounded(const std::string& name) {
  return name.size() > trovel::MaxFileNameLength ? "(too long)" : name;
}

void CheckSettings(const CommandWords& parsed,
                   const std::vector<std::string>& words) {
  const trovel::RunSettings settings = trovel::ParseCommandLine(parsed);
  const std::string& first = words.front();
  const bool has_dot = first.find('.') != std::string::npos;
  const std::string in = has_dot ? first : first + ".TXT";
  Require(Kept(settings.InFileName) == Bounded(in),
          "the input is word 1, with .TXT only when it has no dot, or too "
          "long");

  const bool second_is_back = IsBackSwitch(Word(words, 2));
  Require(settings.OutFromThird == second_is_back,
          "the output comes from word 3 exactly when word 2 is /BACK");
  Require(settings.Back == (second_is_back || IsBackSwitch(Word(words, 3))),
          "Win2Dos exactly when word 2 or word 3 is /BACK");

  if (settings.InFileName.too_long) return;  // refused: no output name
  const std::string stem = in.substr(0, in.find('.') + 1);
  const std::string typed = Word(words, settings.OutFromThird ? 3 : 2);
  std::string out = typed.empty() ? stem + "000" : typed;
  if (out == in) out = stem + "001";
  Require(Kept(settings.OutFileName) == Bounded(out),
          "the output is the typed name, else the stem and 000, and 001 "
          "where that would be the input name, or too long");
  Require(Kept(settings.OutFileName) != in || in == stem + "001",
          "the output name equals the input name only as in x.001 x.001");
}

// A batch mode's words: every argument after the first non-empty one, in
// order, but the first "--"; an option is a word of two bytes or more that
// starts with '-' before that "--".
void CheckBatchWords(const CommandWords& parsed,
                     const std::vector<std::string>& arguments) {
  std::vector<std::pair<std::string, bool>> expected;
  std::size_t i = 0;
  while (i < arguments.size() && arguments[i].empty()) ++i;
  bool options_ended = false;
  for (++i; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (!options_ended && word == "--") {
      options_ended = true;
      continue;
    }
    expected.emplace_back(word,
                          !options_ended && word.size() > 1 && word[0] == '-');
  }
  std::vector<std::pair<std::string, bool>> given;
  trovel::BatchWords words(parsed);
  trovel::BatchWords::Word word{};
  while (words.Next(&word)) given.emplace_back(word.text, word.is_option);
  Require(given == expected,
          "a batch mode's words: all after word 1 but the first --");
  bool options = false;
  for (const auto& [text, is_option] : expected) options = options || is_option;
  Require(trovel::CheckWordsAreValid(trovel::BatchWords(parsed)) ==
              (!expected.empty() && !options),
          "--check needs a name and takes no option");
}

// The words of --in-place, as its usage line states them: after the first
// word, "--force" and "/BACK" anywhere before "--", every other word a
// name (empty ones too), and any other word with a leading '-' before
// "--" an error; a name is needed.
void CheckInPlaceWords(const CommandWords& parsed,
                       const std::vector<std::string>& arguments) {
  std::size_t first = 0;
  while (first < arguments.size() && arguments[first].empty()) ++first;
  trovel::InPlaceCommand expected;
  bool valid = true;
  bool options_ended = false;
  for (std::size_t i = first + 1; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (!options_ended && word == "--") {
      options_ended = true;
    } else if (!options_ended && word == "--force") {
      expected.settings.force = true;
    } else if (!options_ended && word.size() > 1 && word[0] == '-') {
      valid = false;
    } else if (!options_ended && IsBackSwitch(word)) {
      expected.settings.back = true;
    } else {
      expected.names.push_back(word.c_str());
    }
  }
  valid = valid && !expected.names.empty();
  trovel::InPlaceCommand command;
  const bool parsed_valid =
      trovel::InPlaceWordsAreValid(trovel::BatchWords(parsed), &command);
  Require(parsed_valid == valid,
          "--in-place takes --force and /BACK, and needs a name");
  if (!valid) return;
  Require(command.settings.force == expected.settings.force &&
              command.settings.back == expected.settings.back,
          "--force and /BACK count only before --");
  Require(command.names.size() == expected.names.size(),
          "every other word is a name");
  for (std::size_t i = 0; i < command.names.size(); ++i) {
    Require(std::string(command.names[i]) == expected.names[i],
            "the names in order, as given");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::vector<std::string> arguments = SplitAtNul(data, size);
  std::vector<const char*> texts;
  std::vector<std::string> nonempty;
  for (const std::string& argument : arguments) {
    texts.push_back(argument.c_str());
    if (!argument.empty()) nonempty.push_back(argument);
    CheckUpperCase(argument);
  }
  const CommandWords words =
      trovel::WordsFromArguments(texts.data(), texts.size());
  Require(words.count == nonempty.size(), "every non-empty argument counts");
  for (std::size_t n = 1; n <= trovel::kWordsLookedAt; ++n) {
    Require(trovel::Word(words, n) == Word(nonempty, n),
            "words 1 to 3 are the first non-empty arguments");
  }

  const std::string first = Word(nonempty, 1);
  const trovel::InfoRequest expected_info =
      first == "--help" || first == "-h" ? trovel::InfoRequest::kHelp
      : first == "--version"             ? trovel::InfoRequest::kVersion
                                         : trovel::InfoRequest::kNone;
  Require(trovel::InfoWanted(words) == expected_info,
          "help or version exactly when word 1 is --help, -h or --version");

  const trovel::BatchMode expected_mode =
      first == "--check"      ? trovel::BatchMode::kCheck
      : first == "--in-place" ? trovel::BatchMode::kInPlace
                              : trovel::BatchMode::kNone;
  Require(trovel::BatchModeWanted(words) == expected_mode,
          "a batch mode exactly when word 1 is --check or --in-place");
  CheckBatchWords(words, arguments);

  const bool usage = trovel::UsageWanted(words);
  Require(usage == (nonempty.empty() ||
                    nonempty.front().find('?') != std::string::npos),
          "usage exactly when there is no word or word 1 holds a '?'");
  if (!usage) CheckSettings(words, nonempty);
  if (first == "--in-place") CheckInPlaceWords(words, arguments);
  return 0;
}
