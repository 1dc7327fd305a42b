// The reference converter of the recipe test: standard input to standard
// output through the test's own mapping (support/reference_mapping.h), so
// that what a recipe wrote is checked against a table that is not the
// tool's. A general charset tool converts the letters alike but not the
// other rows, which the tool moves as whole blocks.
//
//   trovel_reference_convert [/BACK] < input > expected
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

#include "tests/support/reference_mapping.h"

int main(int argc, char** argv) {
  using trovel::testing::Direction;
  const bool back = argc == 2 && std::strcmp(argv[1], "/BACK") == 0;
  if (argc > 2 || (argc == 2 && !back)) {
    (void)std::fprintf(stderr, "usage: trovel_reference_convert [/BACK]\n");
    return 2;
  }
  const std::string input(std::istreambuf_iterator<char>(std::cin), {});
  const std::string output = trovel::testing::ReferenceConversion(
      back ? Direction::kWin2Dos : Direction::kDos2Win, input);
  std::cout.write(output.data(), static_cast<std::streamsize>(output.size()));
  return std::cout.good() ? 0 : 1;
}
