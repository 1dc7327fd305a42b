#include "platform/windows/long_paths.h"

#include <windows.h>

namespace trovel::platform {

void ToSystemPath(std::wstring* name) {
  // The needed size includes the NUL; a second call is told that size.
  const DWORD needed = GetFullPathNameW(name->c_str(), 0, nullptr, nullptr);
  if (needed == 0) {
    return;
  }
  std::wstring full(needed, L'\0');
  const DWORD length =
      GetFullPathNameW(name->c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) {
    return;
  }
  full.resize(length);
  if (full.size() >= kMaxPath) {
    *name = LongPathForm(full);
  }
}

}  // namespace trovel::platform
