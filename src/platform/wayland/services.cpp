// The toolkit's Screen and App objects on Wayland. The layout is in
// physical pixels; design twips convert at 96 pixels an inch.
#include <unistd.h>

#include <string>

#include "platform/toolkit.h"
#include "platform/wayland/remote_desktop.h"

namespace lorvex {

namespace {
constexpr float kTwipsPerPixel = 15;
}  // namespace

float Screen::Width() {
  return static_cast<float>(wayland::VirtualScreen().width) * kTwipsPerPixel;
}
float Screen::Height() {
  return static_cast<float>(wayland::VirtualScreen().height) * kTwipsPerPixel;
}
float Screen::TwipsPerPixelX() { return kTwipsPerPixel; }
float Screen::TwipsPerPixelY() { return kTwipsPerPixel; }

std::string App::Path() {
  // The executable's own directory, wherever it was started from.
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) return ".";
  path.resize(static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace lorvex
