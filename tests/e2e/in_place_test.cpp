// `trovel --in-place`: each row makes files in its scratch directory, runs
// the tool on some of them, and checks its exit code, one line per name,
// and the invariant of every named file (tests/support/in_place_files.h):
// exactly as it was, or exactly converted with all it had kept, and
// nothing left beside it. Tables: what the verdict and the kind of a file
// make of it (InPlaceRuns), system calls failed by strace
// (InPlaceInjectedCalls), Ctrl-C mid-file and between files
// (InPlaceKeyboardBreaks); then the other cases that act while the tool
// runs: another program changing the file, SIGKILL at random moments, a
// second run on the same file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "tests/e2e/fault_table.h"
#include "tests/support/fifo.h"
#include "tests/support/in_place_files.h"

namespace trovel::testing {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534;   // nobody
constexpr gid_t kOtherGroup = 65534;  // nogroup

// Text in code page 866 as people write it: the sample letter, over and
// over, to `size` bytes.
std::string Text866(std::size_t size = 4000) {
  static const std::string letter =
      ReadFileBytes(std::string(TROVEL_SOURCE_DIR) + "/examples/LETTER.TXT");
  std::string text;
  while (text.size() < size) text += letter;
  text.resize(size);
  return text;
}

// The same text as this tool writes it in 1251.
std::string Text1251(std::size_t size = 4000) {
  return ReferenceConversion(Direction::kDos2Win, Text866(size));
}

std::string Utf8Text() {
  std::string text;
  while (text.size() < 4000) {
    text +=
        "\xD0\x94\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB3\xD0\xBE\xD0\xB9 "
        "\xD0\xB4\xD1\x80\xD1\x83\xD0\xB3! \xD0\x9F\xD0\xB8\xD1\x88\xD1\x83 "
        "\xD1\x82\xD0\xB5\xD0\xB1\xD0\xB5 \xD0\xB8\xD0\xB7 "
        "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD1\x8B.\r\n";
  }
  return text;
}

// The files of a row, beside in.txt (the fixture's bytes, which are
// never text, and which no row names).
struct Arrange {
  const ScratchDirectory& dir;
  Launch& launch;
};

void Write(Arrange& s, const std::string& name, const std::string& bytes) {
  WriteFileBytes(s.dir / name, bytes);
}

// How each named file ends, and in which direction a converted one went.
struct NamedEnd {
  std::string name;
  Ends ends;
  Direction direction = Direction::kDos2Win;
};

struct InPlaceRow {
  std::string title;
  Words words;  // after --in-place
  void (*setup)(Arrange& s);
  int code;
  std::vector<NamedEnd> files;
  Platform platform = kEverywhere;
};

constexpr Ends kAsItWas = Ends::kAsItWas;
constexpr Ends kConverted = Ends::kConverted;
constexpr Direction kBack = Direction::kWin2Dos;
constexpr Platform kPosixUsers = LinuxOnly("POSIX users");
constexpr Platform kPosixFiles =
    LinuxOnly("FIFOs, sockets and links as POSIX makes them");

void Letter866(Arrange& s) { Write(s, "a.txt", Text866()); }
void Letter1251(Arrange& s) { Write(s, "a.txt", Text1251()); }
void Ascii(Arrange& s) { Write(s, "a.txt", "Only ASCII here.\r\n"); }
void Empty(Arrange& s) { Write(s, "a.txt", ""); }
void Utf8(Arrange& s) { Write(s, "a.txt", Utf8Text()); }
void Noise(Arrange& s) { Write(s, "a.txt", PatternBytes(4000)); }
void Mixed(Arrange& s) {
  Write(s, "a.txt", Text866());
  Write(s, "b.txt", Text1251());
  Write(s, "c.txt", Utf8Text());
}
void Directory(Arrange& s) {
  ASSERT_EQ(mkdir((s.dir / "d").c_str(), 0755), 0);
  Write(s, "d/x.txt", Text866());
}
void AFifo(Arrange& s) { ASSERT_EQ(mkfifo((s.dir / "f").c_str(), 0644), 0); }
void Socket(Arrange& s) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = s.dir / "sock";
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(fd);
}
void LinkToText(Arrange& s) {
  Write(s, "a.txt", Text866());
  ASSERT_EQ(symlink("a.txt", (s.dir / "link").c_str()), 0);
}
void LinkToDirectory(Arrange& s) {
  Directory(s);
  ASSERT_EQ(symlink("d", (s.dir / "link").c_str()), 0);
}
void HardLinked(Arrange& s) {
  Write(s, "a.txt", Text866());
  ASSERT_EQ(link((s.dir / "a.txt").c_str(), (s.dir / "b.txt").c_str()), 0);
}
void PrivateAndOld(Arrange& s) {
  Write(s, "a.txt", Text866());
  ASSERT_EQ(chmod((s.dir / "a.txt").c_str(), 0640), 0);
  const timespec times[2] = {{1000000000, 123}, {1100000000, 456789}};
  ASSERT_EQ(utimensat(AT_FDCWD, (s.dir / "a.txt").c_str(), times, 0), 0);
}
void InASubdirectory(Arrange& s) {
  ASSERT_EQ(mkdir((s.dir / "sub").c_str(), 0755), 0);
  Write(s, "sub/a.txt", Text866());
}
void DashedName(Arrange& s) { Write(s, "--force", Text866()); }
// Another user's private file, for root to convert.
void OtherUsersPrivateFile(Arrange& s) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to act as another user";
  PrivateAndOld(s);
  ASSERT_EQ(chmod((s.dir / "a.txt").c_str(), 0600), 0);
  ASSERT_EQ(chown((s.dir / "a.txt").c_str(), kOtherUser, kOtherGroup), 0);
}
// Root's file that nobody may write, in a directory nobody may write:
// nobody can read it, and would give it away if it were converted.
void RootsFileForNobody(Arrange& s) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to act as another user";
  Write(s, "a.txt", Text866());
  ASSERT_EQ(chmod((s.dir / "a.txt").c_str(), 0666), 0);
  s.launch.unprivileged = true;
}
// Nobody's own file, in the scratch directory, which nobody may write:
// nobody converts it, and it keeps its owner.
void NobodysOwnFile(Arrange& s) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to act as another user";
  PrivateAndOld(s);
  ASSERT_EQ(chown((s.dir / "a.txt").c_str(), kOtherUser, kOtherGroup), 0);
  s.launch.unprivileged = true;
}
void NobodysFileInALockedDirectory(Arrange& s) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to act as another user";
  ASSERT_EQ(mkdir((s.dir / "locked").c_str(), 0755), 0);
  Write(s, "locked/a.txt", Text866());
  ASSERT_EQ(chown((s.dir / "locked/a.txt").c_str(), kOtherUser, kOtherGroup),
            0);
  s.launch.unprivileged = true;
}
// Root's private file, for nobody, who may not read it.
void RootsPrivateFileForNobody(Arrange& s) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to act as another user";
  Write(s, "a.txt", Text866());
  ASSERT_EQ(chmod((s.dir / "a.txt").c_str(), 0600), 0);
  s.launch.unprivileged = true;
}
// Standard output appended to the file itself, as `>> a.txt` does: the
// refusal goes to standard error, and the file stays as it was.
void StandardOutputOnIt(Arrange& s) {
  Write(s, "a.txt", Text866());
  s.launch.console_file = Redirection{s.dir / "a.txt", true};
}
// A file with a user attribute and an access ACL (nobody may read it):
// both come through, byte for byte.
void WithAttributes(Arrange& s) {
  Write(s, "a.txt", Text866());
  const std::string path = s.dir / "a.txt";
  if (setxattr(path.c_str(), "user.origin", "dos", 3, 0) != 0) {
    GTEST_SKIP() << "no user attributes here";
  }
  // version 2; user::rw-, user:nobody:r--, group::r--, mask::r--, other::---
  const unsigned char acl[] = {
      2,    0,    0,    0,    1,    0,    6,    0,    0xFF, 0xFF, 0xFF,
      0xFF, 2,    0,    4,    0,    0xFE, 0xFF, 0,    0,    4,    0,
      4,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0,    4,    0,    0xFF,
      0xFF, 0xFF, 0xFF, 0x20, 0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF};
  if (setxattr(path.c_str(), "system.posix_acl_access", acl, sizeof acl, 0) !=
      0) {
    GTEST_SKIP() << "no ACLs here";
  }
}

