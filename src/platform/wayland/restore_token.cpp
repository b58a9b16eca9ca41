// The restore token file: written whole to a temporary file of mode 0600 and
// renamed over the old one, so that a crash never leaves half a token and
// the token is never readable by others, not even for a moment. Reading
// trusts only a small regular file of the user's own, private to them, that
// holds a token's characters: anything else could be a trap laid by another
// user or a program (a FIFO that never answers, a link to another file).
#include "platform/wayland/restore_token.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lorvex::wayland {
namespace {

constexpr std::size_t kMaxTokenBytes = 4096;

std::string StateFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/lorvex";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/lorvex";
  return {};
}

// mkdir -p with mode 0700 for the folders it makes.
bool MakeFolders(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The portal's tokens are printable ASCII (a UUID on the desktops known);
// other bytes, and so anything that is not UTF-8, are no token.
bool TokenCharacters(const std::string& token) {
  if (token.empty()) return false;
  for (const char c : token) {
    if (c < '!' || c > '~') return false;
  }
  return true;
}

void Ignore(const std::string& path, const std::string& why) {
  std::fprintf(stderr,
               "Lorvex: the restore token file %s is ignored (%s); the desktop asks again.\n",
               path.c_str(), why.c_str());
}

// Why the open file is not to be trusted; empty when it is.
std::string Untrusted(const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  if (st.st_uid != geteuid()) return "it belongs to another user";
  if ((st.st_mode & 077) != 0) return "others may read it";
  if (st.st_size > static_cast<off_t>(kMaxTokenBytes + 2)) return "it is too long for a token";
  return {};
}

}  // namespace

std::string RestoreTokenPath() {
  const std::string folder = StateFolder();
  return folder.empty() ? folder : folder + "/restore-token";
}

std::string LoadRestoreToken() {
  const std::string path = RestoreTokenPath();
  if (path.empty()) return {};
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    Ignore(path, errno == ELOOP ? "it is a symbolic link" : std::strerror(errno));
    return {};
  }
  struct stat st {};
  std::string why = fstat(fd, &st) != 0 ? std::strerror(errno) : Untrusted(st);
  std::string token;
  char buffer[kMaxTokenBytes];
  while (why.empty()) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) why = std::strerror(errno);
    if (n <= 0) break;
    token.append(buffer, static_cast<std::size_t>(n));
    if (token.size() > kMaxTokenBytes + 2) why = "it is too long for a token";
  }
  close(fd);
  if (!why.empty()) {
    Ignore(path, why);
    return {};
  }
  while (!token.empty() && (token.back() == '\n' || token.back() == '\r')) token.pop_back();
  if (!TokenCharacters(token)) {
    Ignore(path, "it does not hold a token");
    return {};
  }
  return token;
}

bool SaveRestoreToken(const std::string& token) {
  const std::string path = RestoreTokenPath();
  if (path.empty()) return false;
  const std::string folder_path = StateFolder();
  if (token.empty()) return unlink(path.c_str()) == 0 || errno == ENOENT;
  if (!MakeFolders(folder_path)) return false;
  // The folder itself, not a link in its place, and the user's alone.
  const int folder = open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return false;
  struct stat st {};
  bool ok = fstat(folder, &st) == 0 && st.st_uid == geteuid() && fchmod(folder, 0700) == 0;
  const char* const kName = "restore-token";
  const char* const kTemporary = "restore-token.new";
  if (ok) {
    unlinkat(folder, kTemporary, 0);
    // O_EXCL: a link left in the temporary's place is not followed either.
    const int fd =
        openat(folder, kTemporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    ok = fd >= 0;
    if (ok) {
      // The umask could only narrow 0600; set it anyway in case the file system ignores it.
      ok = fchmod(fd, 0600) == 0 && WriteAll(fd, token + "\n");
      ok = close(fd) == 0 && ok;
      // The rename replaces whatever is in the file's place, a link included.
      ok = ok && renameat(folder, kTemporary, folder, kName) == 0;
      if (!ok) unlinkat(folder, kTemporary, 0);
    }
  }
  close(folder);
  return ok;
}

}  // namespace lorvex::wayland
