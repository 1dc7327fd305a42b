#include "frontend/command_line.h"

#include <algorithm>

namespace trovel {
namespace {

constexpr std::string_view kBackSwitch = "/BACK";
constexpr std::string_view kHelpWord = "--help";
constexpr std::string_view kShortHelpWord = "-h";
constexpr std::string_view kVersionWord = "--version";
constexpr std::string_view kCheckWord = "--check";
constexpr std::string_view kInPlaceWord = "--in-place";
constexpr std::string_view kForceWord = "--force";
constexpr std::string_view kEndOfOptions = "--";
constexpr std::string_view kDefaultExtension = ".TXT";
constexpr std::string_view kDerivedExtension = "000";
constexpr std::string_view kSameNameExtension = "001";

bool IsBackSwitch(std::string_view word) {
  return std::equal(word.begin(), word.end(), kBackSwitch.begin(),
                    kBackSwitch.end(), [](char typed, char switch_letter) {
                      return UpperCaseLetter(typed) == switch_letter;
                    });
}

// The name up to and including its first dot, followed by `extension`.
// The caller makes sure the name holds a dot.
FileName WithExtensionAtFirstDot(const FileName& name,
                                 std::string_view extension) {
  const std::string_view text = NameText(name);
  return JoinedName(text.substr(0, text.find('.') + 1), extension);
}

}  // namespace

CommandWords WordsFromArguments(const char* const* arguments,
                                std::size_t count) {
  CommandWords words;
  words.arguments = arguments;
  words.argument_count = count;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view argument = arguments[i];
    if (argument.empty()) {
      continue;
    }
    if (words.count < kWordsLookedAt) {
      words.first[words.count] = argument;
    }
    ++words.count;
  }
  return words;
}

std::string_view Word(const CommandWords& words, std::size_t n) {
  return n >= 1 && n <= words.count && n <= kWordsLookedAt ? words.first[n - 1]
                                                           : std::string_view();
}

InfoRequest InfoWanted(const CommandWords& words) {
  const std::string_view first = Word(words, 1);
  if (first == kHelpWord || first == kShortHelpWord) {
    return InfoRequest::kHelp;
  }
  if (first == kVersionWord) {
    return InfoRequest::kVersion;
  }
  return InfoRequest::kNone;
}

BatchMode BatchModeWanted(const CommandWords& words) {
  if (Word(words, 1) == kCheckWord) return BatchMode::kCheck;
  if (Word(words, 1) == kInPlaceWord) return BatchMode::kInPlace;
  return BatchMode::kNone;
}

// The first word is the first argument that is not empty; the mode's words
// are all the arguments after it.
BatchWords::BatchWords(const CommandWords& words)
    : arguments_(words.arguments), count_(words.argument_count), next_(0) {
  while (next_ < count_ && arguments_[next_][0] == '\0') {
    ++next_;
  }
  ++next_;
}

bool BatchWords::Next(Word* word) {
  while (next_ < count_) {
    const char* const text = arguments_[next_++];
    if (!options_ended_ && text == kEndOfOptions) {
      options_ended_ = true;
      continue;
    }
    *word = {text, !options_ended_ && text[0] == '-' && text[1] != '\0',
             options_ended_};
    return true;
  }
  return false;
}

bool CheckWordsAreValid(BatchWords words) {
  bool named = false;
  BatchWords::Word word{};
  while (words.Next(&word)) {
    if (word.is_option) {
      return false;
    }
    named = true;
  }
  return named;
}

bool InPlaceWordsAreValid(BatchWords words, InPlaceCommand* command) {
  BatchWords::Word word{};
  while (words.Next(&word)) {
    if (word.is_option) {
      if (word.text != kForceWord) return false;
      command->settings.force = true;
    } else if (!word.options_ended && IsBackSwitch(word.text)) {
      command->settings.back = true;
    } else {
      command->names.push_back(word.text);
    }
  }
  return !command->names.empty();
}

bool UsageWanted(const CommandWords& words) {
  return words.count == 0 || Word(words, 1).find('?') != std::string_view::npos;
}

// A too-long input name gives a too-long derived output name too: the run
// refuses the input first, so that name is never used.
RunSettings ParseCommandLine(const CommandWords& words) {
  RunSettings settings;
  const std::string_view first = Word(words, 1);
  settings.InFileName = first.find('.') == std::string_view::npos
                            ? JoinedName(first, kDefaultExtension)
                            : JoinedName(first);

  if (IsBackSwitch(Word(words, 2))) {
    settings.OutFromThird = true;
    settings.Back = true;
  } else if (IsBackSwitch(Word(words, 3))) {
    settings.Back = true;
  }

  const std::string_view typed = Word(words, settings.OutFromThird ? 3 : 2);
  if (settings.InFileName.too_long) {
    settings.OutFileName = settings.InFileName;
  } else if (typed.empty()) {
    settings.OutFileName =
        WithExtensionAtFirstDot(settings.InFileName, kDerivedExtension);
  } else {
    settings.OutFileName = JoinedName(typed);
  }
  if (SameName(settings.OutFileName, settings.InFileName)) {
    settings.OutFileName =
        WithExtensionAtFirstDot(settings.InFileName, kSameNameExtension);
  }
  return settings;
}

char UpperCaseLetter(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

}  // namespace trovel
