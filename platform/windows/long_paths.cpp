#include "platform/windows/long_paths.h"

#include <windows.h>

namespace trovel::platform {

bool FullPathOf(const std::wstring& name, std::wstring* full_path) {
  // The needed size includes the NUL; a second call is told that size.
  const DWORD needed = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (needed == 0) {
    return false;
  }
  full_path->assign(needed, L'\0');
  const DWORD length =
      GetFullPathNameW(name.c_str(), needed, full_path->data(), nullptr);
  if (length == 0 || length >= needed) {
    return false;
  }
  full_path->resize(length);
  return true;
}

void ToSystemPath(std::wstring* name) {
  std::wstring full_path;
  if (FullPathOf(*name, &full_path)) {
    *name = SystemPathFrom(*name, full_path);
  }
}

}  // namespace trovel::platform
