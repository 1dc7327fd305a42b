// The five failures of a conversion run and the one way they end it. The
// conversion reports through this header alone; the screens are in
// messages.h.
#ifndef TROVEL_FRONTEND_FAILURES_H_
#define TROVEL_FRONTEND_FAILURES_H_

#include <cstdint>
#include <string_view>

namespace trovel {

// A failure's message and exit code, shown as "** ERROR 2: can't open
// input file.".
struct Failure {
  std::string_view message;
  std::uint8_t code;
};
inline constexpr Failure kNotEnoughMemory{"not enough memory.", 1};
inline constexpr Failure kCantOpenInput{"can't open input file.", 2};
inline constexpr Failure kCantWriteOutput{"can't write output file.", 3};
inline constexpr Failure kReadError{"read error.", 4};
inline constexpr Failure kWriteError{"write error.", 5};

// Every failure, in the order of its code.
inline constexpr Failure kAllFailures[] = {kNotEnoughMemory, kCantOpenInput,
                                           kCantWriteOutput, kReadError,
                                           kWriteError};

// The error line after the progress text, then the end of the process with
// the failure's code. Nothing is closed, deleted or rolled back.
[[noreturn]] void ReportError(const Failure& failure);

// A run refused before anything was printed, because its console is one of
// its files: standard output gets nothing, and the error line alone
// ("** ERROR 3: can't write output file.") goes to standard error, unless
// `error_stream_is_run_file`; then it goes nowhere. Ends the process with
// the failure's code.
[[noreturn]] void ReportErrorAside(const Failure& failure,
                                   bool error_stream_is_run_file);

}  // namespace trovel

#endif  // TROVEL_FRONTEND_FAILURES_H_
