#include "frontend/command_line.h"

#include <algorithm>
#include <string_view>

namespace trovel {
namespace {

constexpr std::string_view kBackSwitch = "/BACK";
constexpr std::string_view kHelpWord = "--help";
constexpr std::string_view kShortHelpWord = "-h";
constexpr std::string_view kVersionWord = "--version";
constexpr std::string_view kDefaultExtension = ".TXT";
constexpr std::string_view kDerivedExtension = "000";
constexpr std::string_view kSameNameExtension = "001";

// Word n of the command line, counted from 1; the empty text when absent.
std::string Word(const CommandWords& words, std::size_t n) {
  return n <= words.size() ? words[n - 1] : std::string();
}

bool IsBackSwitch(const std::string& word) {
  return UpperCaseText(word) == kBackSwitch;
}

// The name up to and including its first dot, followed by `extension`.
// The caller makes sure the name holds a dot.
std::string WithExtensionAtFirstDot(const std::string& name,
                                    std::string_view extension) {
  return name.substr(0, name.find('.') + 1).append(extension);
}

}  // namespace

CommandWords WordsFromArguments(const std::vector<std::string>& arguments) {
  CommandWords words;
  std::copy_if(arguments.begin(), arguments.end(), std::back_inserter(words),
               [](const std::string& argument) { return !argument.empty(); });
  return words;
}

InfoRequest InfoWanted(const CommandWords& words) {
  const std::string first = Word(words, 1);
  if (first == kHelpWord || first == kShortHelpWord) {
    return InfoRequest::kHelp;
  }
  if (first == kVersionWord) {
    return InfoRequest::kVersion;
  }
  return InfoRequest::kNone;
}

bool UsageWanted(const CommandWords& words) {
  return words.empty() || words.front().find('?') != std::string::npos;
}

RunSettings ParseCommandLine(const CommandWords& words) {
  RunSettings settings;
  settings.InFileName = Word(words, 1);
  if (settings.InFileName.find('.') == std::string::npos) {
    settings.InFileName.append(kDefaultExtension);
  }

  if (IsBackSwitch(Word(words, 2))) {
    settings.OutFromThird = true;
    settings.Back = true;
  } else if (IsBackSwitch(Word(words, 3))) {
    settings.Back = true;
  }

  settings.OutFileName = Word(words, settings.OutFromThird ? 3 : 2);
  if (settings.OutFileName.empty()) {
    settings.OutFileName =
        WithExtensionAtFirstDot(settings.InFileName, kDerivedExtension);
  }
  if (settings.OutFileName == settings.InFileName) {
    settings.OutFileName =
        WithExtensionAtFirstDot(settings.InFileName, kSameNameExtension);
  }
  return settings;
}

std::string UpperCaseText(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - ('a' - 'A'));
    }
  }
  return text;
}

}  // namespace trovel
