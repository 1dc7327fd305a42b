// The \\?\ form that lets trovel.exe reach a name whose full path is
// longer than MAX_PATH (a short name under a deep current directory).
// Wine does not enforce MAX_PATH, so a run under Wine cannot show the
// limit; the form is checked here, on every system, as text.
#include "platform/windows/long_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace trovel::platform {
namespace {

// A full path of exactly `length` characters: `start` and then a run of
// directory names.
std::wstring PathOfLength(const std::wstring& start, std::size_t length) {
  std::wstring path = start;
  while (path.size() < length) path += path.size() % 50 == 0 ? L'\\' : L'd';
  path.resize(length);
  path.back() = L'f';
  return path;
}

TEST(LongPathFormTest, ShortPathsStayAsTyped) {
  for (const std::wstring& path :
       {std::wstring(L"C:\\letter.txt"), std::wstring(L"\\\\server\\s\\a"),
        std::wstring(L"\\\\.\\NUL"), PathOfLength(L"C:\\", kMaxPath - 1)}) {
    EXPECT_EQ(LongPathForm(path), path);
  }
}

TEST(LongPathFormTest, DrivePathsFromMaxPathOnGetThePrefix) {
  for (const std::size_t length : {kMaxPath, kMaxPath + 1, std::size_t{600}}) {
    const std::wstring path = PathOfLength(L"C:\\work\\", length);
    EXPECT_EQ(LongPathForm(path), L"\\\\?\\" + path) << length;
  }
}

TEST(LongPathFormTest, SharePathsGetTheUncPrefixInPlaceOfTheirBackslashes) {
  const std::wstring path = PathOfLength(L"\\\\server\\share\\", 300);
  EXPECT_EQ(LongPathForm(path), L"\\\\?\\UNC\\" + path.substr(2));
}

TEST(LongPathFormTest, PathsAlreadyInANamespaceStayAsTheyAre) {
  for (const wchar_t* start : {L"\\\\?\\C:\\", L"\\\\.\\pipe\\"}) {
    const std::wstring path = PathOfLength(start, 300);
    EXPECT_EQ(LongPathForm(path), path);
  }
}

}  // namespace
}  // namespace trovel::platform
