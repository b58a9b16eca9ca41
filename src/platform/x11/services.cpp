// The toolkit's Screen and App objects on X.
#include <unistd.h>

#include <string>

#include "platform/toolkit.h"
#include "platform/x11/connection.h"

namespace lorvex {

float Screen::Width() { return static_cast<float>(x11::X().width) * TwipsPerPixelX(); }
float Screen::Height() { return static_cast<float>(x11::X().height) * TwipsPerPixelY(); }
float Screen::TwipsPerPixelX() { return x11::X().twips_per_pixel; }
float Screen::TwipsPerPixelY() { return x11::X().twips_per_pixel; }

std::string App::Path() {
  // The executable's own directory, wherever it was started from; empty when
  // it cannot be read (a path of 4096 bytes or more, no /proc): the current
  // directory is never a stand-in for it.
  std::string path(4096, '\0');
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0) return std::string();
    if (static_cast<std::size_t>(length) < path.size()) {
      path.resize(static_cast<std::size_t>(length));
      break;
    }
    path.resize(path.size() * 2);  // cut: read again with more room
  }
  const std::size_t slash = path.rfind('/');
  if (path.front() != '/' || slash == std::string::npos) return std::string();
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace lorvex
