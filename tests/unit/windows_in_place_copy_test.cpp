// The security of an in-place conversion's copy on Windows, read back as
// SDDL text: while it is made, a protected DACL for its creator alone,
// where the system keeps the security a file is given; where it does not
// (Wine derives it from the POSIX mode), the security any new file of the
// folder gets. Either way the converted file ends with its own DACL.
#include <gtest/gtest.h>
#include <windows.h>
// After <windows.h>, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/replace.h"
#include "platform/windows/handles.h"
#include "platform/windows/wide_text.h"
#include "sample_letter.h"  // written by CMake from examples/
#include "transcode/convert_file.h"
#include "transcode/in_place/in_place.h"

namespace trovel::platform {
namespace {

using windows::Handle;

// The SID of the process's user, as SDDL writes it.
std::string TokenUserText() {
  HANDLE token = nullptr;
  EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> user(size);
  EXPECT_TRUE(GetTokenInformation(token, TokenUser, user.data(), size, &size));
  CloseHandle(token);
  char* text = nullptr;
  EXPECT_TRUE(ConvertSidToStringSidA(
      reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text));
  const std::string sid = text == nullptr ? "" : text;
  LocalFree(text);
  return sid;
}

// The DACL of an open handle (with READ_CONTROL) as SDDL text: "D:",
// "P" when protected, then its entries.
std::string DaclText(HANDLE handle) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                      nullptr, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS) {
    return "(no DACL read)";
  }
  char* text = nullptr;
  ConvertSecurityDescriptorToStringSecurityDescriptorA(
      descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr);
  const std::string dacl = text == nullptr ? "(no SDDL)" : text;
  LocalFree(text);
  LocalFree(descriptor);
  return dacl;
}

// A folder of its own in the temporary directory, removed at the end.
class InPlaceCopySecurityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temporary[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temporary);
    folder_ =
        std::filesystem::path(std::wstring(temporary, length)) /
        (L"trovel_copy_security_" + std::to_wstring(GetCurrentProcessId()));
    ASSERT_TRUE(std::filesystem::create_directory(folder_));
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::wstring Wide(const std::wstring& name) const {
    return (folder_ / name).wstring();
  }
  std::string Name(const std::wstring& name) const {
    return Utf8FromWide(Wide(name));
  }

  // Creates a file of the folder, with the security of the SDDL text, or
  // with a new file's when it is empty; returns its DACL as read back.
  std::string Create(const std::wstring& name, const std::string& sddl,
                     const std::string& bytes = "") const {
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
    if (!sddl.empty()) {
      EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(
          sddl.c_str(), SDDL_REVISION_1, &attributes.lpSecurityDescriptor,
          nullptr));
    }
    const HANDLE file =
        CreateFileW(Wide(name).c_str(), GENERIC_WRITE | READ_CONTROL, 0,
                    sddl.empty() ? nullptr : &attributes, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    LocalFree(attributes.lpSecurityDescriptor);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()),
                          &written, nullptr));
    const std::string dacl = DaclText(file);
    CloseHandle(file);
    return dacl;
  }

  std::string DaclOf(const std::wstring& name) const {
    const HANDLE file =
        CreateFileW(Wide(name).c_str(), READ_CONTROL, FILE_SHARE_READ, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const std::string dacl = DaclText(file);
    CloseHandle(file);
    return dacl;
  }

  // A protected DACL that no system would make of its own: whether it
  // reads back as given.
  bool KeepsSecurityAsGiven(std::string* read_back) const {
    const std::string given = "D:P(A;;FA;;;" + user_ + ")(A;;FR;;;WD)";
    *read_back = Create(L"probe.txt", given);
    return *read_back == given;
  }

  // The copy that the platform makes beside a.txt, and its DACL.
  std::string DaclOfACopy() const {
    FileToReplace file;
    EXPECT_EQ(OpenFileToReplace(Name(L"a.txt").c_str(), &file),
              OpenedToReplace::kOpened);
    CopyBeside copy;
    EXPECT_TRUE(CreateCopyBeside(file, &copy));
    const std::string dacl =
        copy.file == kNoFile ? "(no copy)" : DaclText(Handle(copy.file));
    RemoveCopy(file, &copy);
    CloseFileToReplace(&file);
    return dacl;
  }

  std::filesystem::path folder_;
  const std::string user_ = TokenUserText();
};

TEST_F(InPlaceCopySecurityTest, IsForItsCreatorAloneWhereTheSystemKeepsIt) {
  std::string read_back;
  if (!KeepsSecurityAsGiven(&read_back)) {
    GTEST_SKIP() << "this system does not keep a file's security as given "
                    "(read back: "
                 << read_back << "); Wine derives it from the POSIX mode";
  }
  Create(L"a.txt", "", kSampleLetter866);
  EXPECT_EQ(DaclOfACopy(), "D:P(A;;FA;;;" + user_ + ")");
}

TEST_F(InPlaceCopySecurityTest, IsANewFilesWhereTheSystemDerivesIt) {
  std::string read_back;
  if (KeepsSecurityAsGiven(&read_back)) {
    GTEST_SKIP() << "this system keeps a file's security as given";
  }
  Create(L"a.txt", "", kSampleLetter866);
  EXPECT_EQ(DaclOfACopy(), Create(L"new.txt", ""));
}

// A file with the DACL its folder passes on, and, where the system keeps
// security, one with a protected DACL of its own that no new file gets:
// each is converted and ends with the DACL it had.
TEST_F(InPlaceCopySecurityTest, TheConvertedFileEndsWithItsOwnDacl) {
  std::string read_back;
  std::vector<std::pair<std::wstring, std::string>> files = {{L"a.txt", ""}};
  if (KeepsSecurityAsGiven(&read_back)) {
    files.emplace_back(L"b.txt", "D:P(A;;FA;;;" + user_ + ")(A;;FR;;;BU)");
  }
  std::vector<std::uint8_t> block(BlockSize);
  InPlaceRun run({}, block.data());
  for (const auto& [name, sddl] : files) {
    SCOPED_TRACE(sddl.empty() ? "its folder's DACL" : sddl);
    const std::string own = Create(name, sddl, kSampleLetter866);
    const InPlaceResult result = run.Convert(Name(name).c_str());
    ASSERT_EQ(result.failure, nullptr) << result.words;
    ASSERT_EQ(result.words, "converted from 866 to 1251");
    EXPECT_EQ(DaclOf(name), own);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_),
                          std::filesystem::directory_iterator()),
            static_cast<std::ptrdiff_t>(files.size() + 1))
      << "a copy was left beside the files";
}

}  // namespace
}  // namespace trovel::platform
