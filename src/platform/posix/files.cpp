// File reading and atomic replacement on POSIX: a temporary file beside the
// target, written, flushed to disk and renamed over it, so that a crash or a
// full disk never leaves a half-written settings file behind.
#include "platform/files.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace lorvex::files {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { Close(); }
  int get() const { return fd_; }
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || close(fd) == 0;
  }

 private:
  int fd_;
};

// Windows has a read-only attribute that binds every user; here the same
// meaning is given to "no write permission bit at all", so that root (which
// the kernel lets write anywhere) still respects a file marked read-only.
bool HasWriteBit(const struct stat& st) { return (st.st_mode & 0222) != 0; }

// Follows a symbolic link so that the link stays and its target is replaced.
bool ResolveTarget(const std::string& path, std::string& target) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) return false;
    target = resolved;
    return true;
  }
  target = path;
  return true;
}

std::string DirectoryOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool WritableDirectory(const std::string& directory) {
  struct stat st;
  return stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && HasWriteBit(st);
}

bool WriteAll(int fd, const std::string& content) {
  std::string::size_type done = 0;
  while (done < content.size()) {
    const ssize_t written = write(fd, content.data() + done, content.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::string::size_type>(written);
  }
  return true;
}

// A new temporary file in `directory`, named after `base`; -1 on failure.
int CreateTemporary(const std::string& directory, const std::string& base, mode_t mode,
                    std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name =
        directory + "/." + base + ".tmp" + std::to_string(getpid()) + "." + std::to_string(attempt);
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes the temporary file completely and gives it the final mode and owner.
bool FillTemporary(FileDescriptor& fd, const std::string& content, const struct stat* old) {
  if (!WriteAll(fd.get(), content)) return false;
  if (old != nullptr) {
    if (fchmod(fd.get(), old->st_mode & 07777) != 0) return false;
    if (fchown(fd.get(), old->st_uid, old->st_gid) != 0) {
      // Only a privileged user can give the file back to its owner; anybody
      // else keeps a file of their own, as an editor saving it would.
    }
  }
  return fsync(fd.get()) == 0 && fd.Close();
}

void SyncDirectory(const std::string& directory) {
  FileDescriptor fd(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) fsync(fd.get());
}

}  // namespace

ReadResult ReadWholeFile(const std::string& path, std::string& content) {
  content.clear();
  FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    return errno == ENOENT || errno == ENOTDIR ? ReadResult::kAbsent : ReadResult::kFailed;
  }
  char chunk[8192];
  for (;;) {
    const ssize_t got = read(fd.get(), chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return ReadResult::kFailed;
    if (got == 0) return ReadResult::kRead;
    content.append(chunk, static_cast<std::string::size_type>(got));
  }
}

bool ReplaceFileAtomically(const std::string& path, const std::string& content) {
  std::string target;
  if (path.empty() || !ResolveTarget(path, target)) return false;
  struct stat old;
  const bool exists = stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return false;
  if (exists && (!S_ISREG(old.st_mode) || !HasWriteBit(old))) return false;
  const std::string directory = DirectoryOf(target);
  const std::string base = target.substr(target.rfind('/') + 1);
  if (base.empty() || !WritableDirectory(directory)) return false;

  std::string temporary;
  // A new file takes the usual mode less the umask; an old file's contents
  // stay private until the temporary has the old file's mode.
  FileDescriptor fd(CreateTemporary(directory, base, exists ? 0600 : 0666, temporary));
  if (fd.get() < 0) return false;
  if (!FillTemporary(fd, content, exists ? &old : nullptr) ||
      rename(temporary.c_str(), target.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  SyncDirectory(directory);
  return true;
}

}  // namespace lorvex::files
