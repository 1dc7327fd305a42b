// The console's identity on Windows, from handles this test opens and puts
// on standard output and standard error itself: a run whose console is
// redirected to one of its files is refused only if this identity holds.
// (Wine gives a redirected standard output of a started process no file
// identity, so the end-to-end refusals cannot run there; a handle opened
// by the process itself has one.)
#include <gtest/gtest.h>
#include <windows.h>
// <windows.h> maps WriteConsole to WriteConsoleW; the tool's own function
// of that name is meant here.
#undef WriteConsole

#include <iostream>
#include <string>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/windows/long_paths.h"
#include "platform/windows/wide_text.h"
#include "transcode/console_guard.h"

namespace trovel::platform {
namespace {

// A scratch file in the temporary directory, removed at the end.
class ScratchFile {
 public:
  explicit ScratchFile(const wchar_t* stem) {
    wchar_t directory[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, directory);
    path_ = std::wstring(directory, length) + stem +
            std::to_wstring(GetCurrentProcessId()) + L".tmp";
    handle_ = CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  ~ScratchFile() {
    if (handle_ != INVALID_HANDLE_VALUE) {
      CloseHandle(handle_);
    }
    DeleteFileW(path_.c_str());
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  HANDLE handle() const { return handle_; }
  std::string name() const { return Utf8FromWide(path_); }
  FileIdentity identity() const {
    FileIdentity identity;
    EXPECT_TRUE(
        IdentityOfFile(reinterpret_cast<FileHandle>(handle_), &identity));
    return identity;
  }
  LONGLONG size() const {
    LARGE_INTEGER size{};
    EXPECT_TRUE(GetFileSizeEx(handle_, &size));
    return size.QuadPart;
  }
  void Close() {
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  std::wstring path_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Puts the given handles on standard output and error and notes them as
// the process start does; the test's own streams come back at the end.
class StandardStreamsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetStdHandle(STD_OUTPUT_HANDLE, output_);
    SetStdHandle(STD_ERROR_HANDLE, error_);
    NoteStandardStreams();
  }
  static void StartWith(HANDLE output, HANDLE error) {
    SetStdHandle(STD_OUTPUT_HANDLE, output);
    SetStdHandle(STD_ERROR_HANDLE, error);
    NoteStandardStreams();
  }

 private:
  HANDLE output_ = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE error_ = GetStdHandle(STD_ERROR_HANDLE);
};

TEST_F(StandardStreamsTest, AFileOnTheConsoleIsThatFileAndNoOther) {
  ScratchFile console(L"trovel_console_");
  ScratchFile error(L"trovel_error_");
  ScratchFile other(L"trovel_other_");
  ASSERT_NE(console.handle(), INVALID_HANDLE_VALUE);
  ASSERT_NE(error.handle(), INVALID_HANDLE_VALUE);
  ASSERT_NE(other.handle(), INVALID_HANDLE_VALUE);
  if (console.identity().content != FileContent::kItsOwn) {
    GTEST_SKIP() << "SKIPPED: this system gives an open disk file no "
                    "volume serial and file index";
  }
  StartWith(console.handle(), error.handle());

  EXPECT_EQ(StandardOutputAtStart().content, FileContent::kItsOwn);
  EXPECT_TRUE(MayBeOneFile(StandardOutputAtStart(), console.identity()));
  EXPECT_FALSE(MayBeOneFile(StandardOutputAtStart(), other.identity()));
  EXPECT_FALSE(MayBeOneFile(StandardOutputAtStart(), error.identity()));
  EXPECT_TRUE(MayBeOneFile(StandardErrorAtStart(), error.identity()));
  EXPECT_FALSE(MayBeOneFile(StandardErrorAtStart(), console.identity()));
  EXPECT_FALSE(MayBeOneFile(StandardErrorAtStart(), other.identity()));

  // The check before the banner asks by name, not by handle.
  FileIdentity by_name;
  ASSERT_TRUE(IdentityOfName(console.name().c_str(), &by_name));
  EXPECT_TRUE(MayBeOneFile(StandardOutputAtStart(), by_name));
  ASSERT_TRUE(IdentityOfName(other.name().c_str(), &by_name));
  EXPECT_FALSE(MayBeOneFile(StandardOutputAtStart(), by_name));
}

TEST_F(StandardStreamsTest, DevicesAndPipesOnTheConsoleAreNoFileOfTheRun) {
  ScratchFile file(L"trovel_file_");
  ASSERT_NE(file.handle(), INVALID_HANDLE_VALUE);
  HANDLE reader = nullptr;
  HANDLE writer = nullptr;
  ASSERT_TRUE(CreatePipe(&reader, &writer, nullptr, 0));
  const HANDLE null_device =
      CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(null_device, INVALID_HANDLE_VALUE);

  StartWith(writer, null_device);
  EXPECT_EQ(StandardOutputAtStart().content, FileContent::kNoneOfItsOwn);
  EXPECT_FALSE(MayBeOneFile(StandardOutputAtStart(), file.identity()));
  EXPECT_FALSE(MayBeOneFile(StandardErrorAtStart(), file.identity()));

  CloseHandle(null_device);
  CloseHandle(writer);
  CloseHandle(reader);
}

// A handle that was not open when the process started is a number that a
// file opened later may receive (handle numbers are reused): console text
// must never reach that file, on either stream.
TEST_F(StandardStreamsTest, AStreamNotOpenAtTheStartIsNeverWritten) {
  ScratchFile gone(L"trovel_gone_");
  ASSERT_NE(gone.handle(), INVALID_HANDLE_VALUE);
  const HANDLE stale = gone.handle();
  gone.Close();
  StartWith(stale, stale);

  ScratchFile later(L"trovel_later_");
  ASSERT_NE(later.handle(), INVALID_HANDLE_VALUE);
  WriteConsole("console text");
  WriteErrorStream("** ERROR 3: can't write output file.\r\n");
  EXPECT_EQ(later.size(), 0);
  EXPECT_EQ(StandardOutputAtStart().content, FileContent::kNoneOfItsOwn);
  if (later.handle() != stale) {
    std::cout << "note: the handle number was not reused here, so the "
                 "writes had no file to reach\n";
  }
}

// The console check never opens a device: the system maps a DOS device
// name to the \\.\ namespace, and such a name is no file of the run.
TEST(DeviceNamesTest, MapToTheDeviceNamespaceAndAreNeverOpened) {
  for (const wchar_t* name : {L"NUL", L"CON", L"COM1", L"LPT1", L"nul"}) {
    std::wstring full_path;
    ASSERT_TRUE(FullPathOf(name, &full_path)) << name;
    EXPECT_TRUE(IsDevicePath(full_path)) << name << " -> " << full_path;
  }
  // NUL can be opened, so only the filter keeps it from being opened here.
  FileIdentity identity;
  EXPECT_FALSE(IdentityOfName("NUL", &identity));
  EXPECT_FALSE(IdentityOfName("\\\\.\\NUL", &identity));
  EXPECT_FALSE(IdentityOfName("//./NUL", &identity));
}

}  // namespace
}  // namespace trovel::platform
