// The native side of frmMain: its X windows, VIEW's off-screen image and
// what BOX draws. There is one form per process, so one of these.
#pragma once

#include "platform/toolkit.h"
#include "platform/x11/image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lorvex::x11 {

struct NativeForm {
  Form* form = nullptr;
  Window top = 0;   // the client area; the window manager adds the frame
  Window view = 0;  // VIEW: its 2-pixel sunken border is drawn inside it
  GC gc = nullptr;
  bool mapped = false;
  bool unloaded = false;
  bool topmost = false;

  // VIEW's off-screen image, its inner size; remade when that size changes.
  Image picture;
  int picture_width = 0, picture_height = 0;  // the size the image should have
  // Pixels of the image under BOX's outline, saved while the outline is drawn
  // into it; they are put back before anything else writes into the image.
  std::vector<unsigned long> under_box;
  std::size_t saved_under_box = 0;
  bool outline_in_image = false;
  // What the image holds, so a tick that changes nothing puts only the
  // outline: Cls's clear is left to the stretch (which clears only what it
  // does not cover) or to the paint; the stretch marks an image that already
  // held its result; VIEW shows the image as last put, outline at `shown_box`.
  bool clear_pending = false;
  bool holds_stretch = false;
  bool outline_only = false;
  bool picture_shown = false;
  int shown_box[4] = {};
};

NativeForm& Native();

// Places and sizes the X windows from the toolkit's properties. Sizes beyond
// what the server or memory can take raise the out-of-memory error.
void LayOutTop(const Form& form);
void LayOutView(const PictureBox& view);
// Makes VIEW's image when its size has changed (start-up, layout).
void EnsurePicture();
// Repaints VIEW from its image with BOX over it: all of it, or only the
// outline when the picture is what VIEW already shows.
void PaintView();
// Puts back the image's pixels under the outline (after the server has read
// the last put): call before writing into the image.
void TakeOutlineOff();
// Repaints all of VIEW after an Expose: border, image and BOX.
void ExposeView();
// Sets the window properties a window manager reads (before mapping).
void SetWindowManagerHints(Window window, const Form& form);
// Tells the window manager the client area has this size and no other: set
// before every resize, so that the resize is within the hints.
void SetFixedSize(Window window, unsigned width, unsigned height);
// The title: WM_NAME and _NET_WM_NAME (UTF-8).
void SetCaption(Window window, const std::string& caption);
// Asks for or sets the always-on-top state.
void MakeTopmost(Window window, bool mapped);
// Whether a window manager runs (it says so on the root window).
bool WindowManagerRuns();
// Gives the window the keyboard focus if no window manager will.
void TakeFocusWithoutWindowManager(Window window);
void UnloadNative();
// Lets go of the screen's capture and VIEW's image once the form is gone.
// Each makes a round trip, which must come before the clipboard is handed
// over: from then on a peer may flood the connection, and a round trip reads
// everything queued before its reply.
void FreeImages();
// At the end of a tick whose read found the desktop under the square
// changed: asks for the next tick's read, without waiting.
void ReadScreenAhead();
// Starts the timer's period afresh (its interval or state changed).
void RestartTimer(const Timer& timer);

}  // namespace lorvex::x11
