/*
 * Checks the shape of the tool's banner and cuts it off, so that callers compare only the text
 * after it; a wrong banner is reported without ending the test.
 */
#include "tests/support/screens.h"

#include <gtest/gtest.h>

#include <sstream>

#ifndef TROVEL_BUILD_DATE
#error "TROVEL_BUILD_DATE must be the date the tool was built with"
#endif

namespace trovel::testing {

const char kBannerFirstLine[] = "TROVELLINE  version 1.02\r\n";

std::string AfterBanner(const std::string& console) {
  std::istringstream lines(console);
  std::string banner[3];
  std::size_t length = 0;
  for (std::string& line : banner) {
    std::getline(lines, line);  // keeps the CR
    line += '\n';
    length += line.size();
  }
  EXPECT_EQ(banner[0], kBannerFirstLine);
  EXPECT_NE(banner[1].find(TROVEL_BUILD_DATE), std::string::npos)
      << "second banner line lacks the build date: " << banner[1];
  EXPECT_GT(banner[2].size(), 2u);
  for (const std::string& line : banner) {
    EXPECT_EQ(line.substr(line.size() >= 2 ? line.size() - 2 : 0), "\r\n");
  }
  // `length` counts an LF even for a line the console never finished, so it can pass the console's
  // end, where substr would throw.
  return length <= console.size() ? console.substr(length) : std::string();
}

}  // namespace trovel::testing
