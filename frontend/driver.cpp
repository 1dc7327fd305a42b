#include "frontend/driver.h"

#include "frontend/check.h"
#include "frontend/in_place.h"
#include "frontend/messages.h"
#include "transcode/console_guard.h"
#include "transcode/convert_file.h"

namespace trovel {

// The settings are worked out, and the console compared with the run's
// files, before the banner: when standard output is the input or an
// existing output (`>> in.txt`), the banner itself would change that file.
// Both steps print nothing, so every screen stays as it was.
void RunTranscoder(const CommandWords& words) {
  switch (BatchModeWanted(words)) {
    case BatchMode::kCheck:
      RunCheck(words);
    case BatchMode::kInPlace:
      RunInPlace(words);
    case BatchMode::kNone:
      break;
  }
  const InfoRequest info = InfoWanted(words);
  if (info != InfoRequest::kNone || UsageWanted(words)) {
    ShowBanner();  // no file is touched here, so there is nothing to compare
    if (info == InfoRequest::kHelp) {
      ShowHelp();
    }
    if (info == InfoRequest::kVersion) {
      EndAfterBanner();
    }
    ShowUsage();
  }
  const RunSettings settings = ParseCommandLine(words);
  RefuseConsoleOnRunFile(settings.InFileName, settings.OutFileName);
  ShowBanner();
  ShowProgress();
  ConvertFile(settings.InFileName, settings.OutFileName, settings.Back);
  ShowSuccess();
}

}  // namespace trovel
