// frmMain's toplevel: made by libdecor (client-side frame on compositors
// that draw none, the compositor's own where it offers xdg-decoration),
// sized around the client area in physical pixels at the outputs' scale,
// and of that size only.
#include "platform/system_colours.h"
#include "platform/wayland/native_form.h"

#include <libdecor.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <string>

#include "platform/backend.h"
#include "platform/picture_rule.h"
#include "platform/runtime.h"
#include "platform/wayland/connection.h"

namespace lorvex::wayland {
namespace {

NativeForm native;

// The largest buffer side a compositor is asked for.
constexpr long long kMaxSide = kMostPictureSide;

long long Pixels(float value) { return std::llrint(static_cast<double>(value)); }

[[noreturn]] void RaiseTooLarge(const std::string& what, long long width, long long height) {
  RaisePictureTooLarge(what, width, height, "the compositor or memory");
}

// libdecor's least content width for its title bar (Debian 12's libdecor).
constexpr int kLeastFrameWidth = 128;

int Side(long long pixels) { return static_cast<int>(pixels < 1 ? 1 : pixels); }

// The layout's client area in surface units: its pixels at the scale,
// rounded up so that no pixel is lost. libdecor's own frame cannot draw its
// title bar's buttons over less: a smaller layout gets a wider client area,
// the view at its top left (a window narrower than that was never shown on
// GNOME).
void LayoutSize(int& width, int& height) {
  const int scale = native.scale;
  width =
      std::max((Side(Pixels(native.form->ClientWidth())) + scale - 1) / scale, kLeastFrameWidth);
  height = (Side(Pixels(native.form->ClientHeight())) + scale - 1) / scale;
}

// The client area's size in surface units: the compositor's, else the layout's.
void SurfaceSize(int& width, int& height) {
  if (native.configured_width > 0 && native.configured_height > 0) {
    width = native.configured_width;
    height = native.configured_height;
    return;
  }
  LayoutSize(width, height);
}

void CommitFrameSize(libdecor_configuration* configuration) {
  int width = 0, height = 0;
  SurfaceSize(width, height);
  libdecor_state* state = libdecor_state_new(width, height);
  libdecor_frame_commit(native.frame, state, configuration);
  libdecor_state_free(state);
}

void Configure(libdecor_frame* frame, libdecor_configuration* configuration, void*) {
  try {
    int width = 0, height = 0;
    if (libdecor_configuration_get_content_size(configuration, frame, &width, &height) &&
        width > 0 && height > 0) {
      native.configured_width = width;
      native.configured_height = height;
    }
    CommitFrameSize(configuration);
    native.configured = true;
    LayOutSurface();
    PaintWindow();
  } catch (...) {
    KeepForLater(std::current_exception());
  }
}

// Not unloaded here: the frame must outlive its own callback.
void Close(libdecor_frame*, void*) { native.close_asked = true; }

void Commit(libdecor_frame*, void*) {
  if (native.surface != nullptr) wl_surface_commit(native.surface);
}

void DismissPopup(libdecor_frame*, const char*, void*) {}

libdecor_frame_interface frame_interface = {Configure, Close, Commit, DismissPopup, {}, {}, {},
                                            {},        {},    {},     {},           {}, {}, {}};

void ScaleMayHaveChanged() {
  const std::int32_t scale = LargestScale(native.entered);
  if (scale == native.scale) return;
  native.scale = scale;
  try {
    if (native.frame != nullptr && native.configured) CommitFrameSize(nullptr);
    LayOutSurface();
    PaintWindow();
  } catch (...) {
    KeepForLater(std::current_exception());
  }
}

void SurfaceEnter(void*, wl_surface*, wl_output* output) {
  native.entered.push_back(output);
  ScaleMayHaveChanged();
}

void SurfaceLeave(void*, wl_surface*, wl_output* output) {
  std::erase(native.entered, output);
  ScaleMayHaveChanged();
}

const wl_surface_listener kSurfaceListener = {SurfaceEnter, SurfaceLeave};

}  // namespace

NativeForm& Native() { return native; }

bool IsOurSurface(const wl_surface* surface) {
  return surface != nullptr && surface == native.surface;
}

void LayOutSurface() {
  if (native.form == nullptr || native.unloaded) return;
  const long long width = Pixels(native.form->ClientWidth());
  const long long height = Pixels(native.form->ClientHeight());
  if (width > kMaxSide || height > kMaxSide) RaiseTooLarge("frmMain", width, height);
  if (!native.configured) return;
  int surface_width = 0, surface_height = 0;
  SurfaceSize(surface_width, surface_height);
  const int buffer_width = surface_width * native.scale;
  const int buffer_height = surface_height * native.scale;
  if (native.buffers.width() != buffer_width || native.buffers.height() != buffer_height) {
    if (!native.buffers.Resize(W().shm, buffer_width, buffer_height)) {
      RaiseTooLarge("frmMain", buffer_width, buffer_height);
    }
    native.whole_damage = true;
  }
}

void EnsurePicture() {
  const PictureBox& view = native.form->view();
  const long long width = Pixels(view.ScaleWidth());
  const long long height = Pixels(view.ScaleHeight());
  if (Pixels(view.Width()) > kMaxSide || Pixels(view.Height()) > kMaxSide) {
    RaiseTooLarge("VIEW", Pixels(view.Width()), Pixels(view.Height()));
  }
  if (width == native.picture_width && height == native.picture_height) return;
  if (!PictureFits(width, height, backend::PictureRoomOf())) {
    RaiseTooLarge("VIEW", Pixels(view.Width()), Pixels(view.Height()));
  }
  native.picture_width = static_cast<int>(width > 0 ? width : 0);
  native.picture_height = static_cast<int>(height > 0 ? height : 0);
  try {
    native.picture.assign(static_cast<std::size_t>(native.picture_width) *
                              static_cast<std::size_t>(native.picture_height),
                          kButtonFace);
  } catch (const std::bad_alloc&) {
    native.picture_width = native.picture_height = 0;
    native.picture.clear();
    RaiseTooLarge("VIEW", Pixels(view.Width()), Pixels(view.Height()));
  }
  native.whole_damage = true;
  native.picture_changed = true;
}

void UnloadNative() {
  if (native.unloaded) return;
  native.unloaded = true;
  native.shown = false;
  if (native.frame != nullptr) libdecor_frame_unref(native.frame);
  native.frame = nullptr;
  if (native.surface != nullptr) wl_surface_destroy(native.surface);
  native.surface = nullptr;
  native.buffers.Destroy();
  wl_display_flush(W().display);
}

}  // namespace lorvex::wayland

