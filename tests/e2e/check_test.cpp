// `trovel --check FILE...` end to end: the verdict lines, the usage line,
// the error lines and exit codes, names as given, pipes and FIFOs, and the
// classic forms that stay names. Every run leaves the directory as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "tests/e2e/fault_table.h"
#include "tests/support/fifo.h"

#ifndef TROVEL_SOURCE_DIR
#error "TROVEL_SOURCE_DIR must name the source tree"
#endif

namespace trovel::testing {
namespace {

const std::string kExamples = std::string(TROVEL_SOURCE_DIR) + "/examples/";

// The line end of the batch modes' lines on the system of the tool.
std::string LineEnd() { return ToolIsWindowsProgram() ? "\r\n" : "\n"; }

std::string Line(const std::string& text) { return text + LineEnd(); }

// The files of the verdict lines' test: the sample pair, UTF-8, ASCII, an
// empty file.
void WriteKindsOfText(const ScratchDirectory& dir) {
  WriteFileBytes(dir / "LETTER.TXT", ReadFileBytes(kExamples + "LETTER.TXT"));
  WriteFileBytes(dir / "LETTER.WIN", ReadFileBytes(kExamples + "LETTER.WIN"));
  WriteFileBytes(dir / "utf8.txt",
                 "\xd0\x9f\xd0\xb8\xd1\x88\xd1\x83 \xd1\x82\xd0\xb5\xd0\xb1"
                 "\xd0\xb5 \xd0\xb8\xd0\xb7 \xd0\x9c\xd0\xbe\xd1\x81\xd0\xba"
                 "\xd0\xb2\xd1\x8b.\n");  // "Пишу тебе из Москвы."
  WriteFileBytes(dir / "ascii.txt", "plain\r\n");
  WriteFileBytes(dir / "empty.txt", "");
}

// A run that judged or refused every file: what it printed, its code, and
// that it left the directory as it found it.
Outcome CheckIn(const ScratchDirectory& dir, const Words& words) {
  const std::vector<std::string> before = dir.Entries();
  Words all = {"--check"};
  all.insert(all.end(), words.begin(), words.end());
  Outcome outcome = RunTrovel({all, dir.path()});
  EXPECT_EQ(dir.Entries(), before);
  return outcome;
}

TEST(CheckTest, OneLineForEachFileInOrderAndNoBanner) {
  ScratchDirectory dir;
  WriteKindsOfText(dir);
  const Outcome outcome =
      CheckIn(dir, {"LETTER.TXT", "LETTER.WIN", "utf8.txt", "ascii.txt",
                    "empty.txt", "LETTER.TXT"});
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(outcome.console,
            Line("LETTER.TXT: 866") + Line("LETTER.WIN: 1251") +
                Line("utf8.txt: utf-8") + Line("ascii.txt: ascii") +
                Line("empty.txt: ascii") + Line("LETTER.TXT: 866"));
  EXPECT_EQ(outcome.errors, "");
  EXPECT_EQ(ReadFileBytes(dir / "LETTER.TXT"),
            ReadFileBytes(kExamples + "LETTER.TXT"));
}

// Without a name, or with an option the mode does not have: the mode's
// usage line on standard error, and the usage text's code.
TEST(CheckTest, UsageLineWithoutANameOrWithAnOption) {
  const Words cases[] = {{}, {"--"}, {"-x", "a.txt"}, {"a.txt", "--force"}};
  for (const Words& words : cases) {
    ScratchDirectory dir;
    WriteFileBytes(dir / "a.txt", "text");
    const Outcome outcome = CheckIn(dir, words);
    const std::string what = words.empty() ? "no word" : words[0];
    EXPECT_EQ(outcome.exit_code, 255) << what;
    EXPECT_EQ(outcome.console, "") << what;
    EXPECT_EQ(outcome.errors, Line("Usage: trovel --check [--] FILE..."))
        << what;
  }
}

// A file that cannot be judged gets its line on standard error, the next
// file is still judged, and the run ends with the largest code.
TEST(CheckTest, FilesThatCannotBeOpenedAreNamedAndTheRestJudged) {
  ScratchDirectory dir;
  WriteKindsOfText(dir);
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
  const std::string device = ToolIsWindowsProgram() ? "NUL" : "/dev/null";
  const Outcome outcome = CheckIn(
      dir, {"missing.txt", "LETTER.TXT", "folder", device, "ascii.txt"});
  EXPECT_EQ(outcome.exit_code, 2);
  EXPECT_EQ(outcome.console,
            Line("LETTER.TXT: 866") + Line("ascii.txt: ascii"));
  EXPECT_EQ(
      outcome.errors,
      Line("missing.txt: error 2: can't open input file (no such file).") +
          Line("folder: error 2: can't open input file (a directory).") +
          Line(device + ": error 2: can't open input file (a device)."));
}

// A name that the system finds too long (a part of more than 255 bytes) is
// refused as such; so is one on the way through a file that is no
// directory.
TEST(CheckTest, NamesTheSystemRefusesAreNamed) {
  if (ToolIsWindowsProgram()) {
    GTEST_SKIP() << kLinuxOnly << "the errors of a POSIX system";
  }
  ScratchDirectory dir;
  WriteFileBytes(dir / "a.txt", "plain");
  const std::string too_long(300, 'n');
  const Outcome outcome = CheckIn(dir, {too_long, "a.txt/b.txt", "a.txt"});
  EXPECT_EQ(outcome.exit_code, 2);
  EXPECT_EQ(outcome.console, "a.txt: ascii\n");
  EXPECT_EQ(
      outcome.errors,
      too_long + ": error 2: can't open input file (name too long).\n" +
          "a.txt/b.txt: error 2: can't open input file (no such file).\n");
}

// The first "--" ends the options: after it every word is a name, a later
// "--", a word that starts with '-' and an empty word too.
TEST(CheckTest, NamesAfterTheEndOfTheOptions) {
  ScratchDirectory dir;
  WriteFileBytes(dir / "-x", "plain");
  WriteFileBytes(dir / "--", "");
  const Outcome outcome = CheckIn(dir, {"--", "-x", "--", ""});
  EXPECT_EQ(outcome.exit_code, 2);
  EXPECT_EQ(outcome.console, Line("-x: ascii") + Line("--: ascii"));
  EXPECT_EQ(outcome.errors,
            Line(": error 2: can't open input file (no such file)."));
}

// A name is shown as it was given, byte for byte, a newline or bytes that
// are not UTF-8 included; a script that meets such names passes them
// after "--" and tells the lines apart by its own means.
TEST(CheckTest, NamesAreShownAsGiven) {
  if (ToolIsWindowsProgram()) {
    GTEST_SKIP() << kLinuxOnly << "names with a newline or not in UTF-8";
  }
  ScratchDirectory dir;
  const std::string newline = "two\nlines.txt";
  const std::string cp866 = "\xaf\xa8\xe1\xec.txt";  // not UTF-8
  WriteFileBytes(dir / newline, "plain");
  WriteFileBytes(dir / cp866, "plain");
  const Outcome outcome = CheckIn(dir, {newline, cp866});
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(outcome.console,
            Line(newline + ": ascii") + Line(cp866 + ": ascii"));
}

// A pipe (standard input, or `<(command)`) and a FIFO are read to their
// end and judged like files.
TEST(CheckTest, PipesAndFifosAreReadToTheirEnd) {
  if (ToolIsWindowsProgram()) {
    GTEST_SKIP() << kLinuxOnly << "FIFOs and /dev/stdin";
  }
  ScratchDirectory dir;
  const std::string letter = ReadFileBytes(kExamples + "LETTER.TXT");
  const Fifo fifo(dir / "fifo");
  int ends[2];  // not inherited: the tool must see the pipe's end
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  Launch launch{{"--check", "/dev/stdin", "fifo"}, dir.path()};
  launch.standard_input = ends[0];
  launch.during = [&](RunningTrovel&, RunEnd&) {
    // Several writes, each smaller than a block, then the end.
    for (std::size_t at = 0; at < letter.size(); at += 100) {
      const std::string piece = letter.substr(at, 100);
      ASSERT_EQ(write(ends[1], piece.data(), piece.size()),
                static_cast<ssize_t>(piece.size()));
    }
    close(ends[1]);
    // Written once the tool opens the FIFO, after the pipe's end.
    WriteFileBytes(dir / "fifo", ReadFileBytes(kExamples + "LETTER.WIN"));
  };
  const Outcome outcome = RunTrovel(launch);
  close(ends[0]);
  EXPECT_EQ(outcome.exit_code, 0) << outcome.errors;
  EXPECT_EQ(outcome.console, "/dev/stdin: 866\nfifo: 1251\n");
}

// Only the exact first word chooses the mode: "--check.TXT" converts that
// file, and a file named "--check" converts as "./--check".
TEST(CheckTest, WordsNearTheModeStayNames) {
  ScratchDirectory dir;
  WriteFileBytes(dir / "--check.TXT", "\x80\x81");
  WriteFileBytes(dir / "--check", "\x80\x81");
  Outcome outcome = RunTrovel({{"--check.TXT"}, dir.path()});
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(AfterBanner(outcome.console), kSuccessScreenTail);
  EXPECT_EQ(ReadFileBytes(dir / "--check.000"), "\xc0\xc1");
  const std::string dotted =
      ToolIsWindowsProgram() ? ".\\--check" : "./--check";
  outcome = RunTrovel({{dotted, "out.txt"}, dir.path()});
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(ReadFileBytes(dir / "out.txt"), "\xc0\xc1");
}

// A break while a FIFO is read ends the batch at once with 255: the file
// before it keeps its line, the one after it is never judged.
TEST(CheckTest, CtrlCEndsTheBatchAtOnce) {
  if (ToolIsWindowsProgram()) {
    GTEST_SKIP() << kLinuxOnly << "a FIFO that the tool waits on";
  }
  ScratchDirectory dir;
  WriteFileBytes(dir / "a.txt", "plain");
  WriteFileBytes(dir / "c.txt", "plain");
  Fifo fifo(dir / "fifo");
  ASSERT_TRUE(fifo.OpenAhead());
  Launch launch{{"--check", "a.txt", "fifo", "c.txt"}, dir.path()};
  launch.during = [&](RunningTrovel& running, RunEnd&) {
    // Once a.txt has its line the tool is at the FIFO, which never ends.
    EXPECT_TRUE(WaitFor([&] { return !running.ConsoleSoFar().empty(); }));
    running.SendSignal(SIGINT);
  };
  const Outcome outcome = RunTrovel(launch);
  EXPECT_EQ(outcome.exit_code, 255);
  EXPECT_EQ(outcome.console, "a.txt: ascii\n");
  EXPECT_EQ(outcome.errors, "");
}

// `--check` writes to no file: no open of any file asks for writing,
// creating or emptying it, and every write goes to the console.
TEST(CheckTest, OpensNoFileForWriting) {
  if (ToolIsWindowsProgram() || !StraceCanInject()) {
    GTEST_SKIP() << "strace, on Linux";
  }
  ScratchDirectory dir;
  WriteKindsOfText(dir);
  Launch launch{{"--check", "LETTER.TXT", "utf8.txt", "missing.txt"},
                dir.path()};
  launch.wrapper = TracedBy(dir / "trace");
  launch.wrapper.insert(launch.wrapper.end(),
                        {"-e", "trace=%file,%desc", "-e", "signal=none"});
  const std::vector<std::string> before = dir.Entries();
  const Outcome outcome = RunTrovel(launch);
  EXPECT_EQ(outcome.exit_code, 2);
  int opens = 0;
  for (const TracedCall& call : ParseTrace(ReadFileBytes(dir / "trace"))) {
    if (call.name.rfind("open", 0) == 0 || call.name == "creat") {
      ++opens;
      for (const char* flag : {"O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC"}) {
        EXPECT_EQ(call.arguments.find(flag), std::string::npos)
            << call.name << "(" << call.arguments << ")";
      }
    }
    for (const char* changes : {"truncate", "ftruncate", "unlink", "rename",
                                "mkdir", "link", "symlink", "chmod"}) {
      EXPECT_NE(call.name.rfind(changes, 0), 0u) << call.name;
    }
    if (call.name == "write" || call.name == "writev") {
      EXPECT_TRUE(call.first_argument == "1" || call.first_argument == "2")
          << call.name << "(" << call.arguments << ")";
    }
  }
  EXPECT_GT(opens, 0) << "the trace holds no open";
  std::vector<std::string> after = dir.Entries();
  after.erase(std::remove(after.begin(), after.end(), "trace"), after.end());
  EXPECT_EQ(after, before);
}

// System calls on the judged file failed by strace, as a failing disk
// would: a failed read is error 4, a failed open or status query error 2,
// each with its line, and the next file is still judged; an interrupted
// call is made again.
struct InjectedCheckRow {
  std::string title;
  std::string calls;  // strace's syscall set
  std::string fault;
  std::string when;
  int code;
  std::string error_line;  // for bad.txt; empty: judged
};

const InjectedCheckRow kInjectedCheckRows[] = {
    {"ReadFailsAtOnce", "read", "error=EIO", "1", 4,
     "bad.txt: error 4: read error."},
    {"ReadFailsAfterOneBlock", "read", "error=EIO", "2", 4,
     "bad.txt: error 4: read error."},
    {"ReadInterruptedOnce", "read", "error=EINTR", "1", 0, ""},
    {"OpenRefused", "openat", "error=EACCES", "1", 2,
     "bad.txt: error 2: can't open input file (permission denied)."},
    {"OpenFailsOtherwise", "openat", "error=EIO", "1", 2,
     "bad.txt: error 2: can't open input file (the system refused it)."},
    {"OpenInterruptedOnce", "openat", "error=EINTR", "1", 0, ""},
    // glibc asks for a status by name and of an open file alike with
    // calls of strace's %fstat: the name's comes first, before the open.
    {"StatusByNameFails", "%fstat", "error=EIO", "1", 2,
     "bad.txt: error 2: can't open input file (the system refused it)."},
    {"StatusOfTheOpenFileFails", "%fstat", "error=EIO", "2", 2,
     "bad.txt: error 2: can't open input file (the system refused it)."},
};

using InjectedCheckTest = FaultTable<InjectedCheckRow>;

TEST_P(InjectedCheckTest, EndsWithItsCodeAndJudgesTheNextFile) {
  if (ToolIsWindowsProgram() || !StraceCanInject()) {
    GTEST_SKIP() << "strace with fault injection, on Linux";
  }
  // Two blocks and more of 866 text, so that a second read comes.
  std::string text;
  while (text.size() < 3 * kBlock)
    text += ReadFileBytes(kExamples + "LETTER.TXT");
  WriteFileBytes(dir / "bad.txt", text);
  WriteFileBytes(dir / "good.txt", ReadFileBytes(kExamples + "LETTER.WIN"));
  Launch launch{{"--check", "bad.txt", "good.txt"}, dir.path()};
  launch.wrapper = TracedBy("/dev/null");
  launch.wrapper.insert(
      launch.wrapper.end(),
      {"-P", "bad.txt", "-e", "trace=" + row.calls, "-e",
       "inject=" + row.calls + ":" + row.fault + ":when=" + row.when});
  const Outcome outcome = RunTrovel(launch);
  EXPECT_EQ(outcome.exit_code, row.code) << outcome.errors;
  const std::string bad = row.error_line.empty() ? "bad.txt: 866\n" : "";
  EXPECT_EQ(outcome.console, bad + "good.txt: 1251\n");
  if (!row.error_line.empty()) {  // strace adds notes of its own
    EXPECT_NE(outcome.errors.find(row.error_line + "\n"), std::string::npos)
        << outcome.errors;
  }
  EXPECT_EQ(ReadFileBytes(dir / "bad.txt"), text);
}

INSTANTIATE_TEST_SUITE_P(InjectedCheckCalls, InjectedCheckTest,
                         RowsOf(kInjectedCheckRows), RowTitle());

}  // namespace
}  // namespace trovel::testing
