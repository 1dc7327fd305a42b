#include "frontend/driver.h"

#include "frontend/messages.h"
#include "transcode/convert_file.h"

namespace trovel {

void RunTranscoder(const CommandWords& words) {
  ShowBanner();
  const InfoRequest info = InfoWanted(words);
  if (info == InfoRequest::kHelp) {
    ShowHelp();
  }
  if (info == InfoRequest::kVersion) {
    ShowVersion();
  }
  if (UsageWanted(words)) {
    ShowUsage();
  }
  const RunSettings settings = ParseCommandLine(words);
  ShowProgress();
  ConvertFile(settings.InFileName, settings.OutFileName, settings.Back);
  ShowSuccess();
}

}  // namespace trovel
