#include "transcode/in_place/in_place.h"

#include <algorithm>
#include <optional>

#include "frontend/failures.h"
#include "platform/console.h"
#include "platform/replace.h"
#include "transcode/console_guard.h"
#include "transcode/convert_file.h"
#include "transcode/verdict/verdict.h"

namespace trovel {
namespace {

using platform::CopyBeside;
using platform::FileIdentity;
using platform::FileToReplace;
using platform::OpenedToReplace;
using platform::ReplacedStatus;

constexpr InPlaceResult Done(std::string_view result) {
  return {nullptr, result};
}
constexpr InPlaceResult Refused(std::string_view reason) {
  return {&kRefused, reason};
}
constexpr InPlaceResult kReadFailed{&kReadError, ""};
constexpr InPlaceResult kWriteFailed{&kWriteError, ""};

constexpr std::string_view kChangedMeanwhile =
    "another program changed it meanwhile";

InPlaceResult WhyNotOpened(OpenedToReplace opened) {
  switch (opened) {
    case OpenedToReplace::kMissing:
      return {&kCantOpenInput, "no such file"};
    case OpenedToReplace::kDirectory:
      return Refused("a directory");
    case OpenedToReplace::kSymbolicLink:
      return Refused("a symbolic link; name its target");
    case OpenedToReplace::kOtherKind:
      return Refused("not a regular file");
    case OpenedToReplace::kHeldOpen:
      return Refused("another program holds it open");
    case OpenedToReplace::kOpened:
    case OpenedToReplace::kCannotOpen:
      break;
  }
  return {&kCantOpenInput, ""};
}

// What the verdict makes of a file: converted, left as it is (already in
// the target code page, or nothing above 0x7F), or refused. --force lifts
// only the refusal, so a file in the target code page is never converted
// twice.
enum class Step { kConvert, kLeave, kRefuse };
struct Decision {
  Step step;
  std::string_view reason;
};

Decision DecideByVerdict(Verdict verdict, const InPlaceSettings& settings) {
  const Verdict source = settings.back ? Verdict::kCp1251 : Verdict::kCp866;
  const Verdict target = settings.back ? Verdict::kCp866 : Verdict::kCp1251;
  const std::string_view converted = settings.back
                                         ? "converted from 1251 to 866"
                                         : "converted from 866 to 1251";
  if (verdict == source) return {Step::kConvert, converted};
  if (verdict == target) {
    return {Step::kLeave, settings.back ? "already in 866" : "already in 1251"};
  }
  if (verdict == Verdict::kAscii) {
    return {Step::kLeave, "nothing to convert (ascii)"};
  }
  if (settings.force) return {Step::kConvert, converted};
  if (verdict == Verdict::kUtf8) {
    return {Step::kRefuse, "utf-8; --force converts it"};
  }
  return {Step::kRefuse, "unsure of its code page; --force converts it"};
}

// Nothing that a finished copy would drop happened to the file while it
// was read: the same file, size, times, mode, owner, group and links.
bool Unchanged(const ReplacedStatus& before, const ReplacedStatus& now) {
  const platform::FileAttributes& was = before.identity.attributes;
  const platform::FileAttributes& is = now.identity.attributes;
  return before.identity.volume == now.identity.volume &&
         before.identity.index == now.identity.index && was.size == is.size &&
         was.modified_ns == is.modified_ns && was.changed_ns == is.changed_ns &&
         was.mode == is.mode && was.owner == is.owner &&
         was.group == is.group && was.links == is.links;
}

// The copy holds what it was given: the system may quietly drop a set-id
// bit that its owner may not have.
bool KeptOnCopy(const ReplacedStatus& file, const ReplacedStatus& copy) {
  constexpr std::uint32_t kPermissionBits = 07777;
  const platform::FileAttributes& was = file.identity.attributes;
  const platform::FileAttributes& is = copy.identity.attributes;
  return was.owner == is.owner && was.group == is.group &&
         (was.mode & kPermissionBits) == (is.mode & kPermissionBits);
}

// The verdict of --check on a file, gathered block by block. The first
// pass reads until the file ends, or only until the evidence so far says
// the file is in the source code page: the conversion then starts from
// the first byte and the judge goes on with the blocks it has not seen,
// so that a file to convert is read once more by a block or so, not
// twice.
class FileJudge {
 public:
  explicit FileJudge(Verdict source) : source_(source) {}

