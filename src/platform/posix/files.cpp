// File reading and atomic replacement on POSIX: a temporary file beside the
// target, written, flushed to disk and renamed over it, so that a crash or a
// full disk never leaves a half-written settings file behind.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#endif

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/posix/attributes.h"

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

// Whether this process, as its effective user and groups, may write `path`
// (and, for a directory, create entries in it).
bool MayWrite(const std::string& path, const struct stat& st) {
  const int wanted = S_ISDIR(st.st_mode) ? W_OK | X_OK : W_OK;
  return HasWriteBit(st) && faccessat(AT_FDCWD, path.c_str(), wanted, AT_EACCESS) == 0;
}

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

bool WriteAll(int fd, std::initializer_list<std::string_view> content) {
  for (const std::string_view piece : content) {
    std::string_view::size_type done = 0;
    while (done < piece.size()) {
      const ssize_t written = write(fd, piece.data() + done, piece.size() - done);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      done += static_cast<std::string_view::size_type>(written);
    }
  }
  return true;
}

// The name a temporary file of `base` takes in `directory` while it is
// written (or, with an unnamed one, just before the rename): `.<base>.tmp<pid>.<n>`.
std::string TemporaryPrefix(const std::string& base) { return "." + base + ".tmp"; }

std::string TemporaryName(const std::string& directory, const std::string& base, int attempt) {
  return directory + "/" + TemporaryPrefix(base) + std::to_string(getpid()) + "." +
         std::to_string(attempt);
}

// The process id in a temporary file's name, or 0 when it is not one of ours.
pid_t WriterOf(const std::string& name, const std::string& prefix) {
  if (name.compare(0, prefix.size(), prefix) != 0) return 0;
  const std::string rest = name.substr(prefix.size());
  const std::string::size_type dot = rest.find('.');
  if (dot == 0 || dot == std::string::npos || dot > 9) return 0;
  for (std::string::size_type i = 0; i < rest.size(); ++i) {
    if (i != dot && (rest[i] < '0' || rest[i] > '9')) return 0;
  }
  if (dot + 1 == rest.size()) return 0;
  return static_cast<pid_t>(std::stol(rest.substr(0, dot)));
}

// A writer that was killed between naming its temporary file and renaming
// it leaves the file behind; the next writer removes those whose process is
// gone, so they never pile up.
void RemoveStaleTemporaries(const std::string& directory, const std::string& prefix) {
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    const pid_t writer = WriterOf(name, prefix);
    if (writer <= 0 || writer == getpid()) continue;
    if (kill(writer, 0) == 0 || errno != ESRCH) continue;
    const std::string path = directory + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
  }
  closedir(listing);
}

// What of the old file the new one must keep: who may do what with it.
struct OldFile {
  struct stat st;
  ExtendedAttributes attributes;  // its access control list among them
};

// Gives the temporary file the old file's owner, group, extended attributes
// and mode, and checks that it has them: a file that cannot keep them is not
// replaced, so that no one gains or loses a right to it.
bool TakeOverAttributes(int fd, const OldFile& old) {
  // Owner first: changing it clears the set-user-ID and set-group-ID bits.
  if (fchown(fd, old.st.st_uid, old.st.st_gid) != 0) {
    // Only a privileged user can give a file away; anyone may still pick
    // one of their own groups.
    if (fchown(fd, static_cast<uid_t>(-1), old.st.st_gid) != 0) return false;
  }
  // The access control list before the mode: setting the list changes the
  // group bits, and the old mode's group bits are the list's mask.
  if (!GiveExtendedAttributes(fd, old.attributes)) return false;
  if (fchmod(fd, old.st.st_mode & 07777) != 0) return false;
  struct stat now;
  return fstat(fd, &now) == 0 && now.st_uid == old.st.st_uid && now.st_gid == old.st.st_gid &&
         (now.st_mode & 07777) == (old.st.st_mode & 07777) &&
         HasExtendedAttributes(fd, old.attributes);
}

