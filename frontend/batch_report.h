// What a batch mode tells of each file it was given, and the exit status
// of the whole batch. A file's line names it as it was given, byte for
// byte: on standard output its result ("NAME: 866"), on standard error
// why it failed ("NAME: error 2: can't open input file (a directory).").
// Lines end in LF on POSIX systems and in CR LF on Windows, as the scripts
// of each system expect. A batch mode shows no banner.
#ifndef TROVEL_FRONTEND_BATCH_REPORT_H_
#define TROVEL_FRONTEND_BATCH_REPORT_H_

#include <cstdint>
#include <string_view>

#include "frontend/failures.h"

namespace trovel {

class BatchReport {
 public:
  // "NAME: RESULT" on standard output.
  void FileResult(std::string_view name, std::string_view result);

  // "NAME: error CODE: MESSAGE (REASON)." on standard error; the message
  // alone when there is no reason. The batch goes on with the next file.
  void FileFailure(std::string_view name, const Failure& failure,
                   std::string_view reason = {});

  // 0 when every file went through, else the largest code of a failure.
  int ExitCode() const { return worst_; }

 private:
  std::uint8_t worst_ = 0;
};

// The one usage line of a batch mode on standard error, then the end of the
// process with the code of the usage text, 255.
[[noreturn]] void ShowBatchUsage(std::string_view usage);

// A failure that ends the batch before its first file (no memory for the
// block): "error CODE: MESSAGE" on standard error, and its code.
[[noreturn]] void EndBatch(const Failure& failure);

}  // namespace trovel

#endif  // TROVEL_FRONTEND_BATCH_REPORT_H_