// A file without an ACL in a directory whose default ACL a new file would
// inherit: the converted file has none either.
void InADirectoryWithADefaultAcl(Arrange& s) {
  ASSERT_EQ(mkdir((s.dir / "acl").c_str(), 0755), 0);
  Write(s, "acl/a.txt", Text866());
  // version 2; user::rwx, group::r-x, other::r-x, user:nobody:rwx, mask::rwx
  const unsigned char acl[] = {
      2,    0,    0,    0,    1,    0,    7,    0,    0xFF, 0xFF, 0xFF,
      0xFF, 2,    0,    7,    0,    0xFE, 0xFF, 0,    0,    4,    0,
      5,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0,    7,    0,    0xFF,
      0xFF, 0xFF, 0xFF, 0x20, 0,    5,    0,    0xFF, 0xFF, 0xFF, 0xFF};
  if (setxattr((s.dir / "acl").c_str(), "system.posix_acl_default", acl,
               sizeof acl, 0) != 0) {
    GTEST_SKIP() << "no ACLs here";
  }
}

// A file whose first blocks read as 866 and whose rest is UTF-8: the
// verdict of the whole file refuses it, though its copy was under way.
void StartsIn866GoesOnInUtf8(Arrange& s) {
  std::string text = Text866(40000);
  while (text.size() < 200000) text += Utf8Text();
  Write(s, "a.txt", text);
}
// A first block that reads as 866: English lines with two Russian words
// in 866 among them, too few to read as a stretch of 866 against the 1251
// that follows (a few more, and the whole file is a mix, unsure).
std::string FirstBlockIn866() {
  const std::string line =
      "Some English words fill this line, and the next one too.\r\n";
  const std::string russian_word = "\xAF\xA8\xE1\xEC\xAC\xAE\r\n";  // письмо
  std::string block;
  for (int word = 0; word < 2; ++word) {
    for (int i = 0; i < 8; ++i) block += line;
    block += russian_word;
  }
  while (block.size() < kBlock) block += line;
  block.resize(kBlock);
  return block;
}
// After that block, the letter in 1251: the whole verdict is 1251.
std::string In866ThenIn1251() {
  return FirstBlockIn866() + Text1251(2 * kBlock);
}
// A file that reads as 866 at first and as 1251 as a whole: the copy was
// under way, and the file is left as it is, already in the target code
// page. The tool's own --check confirms both verdicts first.
void StartsIn866GoesOnIn1251(Arrange& s) {
  Write(s, "first-block.txt", FirstBlockIn866());
  Write(s, "a.txt", In866ThenIn1251());
  const std::string end = ToolIsWindowsProgram() ? "\r\n" : "\n";
  const Outcome check =
      RunTrovel({{"--check", "first-block.txt", "a.txt"}, s.dir.path()});
  ASSERT_EQ(check.console, "first-block.txt: 866" + end + "a.txt: 1251" + end)
      << "the verdict no longer reads this text as the row needs";
}
// Forty refusals before a file to convert, with room for a few
// descriptors only: a refused file gives back all it opened.
void ManyRefusalsFewDescriptors(Arrange& s) {
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(mkdir((s.dir / ("d" + std::to_string(i))).c_str(), 0755), 0);
    ASSERT_EQ(symlink("a.txt", (s.dir / ("l" + std::to_string(i))).c_str()), 0);
    Write(s, "u" + std::to_string(i), Utf8Text());
  }
  Write(s, "a.txt", Text866());
  s.launch.limits = {{RLIMIT_NOFILE, 16}};
}
Words ManyRefusalsWords() {
  Words words;
  for (int i = 0; i < 40; ++i) {
    for (const char* kind : {"d", "l", "u"}) {
      words.push_back(kind + std::to_string(i));
    }
  }
  words.push_back("a.txt");
  return words;
}

