#include "frontend/check.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "frontend/batch_report.h"
#include "platform/batch_names.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "transcode/convert_file.h"
#include "transcode/verdict/verdict.h"

namespace trovel {
namespace {

constexpr std::string_view kCheckUsage = "Usage: trovel --check [--] FILE...";

// Why a file was not opened, in the words of its error line.
std::string_view ReasonNotOpened(platform::WholeInputOpen outcome) {
  switch (outcome) {
    case platform::WholeInputOpen::kMissing:
      return "no such file";
    case platform::WholeInputOpen::kNoPermission:
      return "permission denied";
    case platform::WholeInputOpen::kDirectory:
      return "a directory";
    case platform::WholeInputOpen::kDevice:
      return "a device";
    case platform::WholeInputOpen::kNameTooLong:
      return "name too long";
    case platform::WholeInputOpen::kOpened:
    case platform::WholeInputOpen::kOther:
      break;
  }
  return "the system refused it";
}

void CheckFile(const char* name, std::uint8_t* block, BatchReport* report) {
  platform::FileHandle file{};
  const platform::WholeInputOpen opened = platform::OpenWholeInput(name, &file);
  if (opened != platform::WholeInputOpen::kOpened) {
    report->FileFailure(name, kCantOpenInput, ReasonNotOpened(opened));
    return;
  }
  const FileJudgement judgement = JudgeOpenFile(file, block, BlockSize);
  platform::CloseFile(file);  // opened for reading: nothing can be lost
  if (judgement.read_failed) {
    report->FileFailure(name, kReadError);
    return;
  }
  report->FileResult(name, VerdictName(judgement.verdict));
}

}  // namespace

void RunCheck(const CommandWords& words) {
  if (!CheckWordsAreValid(BatchWords(words))) {
    ShowBatchUsage(kCheckUsage);
  }
  std::uint8_t* const block = platform::AcquireBlock(BlockSize);
  if (block == nullptr) {
    EndBatch(kNotEnoughMemory);
  }
  BatchReport report;
  BatchWords names(words);
  BatchWords::Word name{};
  while (names.Next(&name)) {
    for (const std::string& one : platform::NamesOfWord(name.text)) {
      CheckFile(one.c_str(), block, &report);
    }
  }
  platform::ReleaseBlock(block);
  platform::EndProcess(report.ExitCode());
}

}  // namespace trovel
