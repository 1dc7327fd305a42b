// Every text the tool prints and every exit code it ends with. The texts
// (here, in messages.cpp and failures.h) have copies, which change with
// them, each compared with them by a test:
// - tests/support/screens.h, the tests' copy: the screen of every run;
// - man/trovel.1, EXIT STATUS: ManPage.ShowsEveryErrorLine;
// - README.md and packaging/windows/README.txt, their exit codes:
//   Readme.ShowsEveryExitCodeLine, WindowsReadme.ShowsEveryExitCodeLine.
#ifndef TROVEL_FRONTEND_MESSAGES_H_
#define TROVEL_FRONTEND_MESSAGES_H_

// The failures and their error lines are in failures.h.
#include "frontend/failures.h"
#include "platform/process.h"

namespace trovel {

inline constexpr int kExitSuccess = 0;  // also --help, -h and --version
// The usage text ends the run with the code of a keyboard break.
inline constexpr int kExitUsage = platform::kBreakExitCode;

// The three banner lines.
void ShowBanner();

// The usage text, then the end of the process with kExitUsage.
[[noreturn]] void ShowUsage();

// The usage text asked for by name (--help, -h), and after it the batch
// modes, then the end of the process with exit code 0.
[[noreturn]] void ShowHelp();

// Ends the process with exit code 0: after the banner, that is all that
// --version shows.
[[noreturn]] void EndAfterBanner();

// "Conversion in progress..." after an empty line, left open so that
// ShowSuccess or ReportError completes it.
void ShowProgress();

// "done." on the progress line, an empty line, "Everything seems to be OK.".
void ShowSuccess();

}  // namespace trovel

#endif  // TROVEL_FRONTEND_MESSAGES_H_
