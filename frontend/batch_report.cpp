#include "frontend/batch_report.h"

#include <algorithm>
#include <string>

#include "frontend/messages.h"
#include "platform/console.h"
#include "platform/process.h"

namespace trovel {
namespace {

#ifdef _WIN32
constexpr std::string_view kLineEnd = "\r\n";
#else
constexpr std::string_view kLineEnd = "\n";
#endif

// "error 2: can't open input file (a directory)."
std::string FailureText(const Failure& failure, std::string_view reason) {
  std::string text = "error " + std::to_string(failure.code) + ": ";
  std::string_view message = failure.message;
  if (!reason.empty() && !message.empty() && message.back() == '.') {
    message.remove_suffix(1);
  }
  text += message;
  if (!reason.empty()) {
    text.append(" (").append(reason).append(").");
  }
  return text;
}

// One write for the whole line, so that the lines of batches run side by
// side do not interleave within a line.
std::string Line(std::string_view name, std::string_view text) {
  std::string line(name);
  line.append(": ").append(text).append(kLineEnd);
  return line;
}

}  // namespace

void BatchReport::FileResult(std::string_view name, std::string_view result) {
  platform::WriteConsole(Line(name, result));
}

void BatchReport::FileFailure(std::string_view name, const Failure& failure,
                              std::string_view reason) {
  platform::WriteErrorStream(Line(name, FailureText(failure, reason)));
  worst_ = std::max(worst_, failure.code);
}

void ShowBatchUsage(std::string_view usage) {
  std::string line(usage);
  line.append(kLineEnd);
  platform::WriteErrorStream(line);
  platform::EndProcess(kExitUsage);
}

void EndBatch(const Failure& failure) {
  std::string line = FailureText(failure, {});
  line.append(kLineEnd);
  platform::WriteErrorStream(line);
  platform::EndProcess(failure.code);
}

}  // namespace trovel
