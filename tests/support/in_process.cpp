#include "tests/support/in_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "frontend/driver.h"
#include "frontend/messages.h"
#include "platform/process.h"

namespace trovel::testing {
namespace {

void SendConsoleTo(const std::string& path, bool appended) {
  const int console = open(
      path.c_str(), O_WRONLY | O_CREAT | (appended ? O_APPEND : O_TRUNC), 0600);
  if (console < 0 || dup2(console, STDOUT_FILENO) < 0) {
    _exit(kInProcessSetUpFailed);
  }
  close(console);
}

void CloseStreams(const std::vector<int>& streams) {
  for (const int fd : streams) close(fd);
}

}  // namespace

void RunToolInThisProcess(const InProcessRun& run) {
  if (!run.console_file.empty()) {
    SendConsoleTo(run.console_file, run.console_appended);
  }
  if (run.error_stream >= 0 && dup2(run.error_stream, STDERR_FILENO) < 0) {
    _exit(kInProcessSetUpFailed);
  }
  if (chdir(run.working_directory.c_str()) != 0) _exit(kInProcessSetUpFailed);
  std::vector<char*> argv = {const_cast<char*>("trovel")};
  for (const char* word : run.words) argv.push_back(const_cast<char*>(word));
  argv.push_back(nullptr);
  // The set-up notes the closed streams as closed and fills them with
  // /dev/null; closing them again leaves the process as the set-up leaves
  // it where nothing could fill them.
  CloseStreams(run.closed_streams);
  platform::PrepareProcess();
  CloseStreams(run.closed_streams);
  const platform::Arguments arguments = platform::CommandArguments(
      static_cast<int>(argv.size() - 1), argv.data());
  if (run.before_run) run.before_run();
  RunTranscoder(WordsFromArguments(arguments.texts, arguments.count));
  platform::EndProcess(kExitSuccess);
}

ErrorStreamPipe::ErrorStreamPipe() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipe for standard error";
    return;
  }
  reader_ = Descriptor(ends[0]);
  writer_ = Descriptor(ends[1]);
}

std::string ErrorStreamPipe::ReadAfterRun() {
  writer_.Close();
  std::string text;
  char block[512];
  ssize_t got = 0;
  while (reader_.get() >= 0 &&
         (got = read(reader_.get(), block, sizeof block)) > 0) {
    text.append(block, static_cast<std::size_t>(got));
  }
  return text;
}

}  // namespace trovel::testing
