// Random argument lists through the command-line rules, checking what must
// hold for every list: the words, the help and version requests, the
// usage decision, the names that result and the direction. The arguments
// are the input split at its NUL bytes, so empty arguments and every other
// byte occur.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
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

// Word n, counted from 1; the empty text when there is none.
std::string Word(const CommandWords& words, std::size_t n) {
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
  const std::string upper = trovel::UpperCaseText(text);
  Require(upper.size() == text.size(), "UpperCaseText keeps the length");
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char expected = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    Require(upper[i] == expected, "UpperCaseText changes a-z only");
  }
}

void CheckSettings(const CommandWords& words) {
  const trovel::RunSettings settings = trovel::ParseCommandLine(words);
  const std::string& first = words.front();
  const bool has_dot = first.find('.') != std::string::npos;
  Require(settings.InFileName == (has_dot ? first : first + ".TXT"),
          "the input is word 1, with .TXT only when it has no dot");

  const bool second_is_back = IsBackSwitch(Word(words, 2));
  Require(settings.OutFromThird == second_is_back,
          "the output comes from word 3 exactly when word 2 is /BACK");
  Require(settings.Back == (second_is_back || IsBackSwitch(Word(words, 3))),
          "Win2Dos exactly when word 2 or word 3 is /BACK");

  const std::string& in = settings.InFileName;
  const std::string stem = in.substr(0, in.find('.') + 1);
  const std::string typed = Word(words, settings.OutFromThird ? 3 : 2);
  std::string out = typed.empty() ? stem + "000" : typed;
  if (out == in) out = stem + "001";
  Require(settings.OutFileName == out,
          "the output is the typed name, else the stem and 000, and 001 "
          "where that would be the input name");
  Require(settings.OutFileName != in || in == stem + "001",
          "the output name equals the input name only as in x.001 x.001");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::vector<std::string> arguments = SplitAtNul(data, size);
  const CommandWords words = trovel::WordsFromArguments(arguments);
  CommandWords nonempty;
  for (const std::string& argument : arguments) {
    if (!argument.empty()) nonempty.push_back(argument);
    CheckUpperCase(argument);
  }
  Require(words == nonempty, "the words are the non-empty arguments");

  const std::string first = Word(words, 1);
  const trovel::InfoRequest expected_info =
      first == "--help" || first == "-h" ? trovel::InfoRequest::kHelp
      : first == "--version"             ? trovel::InfoRequest::kVersion
                                         : trovel::InfoRequest::kNone;
  Require(trovel::InfoWanted(words) == expected_info,
          "help or version exactly when word 1 is --help, -h or --version");

  const bool usage = trovel::UsageWanted(words);
  Require(
      usage == (words.empty() || words.front().find('?') != std::string::npos),
      "usage exactly when there is no word or word 1 holds a '?'");
  if (!usage) CheckSettings(words);
  return 0;
}
