// The entry point: set the process up, run the transcoder once, exit 0.
#include "frontend/driver.h"
#include "frontend/messages.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  trovel::platform::PrepareProcess();
  trovel::RunTranscoder(trovel::WordsFromArguments(
      trovel::platform::CommandArguments(argc, argv)));
  return trovel::kExitSuccess;
}
