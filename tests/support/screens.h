// The console texts, with CR LF line breaks: the banner's shape, and the
// texts after it as a run ends: success, the usage text, an error, a
// keyboard break. The tests' copy of the tool's texts, one of those that
// frontend/messages.h lists.
#ifndef TROVEL_TESTS_SUPPORT_SCREENS_H_
#define TROVEL_TESTS_SUPPORT_SCREENS_H_

#include <string>

namespace trovel::testing {

inline constexpr char kProgressLine[] = "\r\nConversion in progress...";
inline constexpr char kSuccessScreenTail[] =
    "\r\nConversion in progress...done.\r\n\r\nEverything seems to be OK.\r\n";
inline constexpr char kUsageScreenTail[] =
    "\r\n"
    "Simple Dos2Win/Win2Dos file transcoder.\r\n"
    "\r\n"
    "Syntax: TROVEL <infile>[.TXT] [<outfile>] [/BACK]\r\n"
    "\r\n"
    "       <infile>  - input file (default extension is TXT);\r\n"
    "       <outfile> - output file (optional);\r\n"
    "       /BACK     - use this switch to force Win2Dos conversion\r\n"
    "                   (default is Dos2Win).\r\n"
    "\r\n";

// What --help and -h show after the banner: the usage text, then the
// batch modes.
inline const std::string kHelpScreenTail =
    std::string(kUsageScreenTail) +
    "Syntax: TROVEL --check [--] <file>...\r\n"
    "\r\n"
    "       tells the code page of each file, one line for each:\r\n"
    "       866, 1251, ascii, utf-8 or unsure.\r\n"
    "\r\n"
    "Syntax: TROVEL --in-place [--force] [/BACK] [--] <file>...\r\n"
    "\r\n"
    "       converts each file in 866 (with /BACK: in 1251) where it is,\r\n"
    "       keeping its owner, mode and times; leaves one already\r\n"
    "       converted or in ascii as it is; refuses any other\r\n"
    "       (--force: converts it too).\r\n"
    "\r\n";

inline std::string ErrorScreenTail(int code, const std::string& message) {
  return std::string(kProgressLine) + "\r\n** ERROR " + std::to_string(code) +
         ": " + message + "\r\n";
}

// The message of each error code of a conversion, 1 to 5; empty otherwise.
inline std::string ErrorMessage(int code) {
  switch (code) {
    case 1:
      return "not enough memory.";
    case 2:
      return "can't open input file.";
    case 3:
      return "can't write output file.";
    case 4:
      return "read error.";
    case 5:
      return "write error.";
    default:
      return "";
  }
}

// The error line alone, as standard error shows it when a run is refused
// before its banner.
inline std::string ErrorLine(int code) {
  return "** ERROR " + std::to_string(code) + ": " + ErrorMessage(code) +
         "\r\n";
}

// The first line of the banner.
extern const char kBannerFirstLine[];

// Splits off the three banner lines, checking their shape: the first as
// documented, the second naming the build date, the third non-empty.
// Returns the text after the banner.
std::string AfterBanner(const std::string& console);

}  // namespace trovel::testing

#endif  // TROVEL_TESTS_SUPPORT_SCREENS_H_