// clang-format off
const InPlaceRow kInPlaceRows[] = {
    // title, words after --in-place, files, code, how each named file ends
    {"CodePage866IsConverted", {"a.txt"}, Letter866, 0, {{"a.txt", kConverted}}},
    {"CodePage1251IsConvertedBack", {"/back", "a.txt"}, Letter1251, 0,
     {{"a.txt", kConverted, kBack}}},
    {"AlreadyIn1251IsLeft", {"a.txt"}, Letter1251, 0, {{"a.txt", kAsItWas}}},
    {"AlreadyIn866IsLeftWithBack", {"a.txt", "/BACK"}, Letter866, 0,
     {{"a.txt", kAsItWas}}},
    {"AsciiIsLeft", {"a.txt"}, Ascii, 0, {{"a.txt", kAsItWas}}},
    {"EmptyIsLeft", {"a.txt"}, Empty, 0, {{"a.txt", kAsItWas}}},
    {"Utf8IsRefused", {"a.txt"}, Utf8, 3, {{"a.txt", kAsItWas}}},
    {"Utf8IsConvertedWhenForced", {"a.txt", "--force"}, Utf8, 0,
     {{"a.txt", kConverted}}},
    {"NoiseIsRefused", {"a.txt"}, Noise, 3, {{"a.txt", kAsItWas}}},
    {"NoiseIsConvertedWhenForced", {"--force", "a.txt"}, Noise, 0,
     {{"a.txt", kConverted}}},
    // --force never converts a file already in the target code page.
    {"TargetCodePageIsLeftWhenForced", {"--force", "a.txt"}, Letter1251, 0,
     {{"a.txt", kAsItWas}}},
    {"EachFileByItsOwnVerdict", {"a.txt", "b.txt", "c.txt"}, Mixed, 3,
     {{"a.txt", kConverted}, {"b.txt", kAsItWas}, {"c.txt", kAsItWas}}},
    {"TheSameFileNamedTwiceIsConvertedOnce", {"a.txt", "./a.txt", "a.txt"},
     Letter866, 0, {{"a.txt", kConverted}}},
    // Forced, a file in neither code page would be converted again each
    // time it is named, were it not known as named before.
    {"AForcedFileNamedTwiceIsConvertedOnce", {"--force", "a.txt", "./a.txt"},
     Noise, 0, {{"a.txt", kConverted}}},
    {"OwnerModeAndTimesAreKept", {"a.txt"}, PrivateAndOld, 0,
     {{"a.txt", kConverted}}, LinuxOnly("POSIX modes")},
    {"AFileInAnotherDirectory", {"sub/a.txt"}, InASubdirectory, 0,
     {{"sub/a.txt", kConverted}}},
    {"AfterTheEndOfOptionsEveryWordIsAName", {"--", "--force"}, DashedName, 0,
     {{"--force", kConverted}}},
    {"MissingFile", {"gone.txt"}, nullptr, 2, {}},
    {"AFileThatStartsIn866AndGoesOnInUtf8IsRefused", {"a.txt"},
     StartsIn866GoesOnInUtf8, 3, {{"a.txt", kAsItWas}}},
    {"AFileThatStartsIn866AndIsIn1251AsAWholeIsLeft", {"a.txt"},
     StartsIn866GoesOnIn1251, 0, {{"a.txt", kAsItWas}}},
    {"RefusedFilesKeepNoDescriptor", ManyRefusalsWords(),
     ManyRefusalsFewDescriptors, 3, {{"a.txt", kConverted}},
     NativeOnly("a few descriptors, which leave none to Wine or qemu")},
    {"Directory", {"d"}, Directory, 3, {{"d/x.txt", kAsItWas}}},
    {"DirectoryWithSlash", {"d/"}, Directory, 3, {{"d/x.txt", kAsItWas}}},
    {"Fifo", {"f"}, AFifo, 3, {{"f", kAsItWas}}, kPosixFiles},
    {"Socket", {"sock"}, Socket, 3, {{"sock", kAsItWas}}, kPosixFiles},
    {"Device", {"/dev/null"}, nullptr, 3, {}, kPosixFiles},
    {"SymbolicLinkAndItsTargetStay", {"link"}, LinkToText, 3,
     {{"link", kAsItWas}, {"a.txt", kAsItWas}}, kPosixFiles},
    {"TheTargetOfALinkIsConvertedWhenNamed", {"link", "a.txt"}, LinkToText, 3,
     {{"link", kAsItWas}, {"a.txt", kConverted}}, kPosixFiles},
    {"LinkToADirectory", {"link"}, LinkToDirectory, 3,
     {{"link", kAsItWas}, {"d/x.txt", kAsItWas}}, kPosixFiles},
    {"HardLinkedFile", {"a.txt"}, HardLinked, 3,
     {{"a.txt", kAsItWas}, {"b.txt", kAsItWas}}, kPosixFiles},
    {"OtherUsersPrivateFileConvertedByRoot", {"a.txt"}, OtherUsersPrivateFile,
     0, {{"a.txt", kConverted}}, kPosixUsers},
    {"AUsersOwnFileConvertedByThatUser", {"a.txt"}, NobodysOwnFile, 0,
     {{"a.txt", kConverted}}, kPosixUsers},
    {"FileThatWouldBeGivenAwayIsRefused", {"a.txt"}, RootsFileForNobody, 3,
     {{"a.txt", kAsItWas}}, kPosixUsers},
    {"AFileThatCannotBeRead", {"a.txt"}, RootsPrivateFileForNobody, 2,
     {{"a.txt", kAsItWas}}, kPosixUsers},
    {"StandardOutputOnTheFile", {"a.txt"}, StandardOutputOnIt, 3,
     {{"a.txt", kAsItWas}},
     LinuxOnly("an identity for a redirected standard output")},
    {"DirectoryThatCannotBeWritten", {"locked/a.txt"},
     NobodysFileInALockedDirectory, 3, {{"locked/a.txt", kAsItWas}},
     kPosixUsers},
    {"AttributesAndAclAreKept", {"a.txt"}, WithAttributes, 0,
     {{"a.txt", kConverted}}, LinuxOnly("extended attributes")},
    {"NoAclComesFromTheDirectory", {"acl/a.txt"}, InADirectoryWithADefaultAcl,
     0, {{"acl/a.txt", kConverted}}, LinuxOnly("extended attributes")},
};
// clang-format on

