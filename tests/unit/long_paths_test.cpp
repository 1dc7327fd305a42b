// The \\?\ form that lets trovel.exe reach a name whose full path is
// longer than MAX_PATH (a short name under a deep current directory), and
// which full paths are devices that the console check must not open.
// Wine does not enforce MAX_PATH, so a run under Wine cannot show the
// limit; both are checked here, on every system, as text.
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

TEST(LongPathFormTest, OnlyLongFullPathsReplaceTheNameAsTyped) {
  const std::wstring typed = L"letter.txt";
  EXPECT_EQ(SystemPathFrom(typed, L"C:\\work\\letter.txt"), typed);
  const std::wstring long_path = PathOfLength(L"C:\\work\\", kMaxPath);
  EXPECT_EQ(SystemPathFrom(typed, long_path), L"\\\\?\\" + long_path);
}

// Full paths as GetFullPathNameW gives them: a DOS device name (typed
// alone, with an extension or under a directory) comes back as \\.\COM1;
// a file on a volume as a drive or share path, or in the \\?\ namespace
// as typed.
TEST(DevicePathTest, TellsDevicesFromFilesOnVolumes) {
  struct Case {
    const wchar_t* full_path;
    bool device;
  };
  for (const Case& c : {
           Case{L"\\\\.\\COM1", true},
           Case{L"\\\\.\\NUL", true},
           Case{L"\\\\.\\CON", true},
           Case{L"\\\\.\\pipe\\tool", true},
           Case{L"\\\\.\\C:\\letter.txt", true},
           Case{L"\\\\?\\COM1", true},
           Case{L"\\\\?\\GLOBALROOT\\Device\\Serial0", true},
           Case{L"\\\\?\\", true},
           Case{L"\\\\?\\C:", true},
           Case{L"C:\\letter.txt", false},
           Case{L"C:\\dir\\COM1x.txt", false},
           Case{L"\\\\server\\share\\letter.txt", false},
           Case{L"\\\\?\\C:\\dir\\COM1", false},
           Case{L"\\\\?\\d:\\letter.txt", false},
           Case{L"\\\\?\\UNC\\server\\share\\letter.txt", false},
           Case{L"\\\\?\\unc\\server\\share\\letter.txt", false},
           Case{L"\\\\?\\Volume{0a1b2c3d-0000-0000-0000-000000000000}\\x",
                false},
       }) {
    EXPECT_EQ(IsDevicePath(c.full_path), c.device) << c.full_path;
  }
}

}  // namespace
}  // namespace trovel::platform