// Writes the temporary file completely, with the final attributes, to disk.
bool FillTemporary(FileDescriptor& fd, std::initializer_list<std::string_view> content,
                   const OldFile* old) {
  if (!WriteAll(fd.get(), content)) return false;
  if (old != nullptr && !TakeOverAttributes(fd.get(), *old)) return false;
  return fsync(fd.get()) == 0;
}

// An unnamed file in `directory` (Linux's O_TMPFILE): nothing is left of it
// if the process dies before it is linked. -1 where there is none.
int CreateUnnamed(const std::string& directory, mode_t mode) {
#ifdef O_TMPFILE
  return open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
#else
  (void)directory;
  (void)mode;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

// Gives a filled unnamed file a temporary name beside the target.
bool LinkUnnamed(int fd, const std::string& directory, const std::string& base, std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = TemporaryName(directory, base, attempt);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// A new named temporary file in `directory`; -1 on failure.
int CreateNamed(const std::string& directory, const std::string& base, mode_t mode,
                std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = TemporaryName(directory, base, attempt);
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes `content` to a temporary file in `directory` that holds all of it,
// on disk, under a temporary name (in `temporary`). On failure nothing is
// left behind.
bool WriteTemporary(const std::string& directory, const std::string& base,
                    std::initializer_list<std::string_view> content, const OldFile* old,
                    std::string& temporary) {
  // A new file takes the usual mode less the umask; an old file's contents
  // stay private until the temporary has the old file's mode.
  const mode_t mode = old != nullptr ? 0600 : 0666;
  {
    FileDescriptor fd(CreateUnnamed(directory, mode));
    if (fd.get() >= 0) {
      if (!FillTemporary(fd, content, old)) return false;
      if (LinkUnnamed(fd.get(), directory, base, temporary)) return true;
      // Linking needs /proc; without it, write a named file instead.
    }
  }
  FileDescriptor fd(CreateNamed(directory, base, mode, temporary));
  if (fd.get() < 0) return false;
  if (!FillTemporary(fd, content, old) || !fd.Close()) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

void SyncDirectory(const std::string& directory) {
  FileDescriptor fd(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) fsync(fd.get());
}

}  // namespace

namespace {

// A symbolic link whose target is missing: the name is there, the file not.
bool IsDanglingLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Opened for reading as the settings are read: non-blocking, so that a FIFO
// without a writer (or a device) cannot hold the start up. The outcome of a
// failure, -1 otherwise.
int OpenForReading(const std::string& path, ReadResult& failure) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) return fd;
  if (errno == ENOENT || errno == ENOTDIR) {
    failure = IsDanglingLink(path) ? ReadResult::kFailed : ReadResult::kAbsent;
  } else {
    failure = errno == ENXIO ? ReadResult::kNotRegular : ReadResult::kFailed;
  }
  return -1;
}

ReadResult KindOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return ReadResult::kFailed;
  return S_ISREG(st.st_mode) ? ReadResult::kRead : ReadResult::kNotRegular;
}

std::string LinkTarget(const std::string& path) {
  char target[PATH_MAX];
  const ssize_t length = readlink(path.c_str(), target, sizeof target);
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string("?");
}

}  // namespace

ReadResult ProbeFile(const std::string& path, std::string* why) {
  std::string reason;
  ReadResult result = ReadResult::kRead;
  FileDescriptor fd(OpenForReading(path, result));
  const int error = errno;
  struct stat st;
  if (fd.get() < 0) {
    const bool dangling = result == ReadResult::kFailed && IsDanglingLink(path);
    reason = dangling ? "it is a symbolic link to " + LinkTarget(path) + ", which does not exist"
                      : std::strerror(error);
  } else if (fstat(fd.get(), &st) != 0) {
    result = ReadResult::kFailed;
    reason = std::strerror(errno);
  } else {
    result = KindOf(st);
    if (S_ISDIR(st.st_mode)) reason = "it is a folder";
    if (result == ReadResult::kNotRegular) reason = "it is a FIFO, socket or device";
  }
  if (why != nullptr) *why = reason;
  return result;
}

