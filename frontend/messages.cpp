#include "frontend/messages.h"

#include <charconv>
#include <cstddef>

#include "frontend/failures.h"
#include "platform/console.h"
#include "platform/process.h"

#ifndef TROVEL_BUILD_DATE
#error "TROVEL_BUILD_DATE (YYYY-MM-DD) must come from the build system"
#endif

namespace trovel {
namespace {

// Console line breaks are CR LF wherever the tool runs.
#define TROVEL_CRLF "\r\n"

// clang-format off
constexpr std::string_view kBanner =
    "TROVELLINE  version 1.02" TROVEL_CRLF
    "Written 2026-12-22 by the TROVEL developers; built " TROVEL_BUILD_DATE "." TROVEL_CRLF
    "Copyright (c) 2026 the TROVEL developers. MIT licence, see LICENSE." TROVEL_CRLF;

constexpr std::string_view kUsage =
    TROVEL_CRLF
    "Simple Dos2Win/Win2Dos file transcoder." TROVEL_CRLF
    TROVEL_CRLF
    "Syntax: TROVEL <infile>[.TXT] [<outfile>] [/BACK]" TROVEL_CRLF
    TROVEL_CRLF
    "       <infile>  - input file (default extension is TXT);" TROVEL_CRLF
    "       <outfile> - output file (optional);" TROVEL_CRLF
    "       /BACK     - use this switch to force Win2Dos conversion" TROVEL_CRLF
    "                   (default is Dos2Win)." TROVEL_CRLF
    TROVEL_CRLF;

// After the usage text, --help tells of the batch modes.
constexpr std::string_view kBatchModes =
    "Syntax: TROVEL --check [--] <file>..." TROVEL_CRLF
    TROVEL_CRLF
    "       tells the code page of each file, one line for each:" TROVEL_CRLF
    "       866, 1251, ascii, utf-8 or unsure." TROVEL_CRLF
    TROVEL_CRLF
    "Syntax: TROVEL --in-place [--force] [/BACK] [--] <file>..." TROVEL_CRLF
    TROVEL_CRLF
    "       converts each file in 866 (with /BACK: in 1251) where it is," TROVEL_CRLF
    "       keeping its owner, mode and times; leaves one already" TROVEL_CRLF
    "       converted or in ascii as it is; refuses any other" TROVEL_CRLF
    "       (--force: converts it too)." TROVEL_CRLF
    TROVEL_CRLF;

constexpr std::string_view kProgress =
    TROVEL_CRLF
    "Conversion in progress...";

constexpr std::string_view kSuccess =
    "done." TROVEL_CRLF
    TROVEL_CRLF
    "Everything seems to be OK." TROVEL_CRLF;
// clang-format on

#undef TROVEL_CRLF

// "** ERROR ", the code, ": ", the message and a line break, after
// `start`, in fixed storage: the report of a run short of memory must not
// need memory.
struct ErrorLine {
  char bytes[256];
  std::size_t length = 0;
};

void Append(ErrorLine* line, std::string_view piece) {
  line->length +=
      piece.copy(line->bytes + line->length, sizeof line->bytes - line->length);
}

ErrorLine MakeErrorLine(std::string_view start, std::string_view message,
                        std::uint8_t code) {
  ErrorLine line;
  Append(&line, start);
  Append(&line, "** ERROR ");
  char digits[3];  // an 8-bit code has at most three
  const char* const end =
      std::to_chars(digits, digits + sizeof digits, code).ptr;
  Append(&line,
         std::string_view(digits, static_cast<std::size_t>(end - digits)));
  Append(&line, ": ");
  Append(&line, message);
  Append(&line, "\r\n");
  return line;
}

}  // namespace

void ShowBanner() { platform::WriteConsole(kBanner); }

void ShowUsage() {
  platform::WriteConsole(kUsage);
  platform::EndProcess(kExitUsage);
}

void ShowHelp() {
  platform::WriteConsole(kUsage);
  platform::WriteConsole(kBatchModes);
  platform::EndProcess(kExitSuccess);
}

void EndAfterBanner() { platform::EndProcess(kExitSuccess); }

void ShowProgress() { platform::WriteConsole(kProgress); }

void ShowSuccess() { platform::WriteConsole(kSuccess); }

void ReportError(const Failure& failure) {
  // The line break first ends the progress line.
  const ErrorLine line = MakeErrorLine("\r\n", failure.message, failure.code);
  platform::WriteConsole(std::string_view(line.bytes, line.length));
  platform::EndProcess(failure.code);
}

void ReportErrorAside(const Failure& failure, bool error_stream_is_run_file) {
  if (!error_stream_is_run_file) {
    const ErrorLine line = MakeErrorLine("", failure.message, failure.code);
    platform::WriteErrorStream(std::string_view(line.bytes, line.length));
  }
  platform::EndProcess(failure.code);
}

}  // namespace trovel
