// The native side of frmMain: one xdg-shell toplevel (through libdecor,
// which adds the frame) whose surface is the client area, drawn from
// shared-memory buffers in physical pixels; VIEW's image; what BOX draws.
// There is one form per process, so one of these.
#pragma once

#include "platform/toolkit.h"

#include <cstdint>
#include <vector>

#include "platform/wayland/shm_buffers.h"

struct libdecor_frame;
struct wl_surface;
struct wl_output;

namespace lorvex::wayland {

// Handles the core passes around: fixed values, one window per process.
inline constexpr Handle kDesktopWindow = 1;
inline constexpr Handle kFormWindow = 2;
inline constexpr Handle kViewWindow = 3;

struct NativeForm {
  Form* form = nullptr;
  wl_surface* surface = nullptr;
  libdecor_frame* frame = nullptr;
  bool shown = false;       // mapped, or asked to be
  bool configured = false;  // the compositor has sized it once
  bool unloaded = false;
  bool close_asked = false;  // the close box: the loop unloads
  // The surface's size in surface units as the compositor set it (a resize
  // of the frame); 0 while it has set none, and the layout's size is used.
  int configured_width = 0, configured_height = 0;
  std::int32_t scale = 1;  // the buffer scale: the largest of the outputs it is on
  std::vector<wl_output*> entered;
  ShmBuffers buffers;
  bool whole_damage = true;    // the next paint changes more than VIEW's inside
  bool paint_pending = false;  // asked while both buffers were held

  // VIEW's off-screen image, its inner size, 0x00RRGGBB.
  std::vector<std::uint32_t> picture;
  int picture_width = 0, picture_height = 0;
  bool clear_pending = false;   // Cls: done by the stretch or at the paint
  bool picture_changed = true;  // since the last paint; else only BOX's outline is news
};

NativeForm& Native();
bool IsOurSurface(const wl_surface* surface);
// Sizes the buffers for the layout, the compositor's size and the scale.
void LayOutSurface();
// Sizes VIEW's image from the toolkit's properties (start-up, layout).
void EnsurePicture();
// Draws the whole client area into a free buffer and shows it; when both
// buffers are held, once one comes back.
void PaintWindow();
void UnloadNative();
// Starts the timer's period afresh (its interval or state changed).
void RestartTimer(const Timer& timer);

}  // namespace lorvex::wayland