// The names of a command's words, without its options.
std::vector<std::string> NamesOf(const Words& words) {
  std::vector<std::string> names;
  bool options_ended = false;
  for (const std::string& word : words) {
    const bool back =
        word.size() == 5 && std::equal(word.begin(), word.end(), "/BACK",
                                       [](char typed, char letter) {
                                         return std::toupper(typed) == letter;
                                       });
    const bool option =
        !options_ended && (word == "--force" || word == "--" || back);
    if (!options_ended && word == "--") options_ended = true;
    if (!option) names.push_back(word);
  }
  return names;
}

// The lines of a stream, each without its LF.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "a line without its end";
  return lines;
}

// Every name has one line, on standard output or on standard error, in
// the order of the names; standard error only for a failed run.
void ExpectOneLinePerName(const Outcome& outcome, const Words& words) {
  std::vector<std::string> lines = LinesOf(outcome.console);
  const std::vector<std::string> errors = LinesOf(outcome.errors);
  lines.insert(lines.end(), errors.begin(), errors.end());
  const std::vector<std::string> names = NamesOf(words);
  ASSERT_EQ(lines.size(), names.size()) << outcome.console << outcome.errors;
  for (const std::string& name : names) {
    const std::string start = name + ": ";
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&start](const std::string& line) {
                              return line.compare(0, start.size(), start) == 0;
                            }),
              std::count(names.begin(), names.end(), name))
        << name;
  }
  if (outcome.exit_code == 0) {
    EXPECT_EQ(outcome.errors, "");
  }
}

