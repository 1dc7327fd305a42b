// The unit tests' entry point. On Windows the C runtime writes "\n" to a
// file or a pipe as CR LF; CMake's test discovery reads the list of tests
// from that output and wants plain LF, so standard output is binary there.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
