// A pass-through file system for the tests, as share mounts are: every
// path is numbered by libfuse's high-level interface itself (no use_ino),
// so two names of one file, a hard link or another letter case, show two
// inode numbers, while their other attributes are those of the one file
// beneath. With --ignore-case a name also finds its file in another case,
// as a share of a Windows machine does.
//
// By default the kernel keeps no attribute or name: each query reaches
// the file system. With --keep-attributes it keeps them as libfuse's own
// defaults have it (names and attributes for a second, per path), with
// --keep-attributes=SECONDS for that long: then one name of a file can
// show its attributes older than another, as on sshfs and share mounts.
//
//   trovel_test_fs [--ignore-case] [--keep-attributes[=SECONDS]]
//                  SOURCE MOUNTPOINT
//
// Runs in the foreground, single-threaded, until it is unmounted or gets
// SIGTERM (libfuse then unmounts it).
#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string source_root;
bool ignore_case = false;

// How the kernel keeps what it was told.
enum class Keeping { kNothing, kLibfuseDefaults, kSeconds };
Keeping keeping = Keeping::kNothing;
double keeping_seconds = 0;

// The entry of `directory` whose name is `name` in another letter case;
// `name` itself when there is none.
std::string EntryInAnyCase(const std::string& directory,
                           const std::string& name) {
  DIR* entries = opendir(directory.c_str());
  if (entries == nullptr) return name;
  std::string found = name;
  while (const dirent* entry = readdir(entries)) {
    if (strcasecmp(entry->d_name, name.c_str()) == 0) {
      found = entry->d_name;
      break;
    }
  }
  closedir(entries);
  return found;
}

// The path beneath SOURCE that a path of the mount names.
std::string Beneath(const char* path) {
  if (!ignore_case) return source_root + path;
  std::string resolved = source_root;
  const std::string rest = path;
  std::size_t start = 1;
  while (start < rest.size()) {
    std::size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    const std::string part = rest.substr(start, end - start);
    std::string exact = resolved;
    exact.append("/").append(part);
    struct stat status {};
    if (lstat(exact.c_str(), &status) == 0) {
      resolved = std::move(exact);
    } else {
      const std::string entry = EntryInAnyCase(resolved, part);
      resolved.append("/").append(entry);
    }
    start = end + 1;
  }
  return resolved;
}

int Result(int result) { return result < 0 ? -errno : result; }

int GetAttributes(const char* path, struct stat* status, fuse_file_info* file) {
  if (file != nullptr) {
    return Result(fstat(static_cast<int>(file->fh), status));
  }
  return Result(lstat(Beneath(path).c_str(), status));
}

int ReadLink(const char* path, char* buffer, std::size_t size) {
  const ssize_t got = readlink(Beneath(path).c_str(), buffer, size - 1);
  if (got < 0) return -errno;
  buffer[got] = '\0';
  return 0;
}

int ReadDirectory(const char* path, void* buffer, fuse_fill_dir_t fill,
                  off_t /*offset*/, fuse_file_info* /*file*/,
                  fuse_readdir_flags /*flags*/) {
  DIR* entries = opendir(Beneath(path).c_str());
  if (entries == nullptr) return -errno;
  while (const dirent* entry = readdir(entries)) {
    fill(buffer, entry->d_name, nullptr, 0,
         static_cast<fuse_fill_dir_flags>(0));
  }
  closedir(entries);
  return 0;
}

