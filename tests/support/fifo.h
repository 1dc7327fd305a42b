// A FIFO among the files of a run, and the test's end of it: the one way a
// test feeds a run's input through a FIFO, or drains its output from one.
#ifndef TROVEL_TESTS_SUPPORT_FIFO_H_
#define TROVEL_TESTS_SUPPORT_FIFO_H_

#include <string>

#include "tests/support/files.h"

namespace trovel::testing {

// Opens a FIFO for reading and writing, which Linux allows with no other
// end open: held from before the tool starts, it lets the tool's open of
// either end return at once. Wine opens a FIFO without waiting for a
// writer, and would otherwise find its end at once. -1 when it cannot be
// opened.
int OpenFifoAhead(const std::string& path);

class Fifo {
 public:
  // Makes the FIFO at `path`; nothing holds it open yet.
  explicit Fifo(std::string path);
  Fifo(const Fifo&) = delete;
  Fifo& operator=(const Fifo&) = delete;

  // Opens the test's end before the tool starts (OpenFifoAhead); whether
  // it opened.
  bool OpenAhead();

  // The run's input. Writes `bytes` whole into the FIFO.
  void Feed(const std::string& bytes);
  // Feeds `bytes`, then waits until `output` holds all that was fed: the
  // tool has converted them and waits for more. Whether it came.
  bool FeedUntilConverted(const std::string& bytes, const std::string& output);
  // Closes the test's end, which ends the run's input.
  void Close();
  // All that was fed, in order.
  const std::string& fed() const { return fed_; }

  // The run's output. Lets the FIFO hold one page at the most, so that a
  // tool writing a block waits in that write until the test reads.
  bool HoldOnePageAtMost();
  // Waits, 30 s at the most, for the tool's first byte; whether it came.
  bool AwaitFirstByte();
  // Reads what the tool writes until it closes the FIFO (after its first
  // byte, awaited first); returns all that came out.
  std::string DrainToEnd();

 private:
  std::string path_;
  Descriptor held_;
  std::string fed_;
  std::string drained_;
};

}  // namespace trovel::testing

#endif  // TROVEL_TESTS_SUPPORT_FIFO_H_
