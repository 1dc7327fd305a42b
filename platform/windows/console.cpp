// Console text on Windows: WriteFile on the standard output handle, which
// serves a console, a file and a pipe alike. The texts are ASCII with CR
// LF breaks, so the console's code page does not matter.
#include "platform/console.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

// <windows.h> maps WriteConsole to WriteConsoleW; the tool's own function
// of that name is meant here.
#undef WriteConsole

namespace trovel::platform {

void WriteConsole(std::string_view text) {
  const HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
  if (console == nullptr || console == INVALID_HANDLE_VALUE) {
    return;  // started without standard output
  }
  const char* next = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const DWORD piece =
        static_cast<DWORD>(std::min<std::size_t>(left, UINT32_MAX));
    DWORD put = 0;
    if (!WriteFile(console, next, piece, &put, nullptr) || put == 0) {
      return;  // console failures are not detected
    }
    next += put;
    left -= put;
  }
}

}  // namespace trovel::platform
