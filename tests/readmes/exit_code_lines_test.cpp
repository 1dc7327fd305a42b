// A README lists every exit code once, in order, and the line of each
// shows the tool's own text, word for word: the closing line of a
// successful run for 0 (as the tests' copy of the screens holds it, which
// every end-to-end test compares with the tool), the error line of each
// failure of the table for 1 to 5, as ReportError writes it. The exit-code
// lines are those of the section headed "Exit codes" that start with the
// code, after a table's "|" in a Markdown table.
//
//   trovel_readme_exit_codes <README>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/failures.h"
#include "tests/support/screens.h"

namespace {

struct ExitCodeLine {
  int code;
  std::string line;
};

// The code that `line` starts with, as an exit-code line does, or -1.
int CodeAtStart(const std::string& line) {
  std::size_t at = line.find_first_not_of(' ');
  if (at != std::string::npos && line[at] == '|') {
    at = line.find_first_not_of(' ', at + 1);
  }
  if (at == std::string::npos ||
      !std::isdigit(static_cast<unsigned char>(line[at]))) {
    return -1;
  }
  const std::size_t digits_end = line.find_first_not_of("0123456789", at);
  if (digits_end == std::string::npos ||
      (line[digits_end] != ' ' && line[digits_end] != '|')) {
    return -1;  // a numbered step ("1. Unzip") or a number alone
  }
  return std::stoi(line.substr(at, digits_end - at));
}

// Whether `line` heads the section: "### Exit codes", or "Exit codes"
// over a line of '-'.
bool HeadsTheSection(const std::string& line) {
  const std::size_t text = line.find_first_not_of("# ");
  return text != std::string::npos &&
         line.compare(text, std::string::npos, "Exit codes") == 0;
}

// Whether `line` is a heading ("## Usage") or the line of '-' or '='
// under one.
bool IsHeading(const std::string& line) {
  return !line.empty() &&
         (line[0] == '#' || line.find_first_not_of('-') == std::string::npos ||
          line.find_first_not_of('=') == std::string::npos);
}

// The exit-code lines of the section headed "Exit codes", up to the next
// heading.
std::vector<ExitCodeLine> ExitCodeLines(std::ifstream& in) {
  std::vector<ExitCodeLine> lines;
  bool in_section = false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (HeadsTheSection(line)) {
      in_section = true;
    } else if (in_section && IsHeading(line) && !lines.empty()) {
      break;
    } else if (const int code = CodeAtStart(line); in_section && code >= 0) {
      lines.push_back({code, line});
    }
  }
  return lines;
}

// The closing line of a successful run: the last line of its screen.
std::string ClosingLine() {
  std::string screen = trovel::testing::kSuccessScreenTail;
  screen.erase(screen.size() - 2);  // its CR LF
  return screen.substr(screen.rfind('\n') + 1);
}

// The text that the line of each code must show; empty for 255, whose
// line names the usage text, which no README shows whole.
std::vector<ExitCodeLine> Expected() {
  std::vector<ExitCodeLine> expected = {{0, ClosingLine()}};
  for (const trovel::Failure& failure : trovel::kAllFailures) {
    expected.push_back({failure.code, "** ERROR " +
                                          std::to_string(failure.code) + ": " +
                                          std::string(failure.message)});
  }
  expected.push_back({255, ""});
  return expected;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    (void)std::fprintf(stderr, "usage: trovel_readme_exit_codes <README>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::printf("cannot read %s\n", argv[1]);
    return 1;
  }
  const std::vector<ExitCodeLine> found = ExitCodeLines(in);
  const std::vector<ExitCodeLine> expected = Expected();
  int wrong = 0;
  for (std::size_t i = 0; i < found.size() || i < expected.size(); ++i) {
    if (i >= found.size()) {
      std::printf("no line for exit code %d\n", expected[i].code);
    } else if (i >= expected.size() || found[i].code != expected[i].code) {
      std::printf("exit code %d where %s: %s\n", found[i].code,
                  i < expected.size()
                      ? ("code " + std::to_string(expected[i].code)).c_str()
                      : "no more codes",
                  found[i].line.c_str());
    } else if (found[i].line.find(expected[i].line) == std::string::npos) {
      std::printf("the line of exit code %d does not show \"%s\": %s\n",
                  found[i].code, expected[i].line.c_str(),
                  found[i].line.c_str());
    } else {
      continue;
    }
    ++wrong;
  }
  if (wrong == 0) {
    std::printf("%s: every exit code, with its line\n", argv[1]);
  }
  return wrong == 0 ? 0 : 1;
}
