// The restore token file: written whole to a temporary file of mode 0600 and
// renamed over the old one, so that a crash never leaves half a token and
// the token is never readable by others, not even for a moment.
#include "platform/wayland/restore_token.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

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

}  // namespace

std::string RestoreTokenPath() {
  const std::string folder = StateFolder();
  return folder.empty() ? folder : folder + "/restore-token";
}

std::string LoadRestoreToken() {
  const std::string path = RestoreTokenPath();
  if (path.empty()) return {};
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buffer[kMaxTokenBytes];
  std::string token;
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || token.size() + static_cast<std::size_t>(n) > kMaxTokenBytes) break;
    token.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  while (!token.empty() && (token.back() == '\n' || token.back() == '\r')) token.pop_back();
  return token;
}

bool SaveRestoreToken(const std::string& token) {
  const std::string path = RestoreTokenPath();
  if (path.empty()) return false;
  if (token.empty()) return unlink(path.c_str()) == 0 || errno == ENOENT;
  if (!MakeFolders(StateFolder())) return false;
  const std::string temporary = path + ".new";
  unlink(temporary.c_str());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The umask could only narrow 0600; set it anyway in case the file system ignores it.
  bool ok = fchmod(fd, 0600) == 0 && WriteAll(fd, token + "\n");
  ok = close(fd) == 0 && ok;
  if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temporary.c_str());
  return ok;
}

}  // namespace lorvex::wayland
