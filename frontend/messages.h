// Every text the tool prints and every exit code it ends with.
#ifndef TROVEL_FRONTEND_MESSAGES_H_
#define TROVEL_FRONTEND_MESSAGES_H_

#include <cstdint>
#include <string_view>

namespace trovel {

inline constexpr int kExitSuccess = 0;  // also --help, -h and --version
inline constexpr int kExitUsage = 255;  // also a keyboard break

// The five failures of a conversion run.
struct Failure {
  std::string_view message;
  std::uint8_t code;
};
inline constexpr Failure kNotEnoughMemory{"not enough memory.", 1};
inline constexpr Failure kCantOpenInput{"can't open input file.", 2};
inline constexpr Failure kCantWriteOutput{"can't write output file.", 3};
inline constexpr Failure kReadError{"read error.", 4};
inline constexpr Failure kWriteError{"write error.", 5};

// The three banner lines.
void ShowBanner();

// The usage text, then the end of the process with exit code 255.
[[noreturn]] void ShowUsage();

// The usage text asked for by name (--help, -h), then the end of the
// process with exit code 0.
[[noreturn]] void ShowHelp();

// The end of the process with exit code 0 after the banner, which is all
// that --version shows.
[[noreturn]] void ShowVersion();

// "Conversion in progress..." after an empty line, left open so that
// ShowSuccess or ReportError completes it.
void ShowProgress();

// "done." on the progress line, an empty line, "Everything seems to be OK.".
void ShowSuccess();

// The error line ("** ERROR 2: can't open input file."), then the end of
// the process with `code`. Nothing is closed, deleted or rolled back.
[[noreturn]] void ReportError(std::string_view message, std::uint8_t code);
[[noreturn]] void ReportError(const Failure& failure);

// A run refused before anything was printed, because its console is one of
// its files: standard output gets nothing, and the error line alone
// ("** ERROR 3: can't write output file.") goes to standard error, unless
// `error_stream_is_run_file`; then it goes nowhere. Ends the process with
// the failure's code.
[[noreturn]] void ReportErrorAside(const Failure& failure,
                                   bool error_stream_is_run_file);

}  // namespace trovel

#endif  // TROVEL_FRONTEND_MESSAGES_H_