Words InPlaceWords(const Words& words) {
  Words all = {"--in-place"};
  all.insert(all.end(), words.begin(), words.end());
  return all;
}

// The scratch directory's entries, and those of its subdirectories, so
// that a copy left anywhere shows.
std::vector<std::string> AllEntries(const std::string& directory) {
  std::vector<std::string> entries;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(directory, error)) {
    entries.push_back(fs::relative(entry.path(), directory).string());
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Windows keeps times in steps of 100 ns.
std::int64_t TimeStep() { return ToolIsWindowsProgram() ? 100 : 1; }

// The files a row names, looked at before and after its run.
class NamedFiles {
 public:
  NamedFiles(const ScratchDirectory& dir, std::vector<NamedEnd> files)
      : dir_(dir), files_(std::move(files)), entries_(AllEntries(dir.path())) {
    for (const NamedEnd& file : files_) {
      before_[file.name] = LookAt(dir / file.name);
    }
  }

  void ExpectEnds() const {
    EXPECT_EQ(AllEntries(dir_.path()), entries_)
        << "a file was left or lost beside the named ones";
    for (const NamedEnd& file : files_) {
      SCOPED_TRACE(file.name);
      ExpectEnd(before_.at(file.name), LookAt(dir_ / file.name), file.ends,
                file.direction, TimeStep());
    }
  }

 private:
  const ScratchDirectory& dir_;
  std::vector<NamedEnd> files_;
  std::vector<std::string> entries_;
  std::map<std::string, NamedFile> before_;
};

using InPlaceTest = FaultTable<InPlaceRow>;

TEST_P(InPlaceTest, EachFileEndsAsItWasOrExactlyConverted) {
  Launch launch{InPlaceWords(row.words), dir.path()};
  if (row.setup != nullptr) {
    Arrange arrange{dir, launch};
    row.setup(arrange);
    if (HasFatalFailure() || IsSkipped()) return;
  }
  const NamedFiles files(dir, row.files);
  const Outcome outcome = RunTrovel(launch);
  EXPECT_EQ(outcome.exit_code, row.code) << outcome.errors;
  ExpectOneLinePerName(outcome, row.words);
  files.ExpectEnds();
}

INSTANTIATE_TEST_SUITE_P(InPlaceRuns, InPlaceTest, RowsOf(kInPlaceRows),
                         RowTitle());

TEST(InPlaceRunTest, ASecondRunChangesNothingAndExitsZero) {
  ScratchDirectory dir;
  WriteFileBytes(dir / "a.txt", Text866());
  WriteFileBytes(dir / "b.txt", Text866(100000));
  WriteFileBytes(dir / "c.txt", "ascii\n");
  const Launch launch{{"--in-place", "a.txt", "b.txt", "c.txt"}, dir.path()};
  ASSERT_EQ(RunTrovel(launch).exit_code, 0);
  const NamedFiles files(
      dir, {{"a.txt", kAsItWas}, {"b.txt", kAsItWas}, {"c.txt", kAsItWas}});
  const Outcome second = RunTrovel(launch);
  EXPECT_EQ(second.exit_code, 0) << second.errors;
  files.ExpectEnds();
}

// The line of each end, word for word as the manual shows them: what
// became of a file on standard output, why not on standard error; m.txt
// is left only once its copy was under way.
TEST(InPlaceRunTest, EachLineSaysWhatBecameOfItsFile) {
  ScratchDirectory dir;
  WriteFileBytes(dir / "a.txt", Text866());
  WriteFileBytes(dir / "b.txt", Text1251());
  WriteFileBytes(dir / "c.txt", "ascii\r\n");
  WriteFileBytes(dir / "m.txt", In866ThenIn1251());
  WriteFileBytes(dir / "u.txt", Utf8Text());
  ASSERT_EQ(mkdir((dir / "d").c_str(), 0755), 0);
  const std::string end = ToolIsWindowsProgram() ? "\r\n" : "\n";
  const Outcome outcome =
      RunTrovel({{"--in-place", "a.txt", "b.txt", "c.txt", "m.txt", "a.txt",
                  "u.txt", "d", "gone.txt"},
                 dir.path()});
  EXPECT_EQ(outcome.exit_code, 3);
  EXPECT_EQ(outcome.console, "a.txt: converted from 866 to 1251" + end +
                                 "b.txt: already in 1251" + end +
                                 "c.txt: nothing to convert (ascii)" + end +
                                 "m.txt: already in 1251" + end +
                                 "a.txt: named before" + end);
  EXPECT_EQ(outcome.errors,
            "u.txt: error 3: refused (utf-8; --force converts it)." + end +
                "d: error 3: refused (a directory)." + end +
                "gone.txt: error 2: can't open input file (no such file)." +
                end);
}

TEST(InPlaceRunTest, WithoutANameShowsItsUsageLine) {
  ScratchDirectory dir;
  for (const Words& words :
       {Words{"--in-place"}, Words{"--in-place", "--force", "/BACK"},
        Words{"--in-place", "--"}}) {
    const Outcome outcome = RunTrovel({words, dir.path()});
    EXPECT_EQ(outcome.exit_code, 255);
    EXPECT_EQ(outcome.console, "");
    EXPECT_NE(outcome.errors.find("--in-place"), std::string::npos);
  }
  EXPECT_TRUE(dir.Entries().empty());
}

// The process that `parent` started (the tool, under strace), or 0. Not
// the process that holds the tool's file open: Wine's server holds it too.
pid_t ChildOf(pid_t parent) {
  std::error_code error;
  for (const auto& process : fs::directory_iterator("/proc", error)) {
    const std::string pid = process.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(process.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t name_end = line.rfind(')');  // after its name
    if (name_end == std::string::npos) continue;
    std::istringstream fields(line.substr(name_end + 1));
    char state = 0;
    pid_t its_parent = 0;
    if (fields >> state >> its_parent && its_parent == parent) {
      return static_cast<pid_t>(std::stol(pid));
    }
  }
  return 0;
}

// Whether the directory holds a copy of `file` now.
bool HoldsACopyOf(const ScratchDirectory& dir, const std::string& file) {
  const std::vector<std::string> entries = dir.Entries();
  return std::any_of(
      entries.begin(), entries.end(),
      [&file](const std::string& entry) { return IsCopyOf(entry, file); });
}

// Whether a file holds these bytes now; false while it is missing, as
// between the two renames of a replacement under Wine.
bool HoldsNow(const std::string& path, const std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  return in && std::string(std::istreambuf_iterator<char>(in), {}) == bytes;
}

constexpr std::size_t kSlowSize = 1 << 20;  // 32 blocks

// An in-place run of `names` whose every read of `slowed` waits 30 ms
// (strace), so that a test can act while that file is judged or its copy
// filled.
Launch SlowRun(const ScratchDirectory& dir, const Words& names,
               const std::string& slowed) {
  Launch launch{InPlaceWords(names), dir.path()};
  launch.wrapper = TracedBy("/dev/null");
  launch.wrapper.insert(
      launch.wrapper.end(),
      {"-e", "trace=read,pread64", "-e",
       "inject=read,pread64:delay_enter=30000", "-P", dir / slowed});
  return launch;
}

class InPlaceWhileRunningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!StraceCanInject()) GTEST_SKIP() << "strace cannot inject here";
    WriteFileBytes(dir_ / "a.txt", Text866(kSlowSize));
  }

  // Runs the slowed run; `during` acts once the copy is there.
  Outcome RunSlowly(const std::function<void()>& during) {
    Launch launch = SlowRun(dir_, {"a.txt"}, "a.txt");
    launch.during = [&](RunningTrovel&, RunEnd&) {
      ASSERT_TRUE(WaitFor([&] { return HoldsACopyOf(dir_, "a.txt"); }));
      during();
    };
    return RunTrovel(launch);
  }

  ScratchDirectory dir_;
};

