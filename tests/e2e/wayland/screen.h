// What a person sees on the session's monitors: the newest frame of each of
// the harness's screen-cast streams (mutter's own, with the pointer as
// metadata, not drawn), and where the pointer is.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../geometry.h"
#include "session.h"

namespace lorvex::e2e::wayland {

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row by row
  std::uint32_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
  // As a binary PPM, to look at after a failure.
  void Save(const std::string& path) const;
};

class Screen {
 public:
  explicit Screen(const Session& session);
  // Only these monitors of the session.
  Screen(const Session& session, const std::vector<Monitor>& monitors);
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  bool ok() const { return ok_; }
  // The whole desktop (black outside every monitor) once every monitor has
  // sent a frame newer than this call; empty after the deadline.
  Image Shot();
  // What Shot calls first to make the desktop repaint: mutter sends a frame
  // only for a change, and now and then the last change's frame never comes
  // (a closed window's fade stayed half done), so a still screen would show
  // a stale picture for ever.
  void SetRepaint(std::function<void()> repaint) { repaint_ = std::move(repaint); }
  // The pointer on the desktop, from the newest cursor metadata.
  std::optional<Point> Pointer();
  // Places a one-monitor screen's monitor on the desktop.
  void PlaceMonitor(int x, int y);
  // Each stream's state and frames, for failure messages.
  std::string Describe();
  // Frames of pixels received so far, over all monitors.
  int frames();

  struct Stream;  // one monitor's (public for PipeWire's callbacks)
  struct Loop;

 private:
  std::unique_ptr<Loop> loop_;
  std::vector<std::unique_ptr<Stream>> streams_;
  bool ok_ = false;
  std::function<void()> repaint_;
};

}  // namespace lorvex::e2e::wayland
