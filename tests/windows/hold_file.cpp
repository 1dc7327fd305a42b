// A second Windows program for the end-to-end tests: holds a file open for
// writing, sharing it with readers or with no one, until its standard
// input ends. Usage: trovel_hold_file NAME none|read
#include <windows.h>

#include <string_view>

int main(int argc, char** argv) {
  if (argc != 3) {
    return 2;
  }
  const DWORD sharing =
      std::string_view(argv[2]) == "read" ? FILE_SHARE_READ : 0;
  const HANDLE file = CreateFileA(argv[1], GENERIC_WRITE, sharing, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return 1;
  }
  DWORD count = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "held\n", 5, &count, nullptr);
  char ignored = 0;
  while (
      ReadFile(GetStdHandle(STD_INPUT_HANDLE), &ignored, 1, &count, nullptr) &&
      count > 0) {
  }
  CloseHandle(file);
  return 0;
}