int MakeNode(const char* path, mode_t mode, dev_t device) {
  return Result(mknod(Beneath(path).c_str(), mode, device));
}
int MakeDirectory(const char* path, mode_t mode) {
  return Result(mkdir(Beneath(path).c_str(), mode));
}
int Unlink(const char* path) { return Result(unlink(Beneath(path).c_str())); }
int RemoveDirectory(const char* path) {
  return Result(rmdir(Beneath(path).c_str()));
}
int Symlink(const char* target, const char* path) {
  return Result(symlink(target, Beneath(path).c_str()));
}
int Rename(const char* from, const char* to, unsigned int flags) {
  if (flags != 0) return -EINVAL;
  return Result(rename(Beneath(from).c_str(), Beneath(to).c_str()));
}
int Link(const char* from, const char* to) {
  return Result(link(Beneath(from).c_str(), Beneath(to).c_str()));
}
int ChangeMode(const char* path, mode_t mode, fuse_file_info* /*file*/) {
  return Result(chmod(Beneath(path).c_str(), mode));
}
int ChangeOwner(const char* path, uid_t user, gid_t group,
                fuse_file_info* /*file*/) {
  return Result(lchown(Beneath(path).c_str(), user, group));
}
int Truncate(const char* path, off_t size, fuse_file_info* file) {
  if (file != nullptr) {
    return Result(ftruncate(static_cast<int>(file->fh), size));
  }
  return Result(truncate(Beneath(path).c_str(), size));
}
int SetTimes(const char* path, const timespec times[2],
             fuse_file_info* /*file*/) {
  return Result(
      utimensat(AT_FDCWD, Beneath(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int Create(const char* path, mode_t mode, fuse_file_info* file) {
  const int fd = open(Beneath(path).c_str(), file->flags, mode);
  if (fd < 0) return -errno;
  file->fh = static_cast<std::uint64_t>(fd);
  return 0;
}
int Open(const char* path, fuse_file_info* file) {
  const int fd = open(Beneath(path).c_str(), file->flags);
  if (fd < 0) return -errno;
  file->fh = static_cast<std::uint64_t>(fd);
  return 0;
}
int Read(const char* /*path*/, char* buffer, std::size_t size, off_t offset,
         fuse_file_info* file) {
  const ssize_t got = pread(static_cast<int>(file->fh), buffer, size, offset);
  return got < 0 ? -errno : static_cast<int>(got);
}
int Write(const char* /*path*/, const char* buffer, std::size_t size,
          off_t offset, fuse_file_info* file) {
  const ssize_t put = pwrite(static_cast<int>(file->fh), buffer, size, offset);
  return put < 0 ? -errno : static_cast<int>(put);
}
int FileSystemStatus(const char* path, struct statvfs* status) {
  return Result(statvfs(Beneath(path).c_str(), status));
}
int Release(const char* /*path*/, fuse_file_info* file) {
  close(static_cast<int>(file->fh));
  return 0;
}

// Unless told to keep them, no attribute or name is kept in the kernel's
// cache: each query sees the files beneath as they are now.
void* Init(fuse_conn_info* /*connection*/, fuse_config* config) {
  config->use_ino = 0;
  if (keeping == Keeping::kNothing) {
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
  } else if (keeping == Keeping::kSeconds) {
    config->entry_timeout = keeping_seconds;
    config->attr_timeout = keeping_seconds;
  }
  return nullptr;
}

fuse_operations Operations() {
  fuse_operations operations{};
  operations.getattr = GetAttributes;
  operations.readlink = ReadLink;
  operations.mknod = MakeNode;
  operations.mkdir = MakeDirectory;
  operations.unlink = Unlink;
  operations.rmdir = RemoveDirectory;
  operations.symlink = Symlink;
  operations.rename = Rename;
  operations.link = Link;
  operations.chmod = ChangeMode;
  operations.chown = ChangeOwner;
  operations.truncate = Truncate;
  operations.open = Open;
  operations.read = Read;
  operations.write = Write;
  operations.statfs = FileSystemStatus;
  operations.release = Release;
  operations.readdir = ReadDirectory;
  operations.init = Init;
  operations.create = Create;
  operations.utimens = SetTimes;
  return operations;
}

// --keep-attributes, or --keep-attributes=SECONDS with more than 0
// seconds; false for any other word.
bool ReadKeepingOption(const char* word) {
  constexpr char kOption[] = "--keep-attributes";
  constexpr std::size_t kLength = sizeof kOption - 1;
  if (std::strncmp(word, kOption, kLength) != 0) return false;
  if (word[kLength] == '\0') {
    keeping = Keeping::kLibfuseDefaults;
    return true;
  }
  if (word[kLength] != '=') return false;
  const char* const number = word + kLength + 1;
  char* end = nullptr;
  const double seconds = std::strtod(number, &end);
  if (end == number || *end != '\0' || !(seconds > 0)) return false;
  keeping = Keeping::kSeconds;
  keeping_seconds = seconds;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int next = 1;
  if (next < argc && std::strcmp(argv[next], "--ignore-case") == 0) {
    ignore_case = true;
    ++next;
  }
  if (next < argc && ReadKeepingOption(argv[next])) ++next;
  if (argc - next != 2) {
    (void)std::fprintf(stderr,
                       "usage: %s [--ignore-case] "
                       "[--keep-attributes[=SECONDS]] SOURCE MOUNTPOINT\n",
                       argv[0]);
    return 2;
  }
  source_root = argv[next];
  std::vector<char*> arguments = {argv[0],
                                  const_cast<char*>("-f"),
                                  const_cast<char*>("-s"),
                                  const_cast<char*>("-o"),
                                  const_cast<char*>("fsname=trovel_test_fs"),
                                  argv[next + 1]};
  const fuse_operations operations = Operations();
  return fuse_main(static_cast<int>(arguments.size()), arguments.data(),
                   &operations, nullptr);
}
