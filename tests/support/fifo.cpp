#include "tests/support/fifo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <utility>

#include "tests/support/wait_for.h"

namespace trovel::testing {

int OpenFifoAhead(const std::string& path) {
  return open(path.c_str(), O_RDWR);
}

Fifo::Fifo(std::string path) : path_(std::move(path)) {
  EXPECT_EQ(mkfifo(path_.c_str(), 0666), 0) << "cannot make " << path_;
}

bool Fifo::OpenAhead() {
  held_ = Descriptor(OpenFifoAhead(path_));
  return held_.get() >= 0;
}

void Fifo::Feed(const std::string& bytes) {
  EXPECT_EQ(write(held_.get(), bytes.data(), bytes.size()),
            static_cast<ssize_t>(bytes.size()))
      << "the FIFO took less than was fed";
  fed_ += bytes;
}

bool Fifo::FeedUntilConverted(const std::string& bytes,
                              const std::string& output) {
  Feed(bytes);
  return WaitFor([&] { return SizeOrZero(output) == fed_.size(); });
}

void Fifo::Close() { held_.Close(); }

bool Fifo::HoldOnePageAtMost() {
  return fcntl(held_.get(), F_SETPIPE_SZ, 4096) >= 0;
}

bool Fifo::AwaitFirstByte() {
  if (!drained_.empty()) return true;
  // Bounded, since the test's end, open for writing too, never sees the
  // FIFO's end.
  pollfd ready{held_.get(), POLLIN, 0};
  char first = 0;
  if (poll(&ready, 1, 30000) != 1 || read(held_.get(), &first, 1) != 1) {
    return false;
  }
  drained_ += first;
  return true;
}

std::string Fifo::DrainToEnd() {
  if (!AwaitFirstByte()) {
    ADD_FAILURE() << "the tool wrote nothing into " << path_;
    held_.Close();
    return drained_;
  }
  // A reader of its own, before the test's end goes: the tool, which holds
  // the writing end, then ends the FIFO when it closes it.
  const Descriptor reader(open(path_.c_str(), O_RDONLY));
  EXPECT_GE(reader.get(), 0) << "cannot read " << path_;
  held_.Close();
  char piece[4096];
  ssize_t got = 0;
  while ((got = read(reader.get(), piece, sizeof piece)) > 0) {
    drained_.append(piece, static_cast<std::size_t>(got));
  }
  return drained_;
}

}  // namespace trovel::testing
