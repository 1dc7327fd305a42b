// A directory seen through a FUSE mount that numbers files by path, as
// share mounts do (tests/fuse/path_numbered_fs.cpp): a hard link, or on a
// mount that ignores letter case another case of a name, shows another
// inode number for the same file. The file system runs in the foreground
// for one test and is unmounted at its end.
#ifndef TROVEL_TESTS_E2E_PATH_NUMBERING_MOUNT_H_
#define TROVEL_TESTS_E2E_PATH_NUMBERING_MOUNT_H_

#include <linux/magic.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "tests/e2e/harness.h"

namespace trovel::testing {

// Which mount a row runs on.
enum class Mount { kNone, kPathNumbered, kPathNumberedIgnoringCase };

// Why a path-numbering mount cannot be made here; empty when it can.
inline std::string WhyNoPathNumberingMount() {
  if (*TROVEL_TEST_FS == '\0') {
    return "the test file system was not built (libfuse3 and pkg-config "
           "missing at configure time)";
  }
  if (access("/dev/fuse", R_OK | W_OK) != 0) {
    return "/dev/fuse is missing";
  }
  return "";
}

inline bool IsFuseMount(const std::string& path) {
  struct statfs file_system {};
  return statfs(path.c_str(), &file_system) == 0 &&
         file_system.f_type == FUSE_SUPER_MAGIC;
}

class PathNumberingMount {
 public:
  // Shows `source` at a mount point of its own.
  PathNumberingMount(const std::string& source, Mount mount) {
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive the test
      const char* const ignore_case =
          mount == Mount::kPathNumberedIgnoringCase ? "--ignore-case" : nullptr;
      if (ignore_case != nullptr) {
        execl(TROVEL_TEST_FS, TROVEL_TEST_FS, ignore_case, source.c_str(),
              point_.path().c_str(), static_cast<char*>(nullptr));
      } else {
        execl(TROVEL_TEST_FS, TROVEL_TEST_FS, source.c_str(),
              point_.path().c_str(), static_cast<char*>(nullptr));
      }
      _exit(127);
    }
    mounted_ = pid_ > 0 &&
               WaitFor([&] { return IsFuseMount(point_.path()) || Ended(); }) &&
               IsFuseMount(point_.path());
  }
  PathNumberingMount(const PathNumberingMount&) = delete;
  PathNumberingMount& operator=(const PathNumberingMount&) = delete;

  // SIGTERM makes libfuse unmount and end; a mount left behind by a file
  // system that could not is detached.
  ~PathNumberingMount() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (IsFuseMount(point_.path())) umount2(point_.path().c_str(), MNT_DETACH);
  }

  bool mounted() const { return mounted_; }
  std::string operator/(const std::string& name) const { return point_ / name; }
  const std::string& path() const { return point_.path(); }

 private:
  bool Ended() {
    ended_ = ended_ || waitpid(pid_, nullptr, WNOHANG) == pid_;
    return ended_;
  }

  ScratchDirectory point_;
  pid_t pid_ = -1;
  bool ended_ = false;
  bool mounted_ = false;
};

// Where a row's run is made: the scratch directory itself, or that
// directory seen through a path-numbering mount (with the reason when
// there is none here; a mount that fails where it could be made fails the
// test as well).
class RunPlace {
 public:
  RunPlace(const ScratchDirectory& dir, Mount mount) : dir_(dir) {
    if (mount == Mount::kNone) return;
    if (ToolIsWindowsProgram()) {
      why_not_ = std::string(kLinuxOnly) + "FUSE mounts";
      return;
    }
    why_not_ = WhyNoPathNumberingMount();
    if (!why_not_.empty()) return;
    mount_.emplace(dir.path(), mount);
    if (!mount_->mounted()) {
      why_not_ = "the FUSE file system did not mount";
      ADD_FAILURE() << why_not_;
    }
  }
  const std::string& why_not() const { return why_not_; }
  const std::string& path() const {
    return mount_ ? mount_->path() : dir_.path();
  }

 private:
  const ScratchDirectory& dir_;
  std::optional<PathNumberingMount> mount_;
  std::string why_not_;
};

}  // namespace trovel::testing

#endif  // TROVEL_TESTS_E2E_PATH_NUMBERING_MOUNT_H_
