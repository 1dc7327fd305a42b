// The manual page shows every error line the tool can print, word for
// word: each failure of the table, as ReportError writes it, is looked for
// in the rendered page (spaces run together, as check_man_page.cmake
// writes it).
//
//   trovel_man_error_lines <rendered page>
// Exits 77 (the test's skip code) when there is no rendered page, as when
// groff is missing.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "frontend/failures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    (void)std::fprintf(stderr,
                       "usage: trovel_man_error_lines <rendered page>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::printf("SKIPPED: no rendered page (%s)\n", argv[1]);
    return 77;
  }
  const std::string page(std::istreambuf_iterator<char>(in), {});
  int missing = 0;
  for (const trovel::Failure& failure : trovel::kAllFailures) {
    const std::string line = "** ERROR " + std::to_string(failure.code) + ": " +
                             std::string(failure.message);
    if (page.find(line) == std::string::npos) {
      std::printf("the page does not show: %s\n", line.c_str());
      ++missing;
    }
  }
  return missing == 0 ? 0 : 1;
}
