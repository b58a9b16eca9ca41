// VIEW: a child window with a sunken client edge, backed by an off-screen
// image (a memory DC holding a DIB section of the inner size). Drawing goes
// into the image; painting copies it to the window and draws BOX over it.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/backend.h"
#include "platform/picture_rule.h"
#include "platform/runtime.h"
#include "platform/win32/native_form.h"

namespace lorvex::win32 {
namespace {

int Pixels(float value) { return static_cast<int>(std::lround(value)); }

void RefuseTooLarge(const PictureBox& view) {
  const long long width = std::llround(view.Width());
  const long long height = std::llround(view.Height());
  if (width > kMostPictureSide || height > kMostPictureSide ||
      !PictureFits(std::llround(view.ScaleWidth()), std::llround(view.ScaleHeight()),
                   backend::PictureRoomOf())) {
    RaisePictureTooLarge("VIEW", width, height, "memory");
  }
}

void ClearImage(const NativeForm& n) {
  const RECT all{0, 0, n.image_width, n.image_height};
  ::FillRect(n.image_dc, &all, ::GetSysColorBrush(COLOR_BTNFACE));
}

// A new image only when the inner size changes, never per tick. A DIB
// section needs at least one pixel; an empty inner area keeps a 1 x 1 one.
void SizeImage(NativeForm& n, int width, int height) {
  if (n.image != nullptr && width == n.image_width && height == n.image_height) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width > 0 ? width : 1;
  info.bmiHeader.biHeight = -(height > 0 ? height : 1);  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HBITMAP image = ::CreateDIBSection(n.image_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (image == nullptr) {
    RaiseWindowsFailure("VIEW: no memory for a " + NumberToText(width) + " x " +
                        NumberToText(height) + " pixel image");
  }
  ::SelectObject(n.image_dc, image);
  if (n.image != nullptr) ::DeleteObject(n.image);
  n.image = image;
  n.image_width = width;
  n.image_height = height;
  ClearImage(n);
}

void FreeImage(NativeForm& n) {
  if (n.image_dc == nullptr) return;
  ::SelectObject(n.image_dc, n.first_bitmap);
  if (n.image != nullptr) ::DeleteObject(n.image);
  ::DeleteDC(n.image_dc);
  n.image_dc = nullptr;
  n.image = nullptr;
}

RECT ShapeBounds(const Shape& box) {
  const int left = Pixels(box.Left());
  const int top = Pixels(box.Top());
  return RECT{left, top, left + Pixels(box.Width()), top + Pixels(box.Height())};
}

// BOX: a 1-pixel outline along the inside of its bounds, transparent inside.
void DrawShape(HDC dc, const Shape& box, RECT& drawn) {
  const RECT bounds = ShapeBounds(box);
  drawn = bounds;
  if (bounds.right <= bounds.left || bounds.bottom <= bounds.top) return;
  // The DC brush takes a colour without making a GDI object per paint.
  ::SetDCBrushColor(dc, static_cast<COLORREF>(box.BorderColor()) & 0xFFFFFF);
  ::FrameRect(dc, &bounds, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
}

void Paint(HWND window, NativeForm& n) {
  PAINTSTRUCT paint;
  const HDC dc = ::BeginPaint(window, &paint);
  ::BitBlt(dc, 0, 0, n.image_width, n.image_height, n.image_dc, 0, 0, SRCCOPY);
  RECT client;
  ::GetClientRect(window, &client);
  if (client.right > n.image_width || client.bottom > n.image_height) {
    // An edge thicker than 2 pixels (a scaled display) leaves no gap, but a
    // thinner one would: fill what the image does not cover.
    ::ExcludeClipRect(dc, 0, 0, n.image_width, n.image_height);
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    ::SelectClipRgn(dc, nullptr);
  }
  if (n.form != nullptr) DrawShape(dc, n.form->box(), n.box_drawn);
  ::EndPaint(window, &paint);
}

}  // namespace

LRESULT CALLBACK PictureBoxProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  NativeForm& n = Native();
  switch (message) {
    case WM_PAINT:
      Paint(window, n);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the image covers the whole client area
    case WM_SYSCOMMAND:
      if ((wparam & 0xFFF0) == SC_KEYMENU) return 0;
      break;
    case WM_KILLFOCUS:
      KeysLeaveWith(reinterpret_cast<HWND>(wparam));
      break;
    case WM_NCDESTROY:
      FreeImage(n);
      n.view_window = nullptr;
      break;
    default:
      break;
  }
  return ::DefWindowProcA(window, message, wparam, lparam);
}

void CreatePictureBox(NativeForm& n, const PictureBox& view) {
  RefuseTooLarge(view);
  n.view_window = ::CreateWindowExA(WS_EX_CLIENTEDGE, kPictureBoxClass, "",
                                    WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, Pixels(view.Left()),
                                    Pixels(view.Top()), Pixels(view.Width()), Pixels(view.Height()),
                                    n.form_window, nullptr, ::GetModuleHandleA(nullptr), nullptr);
  if (n.view_window == nullptr) RaiseWindowsFailure("VIEW: the window was not made");
  n.image_dc = ::CreateCompatibleDC(nullptr);
  if (n.image_dc == nullptr) RaiseWindowsFailure("VIEW: no device context for the image");
  // Set once: every StretchBlt into the image scales nearest-neighbour.
  ::SetStretchBltMode(n.image_dc, COLORONCOLOR);
  n.first_bitmap = ::GetCurrentObject(n.image_dc, OBJ_BITMAP);
  SizeImage(n, Pixels(view.ScaleWidth()), Pixels(view.ScaleHeight()));
}

void ClearAround(NativeForm& n, const RECT& covered) {
  if (!n.clear_pending) return;
  n.clear_pending = false;
  const HBRUSH grey = ::GetSysColorBrush(COLOR_BTNFACE);
  const LONG w = n.image_width, h = n.image_height;
  const LONG left = std::clamp(covered.left, 0L, w), right = std::clamp(covered.right, 0L, w);
  const LONG top = std::clamp(covered.top, 0L, h), bottom = std::clamp(covered.bottom, 0L, h);
  const RECT strips[] = {
      {0, 0, w, top}, {0, bottom, w, h}, {0, top, left, bottom}, {right, top, w, bottom}};
  for (const RECT& strip : strips) {
    if (strip.right > strip.left && strip.bottom > strip.top) ::FillRect(n.image_dc, &strip, grey);
  }
}

void PlacePictureBox(NativeForm& n, const PictureBox& view) {
  if (n.view_window == nullptr) return;
  RefuseTooLarge(view);
  SizeImage(n, Pixels(view.ScaleWidth()), Pixels(view.ScaleHeight()));
  ::MoveWindow(n.view_window, Pixels(view.Left()), Pixels(view.Top()), Pixels(view.Width()),
               Pixels(view.Height()), TRUE);
}

}  // namespace lorvex::win32

namespace lorvex::backend {

using win32::Native;

void PictureBoxChanged(PictureBox& view) { win32::PlacePictureBox(Native(), view); }

void ShapeChanged(Shape& box) {
  // BOX is drawn over the image at every paint: repaint where it was and
  // where it is now (all the pixels a new place or colour changes) when the
  // window next paints.
  win32::NativeForm& n = Native();
  if (n.view_window == nullptr) return;
  const RECT now = win32::ShapeBounds(box);
  RECT both{};
  ::UnionRect(&both, &n.box_drawn, &now);
  if (!::IsRectEmpty(&both)) ::InvalidateRect(n.view_window, &both, FALSE);
}

Handle PictureBoxHdc(const PictureBox&) { return reinterpret_cast<Handle>(Native().image_dc); }

Handle PictureBoxHwnd(const PictureBox&) { return reinterpret_cast<Handle>(Native().view_window); }

void PictureBoxCls(PictureBox&) {
  if (Native().image_dc != nullptr) Native().clear_pending = true;
}

void PictureBoxRefresh(PictureBox&) {
  if (Native().clear_pending) {
    win32::ClearImage(Native());
    Native().clear_pending = false;
  }
  const HWND window = Native().view_window;
  if (window == nullptr) return;
  ::InvalidateRect(window, nullptr, FALSE);
  ::UpdateWindow(window);
}

}  // namespace lorvex::backend

namespace lorvex::backend {

// The picture is kept once, in a DIB section.
PictureRoom PictureRoomOf() {
  MEMORYSTATUSEX memory{};
  memory.dwLength = sizeof memory;
  const long long total =
      ::GlobalMemoryStatusEx(&memory) ? static_cast<long long>(memory.ullTotalPhys) : 0;
  return {kMostPictureBytes, total};
}

}  // namespace lorvex::backend
