// Standard streams closed when the tool starts: the files it opens never
// take their place, so no console text lands in them.
#include <gtest/gtest.h>

#include "tests/e2e/harness.h"
#include "tests/support/reference_mapping.h"

namespace trovel::testing {
namespace {

// With a standard descriptor closed at start, no console text
// may land in the output file that would take its place.
TEST(StandardStreamsTest, ClosedStandardDescriptorsNeverReceiveFileData) {
  struct Closed {
    const char* title;
    void (*apply)(Launch&);
  };
  const Closed variants[] = {
      {"stdin", [](Launch& l) { l.close_standard_input = true; }},
      {"stdout", [](Launch& l) { l.console = ConsoleMode::kClosed; }},
      {"stderr", [](Launch& l) { l.close_standard_error = true; }},
      {"all three",
       [](Launch& l) {
         l.close_standard_input = true;
         l.console = ConsoleMode::kClosed;
         l.close_standard_error = true;
       }},
  };
  for (const Closed& variant : variants) {
    if (ToolIsWindowsProgram() && variant.title == std::string("all three")) {
      continue;  // Wine itself does not start with descriptors 0 and 1 closed
    }
    ScratchDirectory dir;
    const std::string input = PatternBytes(1000);
    WriteFileBytes(dir / "in.txt", input);
    Launch launch{{"in.txt"}, dir.path()};
    variant.apply(launch);
    EXPECT_EQ(RunTrovel(launch).exit_code, 0) << variant.title;
    EXPECT_EQ(ReadFileBytes(dir / "in.000"),
              ReferenceConversion(Direction::kDos2Win, input))
        << variant.title;
  }
}

}  // namespace
}  // namespace trovel::testing
