// The command-line rules: the usage decision, the requests for help and
// version, and the input name, output name and direction of a run
// (RunSettings).
#ifndef TROVEL_FRONTEND_COMMAND_LINE_H_
#define TROVEL_FRONTEND_COMMAND_LINE_H_

#include <string>
#include <vector>

namespace trovel {

// The words of the command line, counted from 1 in the rules below and
// held from index 0 here.
using CommandWords = std::vector<std::string>;

struct RunSettings {
  std::string InFileName;
  std::string OutFileName;
  bool Back = false;          // false: Dos2Win; true: Win2Dos
  bool OutFromThird = false;  // output name taken from word 3, not word 2
};

// The words are the arguments as the system delivers them; an empty
// argument is not a word.
CommandWords WordsFromArguments(const std::vector<std::string>& arguments);

// What word 1 asks for when it is exactly "--help" or "-h" (the usage
// text) or "--version" (the banner alone), as a Linux user expects of
// every tool. Checked before UsageWanted; later words are ignored, and any
// other word, such as "--help.TXT" or "--HELP", stays a name.
enum class InfoRequest { kNone, kHelp, kVersion };
InfoRequest InfoWanted(const CommandWords& words);

// True when there is no word, or word 1 holds a '?' anywhere.
bool UsageWanted(const CommandWords& words);

// The run's settings. Only called when UsageWanted was false, so word 1 is
// never empty. Names are never cut, whatever their length.
RunSettings ParseCommandLine(const CommandWords& words);

// 'a' to 'z' become 'A' to 'Z'; every other byte stays as it is.
std::string UpperCaseText(std::string text);

}  // namespace trovel

#endif  // TROVEL_FRONTEND_COMMAND_LINE_H_
