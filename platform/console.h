// Text on standard output, written at once with no buffer in between, so
// nothing is pending whenever and however the process ends.
#ifndef TROVEL_PLATFORM_CONSOLE_H_
#define TROVEL_PLATFORM_CONSOLE_H_

#include <string_view>

namespace trovel::platform {

// Write the text to standard output. Failures of the console (closed, a
// pipe whose reader has gone) are not detected.
void WriteConsole(std::string_view text);

}  // namespace trovel::platform

#endif  // TROVEL_PLATFORM_CONSOLE_H_
