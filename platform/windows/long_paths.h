// Names whose full path is longer than MAX_PATH. The Windows API refuses
// such a path unless it is written in the \\?\ form, which a user cannot
// type here (a '?' in the first word asks for the usage text); so the tool
// makes the full path itself and writes it in that form. Shorter paths
// are passed on exactly as typed.
#ifndef TROVEL_PLATFORM_WINDOWS_LONG_PATHS_H_
#define TROVEL_PLATFORM_WINDOWS_LONG_PATHS_H_

#include <cstddef>
#include <string>
#include <string_view>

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

// A name as the system must be given it, from the name as typed and its
// full path: that full path in the \\?\ form when it has kMaxPath
// characters or more, otherwise the name exactly as typed.
inline std::wstring SystemPathFrom(const std::wstring& typed,
                                   const std::wstring& full_path) {
  return full_path.size() >= kMaxPath ? LongPathForm(full_path) : typed;
}

// Whether a full path reaches a device rather than a file on a volume.
// Every name in the \\.\ namespace does: the full path of a DOS device
// name (CON, NUL, COM1, LPT1, with or without an extension or a directory
// before it, as the system decides) is there, as is every pipe and device
// typed there. In the \\?\ namespace only a drive path, a share path
// (UNC\) or a volume path (Volume{...}) reaches a file. A device holds no
// content of its own, so it is never the same file as another.
inline bool IsDevicePath(const std::wstring& full_path) {
  // ASCII letters in either case, as the system's namespace names are.
  const auto starts = [&full_path](std::size_t at, std::wstring_view prefix) {
    if (full_path.size() < at + prefix.size()) {
      return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      wchar_t unit = full_path[at + i];
      if (unit >= L'a' && unit <= L'z') {
        unit = static_cast<wchar_t>(unit - L'a' + L'A');
      }
      if (unit != prefix[i]) {
        return false;
      }
    }
    return true;
  };
  if (starts(0, L"\\\\.\\")) {
    return true;
  }
  if (!starts(0, L"\\\\?\\")) {
    return false;
  }
  const wchar_t drive = full_path.size() > 4 ? full_path[4] : L'\0';
  const bool drive_path =
      ((drive >= L'A' && drive <= L'Z') || (drive >= L'a' && drive <= L'z')) &&
      starts(5, L":\\");
  return !drive_path && !starts(4, L"UNC\\") && !starts(4, L"VOLUME{");
}

// The full path of `name`, from GetFullPathNameW, which resolves it
// against the current directory; false when none can be made.
bool FullPathOf(const std::wstring& name, std::wstring* full_path);

// `*name` as the system must be given it (SystemPathFrom); unchanged when
// no full path can be made, for the system to judge.
void ToSystemPath(std::wstring* name);

}  // namespace trovel::platform

#endif  // TROVEL_PLATFORM_WINDOWS_LONG_PATHS_H_