// The finished copy would drop what the other program wrote: refused,
// and the file is as that program left it.
TEST_F(InPlaceWhileRunningTest, AFileChangedMeanwhileIsRefused) {
  const NamedFile before = LookAt(dir_ / "a.txt");
  const Outcome outcome = RunSlowly([&] {
    const Descriptor file(open((dir_ / "a.txt").c_str(), O_WRONLY | O_APPEND));
    ASSERT_EQ(write(file.get(), "more", 4), 4);
  });
  EXPECT_EQ(outcome.exit_code, 3) << outcome.errors;
  EXPECT_NE(outcome.errors.find("a.txt: error 3: "), std::string::npos);
  const NamedFile after = LookAt(dir_ / "a.txt");
  EXPECT_TRUE(after.bytes == before.bytes + "more");
  EXPECT_EQ(after.inode, before.inode);
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"a.txt"});
}

// Two in-place runs on one file at once: the second is refused, and the
// first converts it.
TEST_F(InPlaceWhileRunningTest, ASecondRunMeanwhileIsRefused) {
  const NamedFile before = LookAt(dir_ / "a.txt");
  const Outcome first = RunSlowly([&] {
    const NamedFile meanwhile = LookAt(dir_ / "a.txt");
    const Outcome second = RunTrovel({{"--in-place", "a.txt"}, dir_.path()});
    EXPECT_EQ(second.exit_code, 3) << second.errors;
    EXPECT_NE(second.errors.find("another run"), std::string::npos);
    ExpectAsItWas(meanwhile, LookAt(dir_ / "a.txt"));
  });
  EXPECT_EQ(first.exit_code, 0) << first.errors;
  ExpectConverted(before, LookAt(dir_ / "a.txt"), Direction::kDos2Win,
                  TimeStep());
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"a.txt"});
}

