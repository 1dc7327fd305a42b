// The one way a test watches a run for the run invariant: the files as
// they were before, the run, the files as they are after. Every test that
// checks the invariant, unit and end-to-end alike, goes through Observe.
#ifndef TROVEL_TESTS_SUPPORT_OBSERVE_H_
#define TROVEL_TESTS_SUPPORT_OBSERVE_H_

#include <sys/stat.h>

#include <optional>
#include <string>
#include <utility>

#include "tests/support/files.h"
#include "tests/support/reference_mapping.h"
#include "tests/support/run_invariant.h"

namespace trovel::testing {

// The files a run may touch.
struct Watched {
  std::string directory;  // whose entries must stay; empty: not watched
  std::string input;      // read back after the run; empty: not ours
  std::string output;     // a path, which may be a device or a FIFO;
                          // empty: no file of its own is watched
  Direction direction = Direction::kDos2Win;
};

// How a run ended, and what only the run itself could see.
struct RunEnd {
  int exit_code = -1;                 // -1: the process did not exit
  std::optional<std::string> screen;  // after the banner; nullopt: not seen
  // The input's side. What the input held while the run read it, when
  // that is not what its file held before the run (a FIFO fed by the test,
  // a file it changed).
  std::optional<std::string> source;
  // Only for a test that itself changes or removes the input during the
  // run: what it left at the input's name (nullopt: it removed the name).
  // The input must then hold that after the run, not what it held before.
  bool input_changed = false;
  FileState input_left;
  // The output's side. What an output FIFO gave out, which stands for the
  // output after the run.
  std::optional<std::string> delivered;
  // Or, only for a test that itself changes or removes the output during
  // the run: what it left at the output's name (nullopt: it removed the
  // name). The output must then hold that after the run, and what the run
  // wrote into the file it had open is no longer there to check.
  bool output_changed = false;
  FileState output_left;
};

class Observer {
 public:
  // Takes the snapshot before the run.
  explicit Observer(Watched watched) : watched_(std::move(watched)) {
    if (!watched_.input.empty()) {
      const FileState input = RegularFileBytes(watched_.input);
      before_.input_was_there = input.has_value();
      before_.input_expected = input;
      before_.source = input.value_or("");
    }
    before_.direction = watched_.direction;
    if (!watched_.output.empty()) {
      before_.output_kept = KeepsContent(watched_.output);
      before_.output_before = RegularFileBytes(watched_.output);
    }
    if (!watched_.directory.empty()) {
      before_.entries_before = EntriesOf(watched_.directory);
    }
  }

  // Takes the snapshot after the run and puts both together.
  RunEvidence After(const RunEnd& end) const {
    RunEvidence run = before_;
    run.exit_code = end.exit_code;
    run.screen = end.screen;
    if (end.source) run.source = *end.source;
    if (end.input_changed) run.input_expected = end.input_left;
    if (!watched_.input.empty()) {
      run.input_after = RegularFileBytes(watched_.input);
    }
    if (!watched_.output.empty()) {
      run.output_after = RegularFileBytes(watched_.output);
    }
    if (end.delivered) {
      run.output_kept = true;
      run.output_after = end.delivered;
    }
    run.output_changed = end.output_changed;
    if (end.output_changed) run.output_left = end.output_left;
    if (!watched_.directory.empty()) {
      run.entries_after = EntriesOf(watched_.directory);
    }
    return run;
  }

 private:
  // A file that is regular after following links, or no file at all, keeps
  // what is written into it; a device or a FIFO does not.
  static bool KeepsContent(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode);
  }

  Watched watched_;
  RunEvidence before_;
};

// Runs `run` (which returns a RunEnd) between the two snapshots.
template <typename Run>
RunEvidence Observe(const Watched& watched, Run&& run) {
  const Observer observer(watched);
  return observer.After(std::forward<Run>(run)());
}

}  // namespace trovel::testing

#endif  // TROVEL_TESTS_SUPPORT_OBSERVE_H_