ReadResult ReadWholeFile(const std::string& path, std::string& content) {
  content.clear();
  ReadResult failure = ReadResult::kFailed;
  FileDescriptor fd(OpenForReading(path, failure));
  if (fd.get() < 0) return failure;
  struct stat st;
  if (fstat(fd.get(), &st) != 0) return ReadResult::kFailed;
  if (KindOf(st) != ReadResult::kRead) return KindOf(st);
  // Room for the few lines a save adds: the edits then never move a long
  // file's text to fresh memory.
  content.reserve(static_cast<std::string::size_type>(st.st_size) + 4096);
  char chunk[65536];
  for (;;) {
    const ssize_t got = read(fd.get(), chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return ReadResult::kFailed;
    if (got == 0) return ReadResult::kRead;
    content.append(chunk, static_cast<std::string::size_type>(got));
  }
}

namespace {

// What a replacement works on, once the checks have passed.
struct Replacement {
  std::string target;  // the file itself, a symbolic link followed
  std::string directory;
  std::string base;
  std::optional<struct stat> old;  // nothing: there is no file yet
};

// The file attributes (chattr) of `path`: 0 where it has none, or the file
// system keeps none.
long FileFlags(const std::string& path) {
  int flags = 0;
#ifdef FS_IOC_GETFLAGS
  FileDescriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0 || ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0) flags = 0;
#else
  (void)path;
#endif
  return flags;
}

// Whether a new file in the folder could be renamed over the target, or
// removed again when that fails. An append-only or immutable folder lets a
// file be made (and linked) but never renamed nor removed: there a
// temporary file would stay for good, so none is made.
bool MayRenameOver(const Replacement& r) {
#if defined(FS_APPEND_FL) && defined(FS_IMMUTABLE_FL)
  constexpr long kFixed = FS_APPEND_FL | FS_IMMUTABLE_FL;
  if ((FileFlags(r.directory) & kFixed) != 0) return false;
  if (r.old && (FileFlags(r.target) & kFixed) != 0) return false;
#else
  (void)r;
#endif
  return true;
}

// Nothing, with the reason in `why` when it is wanted.
std::nullopt_t Refused(std::string* why, std::string reason) {
  if (why != nullptr) *why = std::move(reason);
  return std::nullopt;
}

// Why this process may not write the file or folder `path` (MayWrite false).
std::string WhyNotWritable(const std::string& path, const struct stat& st) {
  if (!HasWriteBit(st)) return "it is read-only (no write permission bit)";
  const int wanted = S_ISDIR(st.st_mode) ? W_OK | X_OK : W_OK;
  if (faccessat(AT_FDCWD, path.c_str(), wanted, AT_EACCESS) != 0) return std::strerror(errno);
  return "it may not be written";
}

std::optional<Replacement> CheckedReplacement(const std::string& path, std::string* why) {
  Replacement r;
  if (path.empty()) return Refused(why, "there is no file name");
  if (!ResolveTarget(path, r.target)) return Refused(why, std::strerror(errno));
  struct stat old;
  if (stat(r.target.c_str(), &old) == 0) {
    if (!S_ISREG(old.st_mode)) return Refused(why, "it is not a regular file");
    if (!MayWrite(r.target, old)) return Refused(why, WhyNotWritable(r.target, old));
    // Only a privileged user can give the new file another's name as owner.
    if (old.st_uid != geteuid() && geteuid() != 0) {
      return Refused(why, "it belongs to another user");
    }
    r.old = old;
  } else if (errno != ENOENT) {
    return Refused(why, std::strerror(errno));
  }
  r.directory = DirectoryOf(r.target);
  r.base = r.target.substr(r.target.rfind('/') + 1);
  if (r.base.empty()) return Refused(why, "there is no file name");
  struct stat folder;
  if (stat(r.directory.c_str(), &folder) != 0) {
    return Refused(why, "its folder: " + std::string(std::strerror(errno)));
  }
  if (!S_ISDIR(folder.st_mode) || !MayWrite(r.directory, folder)) {
    return Refused(why, "its folder: " + WhyNotWritable(r.directory, folder));
  }
  if (!MayRenameOver(r)) return Refused(why, "it or its folder is append-only or immutable");
  return r;
}

}  // namespace