// Ctrl-C while an in-place run is slowed on one file (SlowRun): mid-file,
// once the copy of a.txt is there; between files, once a.txt is converted
// and while b.txt, which begins with blocks of ASCII, is judged. The run
// ends at once with 255: the file under way as it was and its copy
// removed, a file converted before the break converted. Under Wine the
// break reaches the tool as CTRL_C_EVENT.
struct InPlaceBreakRow {
  std::string title;
  Words names;         // after --in-place
  std::string slowed;  // the file whose reads wait
  void (*setup)(const ScratchDirectory& dir);
  bool (*break_now)(const ScratchDirectory& dir);
  std::vector<NamedEnd> files;
};

void ALargeFile(const ScratchDirectory& dir) {
  WriteFileBytes(dir / "a.txt", Text866(kSlowSize));
}
void ASmallFileThenALargeOne(const ScratchDirectory& dir) {
  WriteFileBytes(dir / "a.txt", Text866());
  std::string ascii;
  while (ascii.size() < 8 * kBlock) ascii += "Plain ASCII comes first.\r\n";
  WriteFileBytes(dir / "b.txt", ascii + Text866(kSlowSize));
}
bool ItsCopyIsThere(const ScratchDirectory& dir) {
  return HoldsACopyOf(dir, "a.txt");
}
bool TheFirstIsConverted(const ScratchDirectory& dir) {
  return HoldsNow(dir / "a.txt", Text1251());
}

const InPlaceBreakRow kBreakRows[] = {
    {"MidFile",
     {"a.txt"},
     "a.txt",
     ALargeFile,
     ItsCopyIsThere,
     {{"a.txt", kAsItWas}}},
    {"BetweenFiles",
     {"a.txt", "b.txt"},
     "b.txt",
     ASmallFileThenALargeOne,
     TheFirstIsConverted,
     {{"a.txt", kConverted}, {"b.txt", kAsItWas}}},
};

using InPlaceBreakTest = FaultTable<InPlaceBreakRow>;

TEST_P(InPlaceBreakTest, EndsWith255AndLeavesEachFileAsItWasOrConverted) {
  if (!StraceCanInject()) GTEST_SKIP() << "strace cannot inject here";
  row.setup(dir);
  const NamedFiles files(dir, row.files);
  Launch launch = SlowRun(dir, row.names, row.slowed);
  launch.during = [&](RunningTrovel& running, RunEnd&) {
    ASSERT_TRUE(WaitFor([&] { return row.break_now(dir); }));
    const pid_t tool = ChildOf(running.pid());
    ASSERT_NE(tool, 0);
    kill(tool, SIGINT);
  };
  const Outcome outcome = RunTrovel(launch);
  EXPECT_EQ(outcome.exit_code, 255) << outcome.errors;
  files.ExpectEnds();
}

INSTANTIATE_TEST_SUITE_P(InPlaceKeyboardBreaks, InPlaceBreakTest,
                         RowsOf(kBreakRows), RowTitle());

// The classic form's output lock: a file that a classic run is writing
// is refused, and that run's output is left to it.
TEST(InPlaceRunTest, TheOutputOfAClassicRunIsRefused) {
  if (ToolIsWindowsProgram()) GTEST_SKIP() << kLinuxOnly << "flock";
  ScratchDirectory dir;
  Fifo input(dir / "pipe.in");
  ASSERT_TRUE(input.OpenAhead());
  Launch classic{{"pipe.in", "out.txt"}, dir.path()};
  classic.during = [&](RunningTrovel&, RunEnd&) {
    ASSERT_TRUE(input.FeedUntilConverted(Text866(kBlock), dir / "out.txt"));
    const NamedFile held = LookAt(dir / "out.txt");
    const Outcome in_place = RunTrovel({{"--in-place", "out.txt"}, dir.path()});
    EXPECT_EQ(in_place.exit_code, 3) << in_place.errors;
    ExpectAsItWas(held, LookAt(dir / "out.txt"));
    input.Close();
  };
  const Outcome outcome = RunTrovel(classic);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_TRUE(ReadFileBytes(dir / "out.txt") ==
              ReferenceConversion(Direction::kDos2Win, input.fed()));
}

// SIGKILL at moments spread over the run of a large file: whenever it
// comes, the file is whole, old or new, and at most its copy is left.
TEST(InPlaceRunTest, SigkillAtAnyMomentLeavesTheFileWholeOldOrNew) {
  constexpr int kRounds = 12;
  const std::string old_text = Text866(std::size_t{24} << 20);
  const std::string new_text =
      ReferenceConversion(Direction::kDos2Win, old_text);
  const unsigned seed = std::random_device()();
  SCOPED_TRACE("moments drawn with seed " + std::to_string(seed));
  std::mt19937 random(seed);
  int converted = 0;
  for (int round = 0; round < kRounds; ++round) {
    ScratchDirectory dir;
    WriteFileBytes(dir / "a.txt", old_text);
    const auto moment =
        std::chrono::microseconds(random() % 300000);  // up to 0.3 s
    {
      RunningTrovel running({{"--in-place", "a.txt"}, dir.path()});
      std::this_thread::sleep_for(moment);
      running.SendSignal(SIGKILL);
      running.Wait();
    }
    SCOPED_TRACE("killed after " + std::to_string(moment.count()) + " us");
    const std::string now = ReadFileBytes(dir / "a.txt");
    EXPECT_TRUE(now == old_text || now == new_text) << "a broken file";
    converted += now == new_text ? 1 : 0;
    for (const std::string& entry : dir.Entries()) {
      EXPECT_TRUE(entry == "a.txt" || IsCopyOf(entry, "a.txt")) << entry;
    }
  }
  RecordProperty("converted_before_the_kill", converted);
}