  // False on a read error.
  bool FirstPass(const FileToReplace& file, std::uint8_t* block) {
    for (;;) {
      std::size_t count = 0;
      if (!platform::ReadBlock(file.file, block, BlockSize, &count)) {
        return false;
      }
      if (count == 0) {
        whole_file_seen_ = true;
        return true;
      }
      judge_.Add(block, count);
      seen_ += count;
      if (judge_.Result() == source_) return true;
    }
  }

  bool whole_file_seen() const { return whole_file_seen_; }
  std::uint64_t bytes_seen() const { return seen_; }
  Verdict Result() const { return judge_.Result(); }

  // For the conversion's block loop: the blocks beyond those seen.
  BlockWatch GoOnWhileConverting() {
    passed_ = 0;
    return {[](void* watcher, const std::uint8_t* bytes, std::size_t count) {
              static_cast<FileJudge*>(watcher)->SeeAgain(bytes, count);
            },
            this};
  }

 private:
  void SeeAgain(const std::uint8_t* bytes, std::size_t count) {
    const std::uint64_t end = passed_ + count;
    if (end > seen_) {
      const std::uint64_t skip = seen_ > passed_ ? seen_ - passed_ : 0;
      judge_.Add(bytes + skip, static_cast<std::size_t>(count - skip));
      seen_ = end;
    }
    passed_ = end;
  }

  Verdict source_;
  TextJudge judge_;
  std::uint64_t seen_ = 0;    // bytes given to the judge
  std::uint64_t passed_ = 0;  // bytes of the conversion so far
  bool whole_file_seen_ = false;
};

// The copy filled, given all the file keeps, flushed and renamed over the
// file. Until the rename, any failure leaves the file as it was.
class Replacement {
 public:
  Replacement(FileToReplace* file, std::uint8_t* block, bool back)
      : file_(*file), block_(block), back_(back) {}
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement() {
    if (copy_.file != platform::kNoFile || !copy_.name.empty()) {
      platform::RemoveCopy(file_, &copy_);
    }
  }

  // The conversion into the copy: nothing once it is filled, else what
  // ended it (a failure, or a file changed meanwhile). Owner and group
  // come first: a file that would be given away is refused before it is
  // converted.
  std::optional<InPlaceResult> Fill(const BlockWatch& watch) {
    if (!platform::Rewind(file_)) return kReadFailed;
    if (!platform::CreateCopyBeside(file_, &copy_)) {
      return Refused("no file can be created beside it");
    }
    if (!platform::GiveOwnerAndGroup(file_, copy_)) {
      return Refused("its owner or group cannot be kept");
    }
    const BlocksConverted converted =
        ConvertBlocks(file_.file, copy_.file, block_, back_, watch);
    if (converted.failure != nullptr) {
      return InPlaceResult{converted.failure, ""};
    }
    if (converted.bytes != file_.status.identity.attributes.size) {
      return Refused(kChangedMeanwhile);
    }
    return std::nullopt;
  }

  // What the file keeps, given to the filled copy; then the copy on the
  // disk, the file checked once more, and the rename. `converted` is the
  // line of a file that ends converted.
  InPlaceResult PutInPlace(std::string_view converted,
                           FileIdentity* replacement) {
    if (!platform::CopyExtendedAttributes(file_, copy_)) {
      return Refused("its extended attributes cannot be kept");
    }
    ReplacedStatus copy_status;
    if (!platform::GiveModeAndTimes(file_, copy_) ||
        !platform::StatusOfCopy(copy_, &copy_status) ||
        !KeptOnCopy(file_.status, copy_status)) {
      return Refused("its mode or times cannot be kept");
    }
    if (!platform::FlushCopy(copy_)) return kWriteFailed;
    ReplacedStatus now;
    if (!platform::StatusNow(file_, &now) || !Unchanged(file_.status, now) ||
        !platform::NameStillReaches(file_)) {
      return Refused(kChangedMeanwhile);
    }
    if (!platform::PutCopyInPlace(&file_, &copy_)) return kWriteFailed;
    *replacement = copy_status.identity;
    if (!platform::FlushDirectory(file_)) {
      return {&kWriteError, "converted, but not yet on the disk"};
    }
    return Done(converted);
  }

