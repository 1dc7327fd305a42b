// The entry point: set the process up, run the transcoder once, exit 0.
#include "frontend/driver.h"
#include "frontend/messages.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  trovel::platform::PrepareProcess();
  const trovel::platform::Arguments arguments =
      trovel::platform::CommandArguments(argc, argv);
  trovel::RunTranscoder(
      trovel::WordsFromArguments(arguments.texts, arguments.count));
  return trovel::kExitSuccess;
}
