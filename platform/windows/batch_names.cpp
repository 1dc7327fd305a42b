// Patterns expanded as cmd leaves them to the program: FindFirstFileExW
// lists the folder, and each long name is matched here (name_patterns.h).
#include "platform/batch_names.h"

#include <windows.h>

#include <algorithm>
#include <string_view>

#include "platform/windows/name_patterns.h"
#include "platform/windows/wide_text.h"

namespace trovel::platform {
namespace {

// The text in the system's upper case, so that patterns match in any
// letter case, Cyrillic letters included.
std::wstring UpperCase(const std::wstring& text) {
  if (text.empty()) return text;
  std::wstring upper(text.size(), L'\0');
  const int length =
      LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.c_str(),
                    static_cast<int>(text.size()), upper.data(),
                    static_cast<int>(upper.size()), nullptr, nullptr, 0);
  return length > 0 ? upper : text;
}

std::vector<std::string> Matches(const std::string& folder,
                                 const std::wstring& pattern) {
  std::wstring wide_folder;
  std::vector<std::string> names;
  if (!WideFromUtf8(folder, &wide_folder)) return names;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileExW(
      (wide_folder + L"*").c_str(), FindExInfoBasic, &found,
      FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return names;
  const std::wstring upper_pattern = UpperCase(pattern);
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        MatchesPattern(UpperCase(found.cFileName), upper_pattern)) {
      names.push_back(folder + Utf8FromWide(found.cFileName));
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::vector<std::string> NamesOfWord(const char* word) {
  const std::string_view text = word;
  if (!IsNamePattern(text)) return {std::string(text)};
  const std::size_t last = text.find_last_of("\\/:");
  const std::size_t folder_length =
      last == std::string_view::npos ? 0 : last + 1;
  std::wstring pattern;
  std::vector<std::string> names;
  if (WideFromUtf8(std::string(text.substr(folder_length)), &pattern)) {
    names = Matches(std::string(text.substr(0, folder_length)), pattern);
  }
  if (names.empty()) names.emplace_back(text);
  return names;
}

}  // namespace trovel::platform
