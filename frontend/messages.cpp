#include "frontend/messages.h"

#include <string>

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

constexpr std::string_view kProgress =
    TROVEL_CRLF
    "Conversion in progress...";

constexpr std::string_view kSuccess =
    "done." TROVEL_CRLF
    TROVEL_CRLF
    "Everything seems to be OK." TROVEL_CRLF;
// clang-format on

#undef TROVEL_CRLF

}  // namespace

void ShowBanner() { platform::WriteConsole(kBanner); }

void ShowUsage() {
  platform::WriteConsole(kUsage);
  platform::EndProcess(kExitUsage);
}

void ShowHelp() {
  platform::WriteConsole(kUsage);
  platform::EndProcess(kExitSuccess);
}

void ShowVersion() { platform::EndProcess(kExitSuccess); }

void ShowProgress() { platform::WriteConsole(kProgress); }

void ShowSuccess() { platform::WriteConsole(kSuccess); }

void ReportError(const Failure& failure) {
  std::string line = "\r\n** ERROR ";
  line.append(std::to_string(failure.code))
      .append(": ")
      .append(failure.message)
      .append("\r\n");
  platform::WriteConsole(line);
  platform::EndProcess(failure.code);
}

}  // namespace trovel
