// frmMain's native windows: creation, layout, showing, unloading, and the
// window calls of api.h that concern them.
#include <cmath>
#include <string>

#include "platform/backend.h"
#include "platform/picture_rule.h"
#include "platform/runtime.h"
#include "platform/system_colours.h"
#include "platform/x11/native_form.h"

namespace lorvex::x11 {
namespace {

// The one native form, returned by Native() and shared with the rest of the backend.
NativeForm native;

// The largest window side the X protocol's signed coordinates can address.
constexpr long long kMaxWindowSide = kMostPictureSide;

// Rounds a size or position to the nearest whole pixel.
long long PixelsFromPosition(float value) { return std::llrint(static_cast<double>(value)); }

[[noreturn]] void RaiseTooLarge(const std::string& what, long long width, long long height) {
  RaisePictureTooLarge(what, width, height, "the X server or memory");
}

// X windows cannot have a zero side, so 0 or less becomes 1; values too large for unsigned are
// refused by the callers' kMaxWindowSide checks first.
unsigned Side(long long pixels) { return static_cast<unsigned>(pixels < 1 ? 1 : pixels); }

}  // namespace

NativeForm& Native() { return native; }

// The top window is the client area; the window manager frames it.
void LayOutTop(const Form& form) {
  const long long width = PixelsFromPosition(form.ClientWidth());
  const long long height = PixelsFromPosition(form.ClientHeight());
  // Checked before any request, so an oversized form is refused even before its window exists.
  if (width > kMaxWindowSide || height > kMaxWindowSide) RaiseTooLarge("frmMain", width, height);
  // After unloading the windows are destroyed, so no request is sent to them.
  if (native.top != 0 && !native.unloaded) {
    // The fixed-size hints change before the resize.
    SetFixedSize(native.top, Side(width), Side(height));
    XResizeWindow(X().display, native.top, Side(width), Side(height));
  }
}

void LayOutView(const PictureBox& view) {
  const long long width = PixelsFromPosition(view.Width());
  const long long height = PixelsFromPosition(view.Height());
  const long long inner_width = PixelsFromPosition(view.ScaleWidth());
  const long long inner_height = PixelsFromPosition(view.ScaleHeight());
  // The inner size is checked for an image only when both sides are positive; a negative result
  // from ImageBytesOrRefuse means that image is refused.
  if (width > kMaxWindowSide || height > kMaxWindowSide ||
      (inner_width > 0 && inner_height > 0 && ImageBytesOrRefuse(inner_width, inner_height) < 0)) {
    RaiseTooLarge("VIEW", width, height);
  }
  // Stored even without a window, for EnsurePicture to use when the form is shown.
  native.picture_width = static_cast<int>(inner_width);
  native.picture_height = static_cast<int>(inner_height);
  if (native.view != 0 && !native.unloaded) {
    XMoveResizeWindow(X().display, native.view, static_cast<int>(PixelsFromPosition(view.Left())),
                      static_cast<int>(PixelsFromPosition(view.Top())), Side(width), Side(height));
  }
}

// A side of zero or less drops the picture; an unchanged size keeps what was drawn; any other size
// makes a new image.
void EnsurePicture() {
  const int width = native.picture_width;
  const int height = native.picture_height;
  if (width <= 0 || height <= 0) {
    native.picture.Destroy();
    return;
  }
  if (!native.picture.empty() && native.picture.width() == width &&
      native.picture.height() == height) {
    return;
  }
  // A new image holds nothing drawn yet, so these flags start over.
  native.outline_in_image = false;
  native.holds_stretch = false;
  native.picture_shown = false;
  if (!native.picture.Create(width, height)) RaiseTooLarge("VIEW's image", width, height);
  // Filled with the button face, matching the window background until something is drawn.
  native.picture.Fill(x11::PixelOf(kButtonFace));
}

void UnloadNative() {
  // A second call, from Unload after the window was closed, does nothing.
  if (native.unloaded) return;
  native.unloaded = true;
  native.mapped = false;
  if (native.top != 0) XDestroyWindow(X().display, native.top);
  XFlush(X().display);
}

}  // namespace lorvex::x11

namespace lorvex::backend {

using x11::Native;
using x11::X;

// The view is mapped at once but appears only when ShowForm maps its parent; layout runs before
// it, so an oversized form is refused here.
void CreateNativeForm(Form& form, const WindowDefinition&) {
  x11::NativeForm& native = Native();
  x11::Connection& c = X();
  native.form = &form;
  XSetWindowAttributes attributes{};
  attributes.background_pixel = x11::PixelOf(kButtonFace);
  attributes.event_mask =
      ExposureMask | KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask;
  native.top = XCreateWindow(c.display, c.root, 0, 0, 1, 1, 0, c.depth, InputOutput, c.visual,
                             CWBackPixel | CWEventMask, &attributes);
  // The view lacks StructureNotifyMask: map and destroy events are taken from the top window only.
  attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | FocusChangeMask;
  native.view = XCreateWindow(c.display, native.top, 0, 0, 1, 1, 0, c.depth, InputOutput, c.visual,
                              CWBackPixel | CWEventMask, &attributes);
  native.gc = XCreateGC(c.display, native.view, 0, nullptr);
  // Without graphics exposures, copies through this GC queue no GraphicsExpose or NoExpose events.
  XSetGraphicsExposures(c.display, native.gc, False);
  x11::SetWindowManagerHints(native.top, form);
  x11::LayOutTop(form);
  x11::LayOutView(form.view());
  ShapeChanged(form.box());
  x11::RestartTimer(form.timer());
  XMapWindow(c.display, native.view);  // shows once its parent is mapped
}

void FormSizeChanged(Form& form) { x11::LayOutTop(form); }
void FormCaptionChanged(Form& form) {
  if (Native().unloaded || Native().top == 0) return;
  x11::SetCaption(Native().top, form.Caption());
}

// The top window's id, 0 before the form is created.
Handle FormHwnd(const Form&) { return static_cast<Handle>(Native().top); }

void ShowForm(Form&) {
  x11::NativeForm& native = Native();
  if (native.unloaded || native.mapped) return;
  // The picture exists before mapping, so the first Expose of VIEW has an image to show.
  x11::EnsurePicture();
  XMapRaised(X().display, native.top);
  native.mapped = true;
  XFlush(X().display);
}

}  // namespace lorvex::backend

namespace lorvex {

// Unloading from code has the same effect as closing the window.
void Unload(Form&) { x11::UnloadNative(); }

}  // namespace lorvex
