#include "frontend/in_place.h"

#include <string>
#include <string_view>

#include "frontend/batch_report.h"
#include "platform/batch_names.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "transcode/convert_file.h"
#include "transcode/in_place/in_place.h"

namespace trovel {
namespace {

constexpr std::string_view kInPlaceUsage =
    "Usage: trovel --in-place [--force] [/BACK] [--] FILE...";

void Report(std::string_view name, const InPlaceResult& result,
            BatchReport* report) {
  if (result.failure == nullptr) {
    report->FileResult(name, result.words);
  } else {
    report->FileFailure(name, *result.failure, result.words);
  }
}

}  // namespace

void RunInPlace(const CommandWords& words) {
  InPlaceCommand command;
  if (!InPlaceWordsAreValid(BatchWords(words), &command)) {
    ShowBatchUsage(kInPlaceUsage);
  }
  std::uint8_t* const block = platform::AcquireBlock(BlockSize);
  if (block == nullptr) {
    EndBatch(kNotEnoughMemory);
  }
  BatchReport report;
  InPlaceRun run(command.settings, block);
  for (const char* word : command.names) {
    for (const std::string& name : platform::NamesOfWord(word)) {
      Report(name, run.Convert(name.c_str()), &report);
    }
  }
  platform::ReleaseBlock(block);
  platform::EndProcess(report.ExitCode());
}

}  // namespace trovel