namespace lorvex::backend {

using wayland::Native;
using wayland::W;

void CreateNativeForm(Form& form, const WindowDefinition&) {
  wayland::NativeForm& native = Native();
  native.form = &form;
  native.scale = wayland::LargestScale({});
  native.surface = wl_compositor_create_surface(W().compositor);
  wl_surface_add_listener(native.surface, &wayland::kSurfaceListener, nullptr);
  // The toplevel and what the desktop reads from it, hidden until ShowForm
  // maps it (nothing is committed before).
  native.frame = libdecor_decorate(W().decor, native.surface, &wayland::frame_interface, nullptr);
  libdecor_frame_set_title(native.frame, form.Caption().c_str());
  // The menu entry's id: the desktop takes the icon and name from it.
  libdecor_frame_set_app_id(native.frame, "lorvex");
  // A frame of a fixed size with a close box, without minimize and full
  // screen, as on X11 and Windows. Without resizing, libdecor makes the
  // least size the largest at every commit: its frame offers no maximize,
  // and tiling desktops (sway) float such a window.
  libdecor_frame_unset_capabilities(
      native.frame,
      static_cast<libdecor_capabilities>(LIBDECOR_ACTION_MINIMIZE | LIBDECOR_ACTION_FULLSCREEN |
                                         LIBDECOR_ACTION_RESIZE));
  wl_display_flush(W().display);
  wayland::LayOutSurface();
  wayland::EnsurePicture();
  ShapeChanged(form.box());
  wayland::RestartTimer(form.timer());
}

void FormSizeChanged(Form&) {
  wayland::NativeForm& native = Native();
  // The program's own new layout replaces the size the compositor last gave
  // (the start's, or a drag of the frame's).
  native.configured_width = 0;
  native.configured_height = 0;
  wayland::LayOutSurface();
  if (native.frame != nullptr && native.configured) wayland::CommitFrameSize(nullptr);
}

Handle FormHwnd(const Form&) { return wayland::kFormWindow; }

void ShowForm(Form&) {
  wayland::NativeForm& native = Native();
  if (native.unloaded || native.shown) return;
  native.shown = true;
  wayland::EnsurePicture();
  libdecor_frame_map(native.frame);
  wl_display_flush(W().display);
}

}  // namespace lorvex::backend

namespace lorvex {

void Unload(Form&) { wayland::UnloadNative(); }

}  // namespace lorvex
