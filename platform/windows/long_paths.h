// Names whose full path is longer than MAX_PATH. The Windows API refuses
// such a path unless it is written in the \\?\ form, which a user cannot
// type here (a '?' in the first word asks for the usage text); so the tool
// makes the full path itself and writes it in that form. Shorter paths
// are passed on exactly as typed.
#ifndef TROVEL_PLATFORM_WINDOWS_LONG_PATHS_H_
#define TROVEL_PLATFORM_WINDOWS_LONG_PATHS_H_

#include <cstddef>
#include <string>

namespace trovel::platform {

// MAX_PATH of the Windows API: a path of this many characters or more
// (with its terminating NUL it would not fit) needs the \\?\ form.
inline constexpr std::size_t kMaxPath = 260;

// The \\?\ form of a full path of kMaxPath characters or more: "\\?\"
// before a drive path (C:\...), "\\?\UNC\" in place of the two leading
// backslashes of a share path (\\server\share\...). A shorter path, or one
// already in the \\?\ or \\.\ namespace, comes back as it is.
inline std::wstring LongPathForm(const std::wstring& full_path) {
  const std::wstring verbatim = L"\\\\?\\";
  const std::wstring device = L"\\\\.\\";
  if (full_path.size() < kMaxPath ||
      full_path.compare(0, verbatim.size(), verbatim) == 0 ||
      full_path.compare(0, device.size(), device) == 0) {
    return full_path;
  }
  if (full_path.compare(0, 2, L"\\\\") == 0) {
    return verbatim + L"UNC\\" + full_path.substr(2);
  }
  return verbatim + full_path;
}

// `*name` as the system must be given it: that full path (from
// GetFullPathNameW, which resolves it against the current directory) in
// the \\?\ form when it has kMaxPath characters or more; otherwise, or
// when no full path can be made, unchanged, for the system to judge.
void ToSystemPath(std::wstring* name);

}  // namespace trovel::platform

#endif  // TROVEL_PLATFORM_WINDOWS_LONG_PATHS_H_
