// The toolkit's Screen object on Wayland (App.Path is posix/app_path.cpp). The
// layout is in physical pixels; design twips convert at 96 pixels an inch.
#include <unistd.h>

#include <string>

#include "platform/toolkit.h"
#include "platform/wayland/desktop.h"

namespace lorvex {

namespace {
constexpr float kTwipsPerPixel = 15;
}  // namespace

float Screen::Width() {
  return static_cast<float>(wayland::TheDesktop().VirtualScreen().width) * kTwipsPerPixel;
}
float Screen::Height() {
  return static_cast<float>(wayland::TheDesktop().VirtualScreen().height) * kTwipsPerPixel;
}
float Screen::TwipsPerPixelX() { return kTwipsPerPixel; }
float Screen::TwipsPerPixelY() { return kTwipsPerPixel; }

}  // namespace lorvex