// System calls of an in-place run failed by strace, each where its fault
// hits: the file as it was, or converted when only the directory's flush
// after the rename failed.
struct InjectedRow {
  std::string title;
  std::string calls;  // strace's set: every name the call has (fchown32,
                      // utimensat_time64)
  std::string fault;  // error=EIO; when= the call it hits
  int code;
  Ends ends;
};

// clang-format off
const InjectedRow kInjectedRows[] = {
    {"DiskFullMidFile", "write", "error=ENOSPC:when=2", 5, kAsItWas},
    {"CopyFlushFails", "fsync", "error=EIO:when=1", 5, kAsItWas},
    {"DirectoryFlushFails", "fsync", "error=EIO:when=2", 5, kConverted},
    {"OwnerChangeFails", "/^fchown", "error=EPERM", 3, kAsItWas},
    {"ModeChangeFails", "fchmod", "error=EPERM", 3, kAsItWas},
    {"TimesCannotBeSet", "/^utimensat", "error=EPERM", 3, kAsItWas},
    {"AttributesCannotBeListed", "flistxattr", "error=EIO", 3, kAsItWas},
    {"RenameFails", "/^rename", "error=EIO", 5, kAsItWas},
};
// clang-format on

class InPlaceInjectedTest : public FaultTable<InjectedRow> {
 protected:
  InPlaceInjectedTest() : FaultTable(LinuxOnly("strace")) {}
};

TEST_P(InPlaceInjectedTest, LeavesTheFileAsItWasOrExactlyConverted) {
  if (!StraceCanInject()) GTEST_SKIP() << "strace cannot inject here";
  WriteFileBytes(dir / "a.txt", Text866(100000));
  const NamedFiles files(dir, {{"a.txt", row.ends}});
  Launch launch{{"--in-place", "a.txt"}, dir.path()};
  launch.wrapper = TracedBy("/dev/null");
  launch.wrapper.insert(launch.wrapper.end(),
                        {"-e", "trace=" + row.calls, "-e",
                         "inject=" + row.calls + ":" + row.fault});
  const Outcome outcome = RunTrovel(launch);
  EXPECT_EQ(outcome.exit_code, row.code) << outcome.errors;
  EXPECT_NE(outcome.errors.find("a.txt: error " + std::to_string(row.code)),
            std::string::npos)
      << outcome.errors;
  files.ExpectEnds();
}

INSTANTIATE_TEST_SUITE_P(InPlaceInjectedCalls, InPlaceInjectedTest,
                         RowsOf(kInjectedRows), RowTitle());

// A file system mounted read-only (a bind mount of the scratch directory,
// in a mount namespace of the run's own): no copy can be made, so every
// file to convert is refused as it was, and one already in the target
// code page is left as it is without a copy, so that a second run over
// read-only files still exits 0 for it.
TEST(InPlaceRunTest, AReadOnlyFileSystemRefusesOnlyTheFilesToConvert) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to mount";
  if (ToolIsWindowsProgram()) GTEST_SKIP() << kLinuxOnly << "mounts";
  if (!WhyNoEmptyDev().empty()) GTEST_SKIP() << WhyNoEmptyDev();
  ScratchDirectory dir;
  WriteFileBytes(dir / "a.txt", Text866());
  WriteFileBytes(dir / "b.txt", Text866());
  WriteFileBytes(dir / "c.txt", Text1251());
  const NamedFiles files(
      dir, {{"a.txt", kAsItWas}, {"b.txt", kAsItWas}, {"c.txt", kAsItWas}});
  Launch launch{{"--in-place", "a.txt", "b.txt", "c.txt"}, dir.path()};
  const std::string read_only_here =
      "mount --bind \"$PWD\" \"$PWD\" && "
      "mount -o remount,bind,ro \"$PWD\" && cd \"$PWD\" && exec \"$@\"";
  launch.wrapper = {"unshare", "-m", "--propagation", "private",
                    "sh",      "-c", read_only_here,  "sh"};
  const Outcome outcome = RunTrovel(launch);
  EXPECT_EQ(outcome.exit_code, 3) << outcome.errors;
  EXPECT_EQ(std::count(outcome.errors.begin(), outcome.errors.end(), '\n'), 2)
      << outcome.errors;
  EXPECT_EQ(outcome.console, "c.txt: already in 1251\n");
  files.ExpectEnds();
}

}  // namespace
}  // namespace trovel::testing
