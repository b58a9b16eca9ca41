// The portal route of the desktop seam: the remote-desktop session
// (remote_desktop.cpp) as it serves GNOME and KDE Plasma.
#include "platform/wayland/portal_desktop.h"

#include "platform/wayland/remote_desktop.h"

namespace lorvex::wayland {
namespace {

class PortalDesktop final : public Desktop {
 public:
  std::vector<int> Fds() override { return RemoteDesktopFds(); }
  void Dispatch() override { DispatchRemoteDesktop(); }
  bool PointerPosition(std::int32_t& x, std::int32_t& y) override {
    return wayland::PointerPosition(x, y);
  }
  bool MovePointer(std::int32_t x, std::int32_t y) override { return wayland::MovePointer(x, y); }
  void PointerButton(std::int32_t button, bool pressed) override {
    wayland::PointerButton(button, pressed);
  }
  DesktopRect VirtualScreen() override { return wayland::VirtualScreen(); }
  void ReadSquare(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                  std::uint32_t* pixels) override {
    ReadDesktopSquare(x, y, width, height, pixels);
  }
  void Stop() override { StopRemoteDesktop(); }
};

}  // namespace

std::unique_ptr<Desktop> StartPortalDesktop() {
  StartRemoteDesktop();
  return std::make_unique<PortalDesktop>();
}

}  // namespace lorvex::wayland