bool MayReplace(const std::string& path, std::string* why) {
  const std::optional<Replacement> r = CheckedReplacement(path, why);
  if (r) RemoveStaleTemporaries(r->directory, TemporaryPrefix(r->base));
  return r.has_value();
}

bool ReplaceFileAtomically(const std::string& path, std::initializer_list<std::string_view> content,
                           std::string* why) {
  const std::optional<Replacement> r = CheckedReplacement(path, why);
  if (!r) return false;
  std::optional<OldFile> old;
  if (r->old) {
    std::optional<ExtendedAttributes> attributes = ExtendedAttributesOf(r->target);
    // Rights that cannot be read cannot be kept.
    if (!attributes) {
      Refused(why, "its access control list or extended attributes cannot be read");
      return false;
    }
    old = OldFile{*r->old, std::move(*attributes)};
  }
  RemoveStaleTemporaries(r->directory, TemporaryPrefix(r->base));
  std::string temporary;
  errno = 0;
  if (!WriteTemporary(r->directory, r->base, content, old ? &*old : nullptr, temporary)) {
    // The failed call's own error (a full disk, a quota); a check that
    // failed without one is one of the kept rights.
    Refused(why, errno != 0 ? std::strerror(errno)
                            : "the new file could not keep the old one's owner, group or rights");
    return false;
  }
  if (rename(temporary.c_str(), r->target.c_str()) != 0) {
    Refused(why, std::strerror(errno));
    unlink(temporary.c_str());
    return false;
  }
  SyncDirectory(r->directory);
  return true;
}

namespace {

// A new file's temporary name: `.lorvex-new.<pid>.<n>`.
constexpr const char* kNewFilePrefix = ".lorvex-new.";

// Gives the filled file `fd` (named `temporary`, or unnamed when that is
// empty) the first free name; a taken name is never replaced.
NewFile LinkFirstFree(int fd, const std::string& temporary,
                      const std::function<std::string(int)>& path_for, int count, std::string& path,
                      std::string& why) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int n = 1; n <= count; ++n) {
    path = path_for(n);
    // A hard link fails on a taken name, where a rename would replace it.
    const int linked = temporary.empty() ? linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(),
                                                  AT_SYMLINK_FOLLOW)
                                         : link(temporary.c_str(), path.c_str());
    if (linked == 0) return NewFile::kWritten;
    if (errno != EEXIST) {
      why = std::strerror(errno);
      return NewFile::kFailed;
    }
  }
  return NewFile::kTaken;
}

}  // namespace

NewFile WriteNewFile(const std::string& folder, std::string_view content,
                     const std::function<std::string(int)>& path_for, int count, std::string& path,
                     std::string& why) {
  path = count > 0 ? path_for(1) : folder;
  RemoveStaleTemporaries(folder, kNewFilePrefix);
  // The usual mode less the umask.
  FileDescriptor unnamed(CreateUnnamed(folder, 0666));
  if (unnamed.get() >= 0) {
    if (!WriteAll(unnamed.get(), {content}) || fsync(unnamed.get()) != 0) {
      why = std::strerror(errno);
      return NewFile::kFailed;
    }
    const NewFile result = LinkFirstFree(unnamed.get(), {}, path_for, count, path, why);
    // Linking needs /proc; without it, a named file instead.
    if (result != NewFile::kFailed || access("/proc/self/fd", F_OK) == 0) {
      if (result == NewFile::kWritten) SyncDirectory(folder);
      return result;
    }
  }
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary =
        folder + "/" + kNewFilePrefix + std::to_string(getpid()) + "." + std::to_string(attempt);
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    why = std::strerror(errno);
    return NewFile::kFailed;
  }
  FileDescriptor file(fd);
  const bool written = WriteAll(fd, {content}) && fsync(fd) == 0;
  const int write_error = errno;
  if (!file.Close() || !written) {
    why = std::strerror(written ? errno : write_error);
    unlink(temporary.c_str());
    return NewFile::kFailed;
  }
  const NewFile result = LinkFirstFree(-1, temporary, path_for, count, path, why);
  unlink(temporary.c_str());
  if (result == NewFile::kWritten) SyncDirectory(folder);
  return result;
}

}  // namespace lorvex::files
