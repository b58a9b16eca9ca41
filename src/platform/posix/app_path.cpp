// App.Path on Linux, for both backends: the folder of the running
// executable, read from /proc.
#include <unistd.h>

#include <string>

#include "platform/toolkit.h"

namespace lorvex {

std::string App::Path() {
  // Empty when it cannot be read (no /proc, say): the current directory is
  // never a stand-in for it. A long path is read again with more room.
  std::string path(4096, '\0');
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0) return std::string();
    if (static_cast<std::size_t>(length) < path.size()) {
      path.resize(static_cast<std::size_t>(length));
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.rfind('/');
  if (path.front() != '/' || slash == std::string::npos) return std::string();
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace lorvex