 private:
  FileToReplace& file_;
  std::uint8_t* block_;
  bool back_;
  CopyBeside copy_;
};

// The line of a file that the decision leaves or refuses; nothing for one
// it converts.
std::optional<InPlaceResult> UnlessConverted(const Decision& decision) {
  switch (decision.step) {
    case Step::kLeave:
      return Done(decision.reason);
    case Step::kRefuse:
      return Refused(decision.reason);
    case Step::kConvert:
      break;
  }
  return std::nullopt;
}

// A file open, locked and unchanged so far: judged, then converted or
// left. A file judged whole before any copy exists is left or refused
// with no copy made; one whose first blocks already read as the source
// code page is judged to its end while it is converted, and the copy is
// used only if the whole verdict still says so.
InPlaceResult JudgeAndConvert(FileToReplace* file,
                              const InPlaceSettings& settings,
                              std::uint8_t* block, FileIdentity* replacement) {
  FileJudge judge(settings.back ? Verdict::kCp1251 : Verdict::kCp866);
  if (!judge.FirstPass(*file, block)) return kReadFailed;
  const bool judged = judge.whole_file_seen();
  if (judged) {
    if (judge.bytes_seen() != file->status.identity.attributes.size) {
      return Refused(kChangedMeanwhile);
    }
    if (const auto line =
            UnlessConverted(DecideByVerdict(judge.Result(), settings))) {
      return *line;
    }
  }
  Replacement replacement_of(file, block, settings.back);
  if (const auto ended = replacement_of.Fill(
          judged ? BlockWatch{} : judge.GoOnWhileConverting())) {
    return *ended;
  }
  const Decision decision = DecideByVerdict(judge.Result(), settings);
  if (const auto line = UnlessConverted(decision)) return *line;
  return replacement_of.PutInPlace(decision.reason, replacement);
}

}  // namespace

bool InPlaceRun::HandledBefore(const FileIdentity& identity) const {
  return std::any_of(handled_.begin(), handled_.end(),
                     [&identity](const FileIdentity& handled) {
                       return handled.volume == identity.volume &&
                              handled.index == identity.index;
                     });
}

// The lock comes before anything is read, so that two runs on one file
// never both convert it; the file's status from its open is the one that
// the end compares with.
InPlaceResult InPlaceRun::Convert(const char* name) {
  FileToReplace file;
  const OpenedToReplace opened = platform::OpenFileToReplace(name, &file);
  if (opened != OpenedToReplace::kOpened) return WhyNotOpened(opened);
  InPlaceResult result;
  FileIdentity replacement;
  const FileIdentity& identity = file.status.identity;
  if (HandledBefore(identity)) {
    result = Done("named before");
  } else if (identity.attributes.links > 1) {
    result = Refused("it has other hard links");
  } else if (MayBeOneFile(platform::StandardOutputAtStart(), identity) ||
             MayBeOneFile(platform::StandardErrorAtStart(), identity)) {
    result = Refused("standard output or error is this file");
  } else if (!platform::HoldAgainstOtherRuns(file)) {
    result = Refused("another run of trovel holds it");
  } else {
    result = JudgeAndConvert(&file, settings_, block_, &replacement);
    handled_.push_back(identity);
    if (replacement.index != 0 || replacement.volume != 0) {
      handled_.push_back(replacement);
    }
  }
  platform::CloseFileToReplace(&file);
  return result;
}

}  // namespace trovel
