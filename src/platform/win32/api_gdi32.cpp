// StretchBlt, with one promise GDI does not make everywhere: desktop pixels
// outside the screen come out black (some GDIs leave the destination as it
// was there, which would show the cleared grey instead).
#include <algorithm>
#include <cstddef>

#include "platform/win32/native_form.h"

namespace lorvex::api {
namespace {

HDC Dc(Handle handle) { return reinterpret_cast<HDC>(handle); }

// The rectangle covered from `start` over `extent` (negative extents mirror).
::RECT Span(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  return ::RECT{std::min(x, x + width), std::min(y, y + height), std::max(x, x + width),
                std::max(y, y + height)};
}

bool ReachesBeyondTheScreen(HDC source, const ::RECT& from) {
  if (source == nullptr || source != win32::Native().desktop_dc) return false;
  const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int right = left + ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
  const int bottom = top + ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
  return from.left < left || from.top < top || from.right > right || from.bottom > bottom;
}

}  // namespace

std::int32_t StretchBlt(Handle hdc, std::int32_t x, std::int32_t y, std::int32_t nWidth,
                        std::int32_t nHeight, Handle hSrcDC, std::int32_t xSrc, std::int32_t ySrc,
                        std::int32_t nSrcWidth, std::int32_t nSrcHeight, std::int32_t dwRop) {
  win32::NativeForm& n = win32::Native();
  const ::RECT to = Span(x, y, nWidth, nHeight);
  const bool into_image = Dc(hdc) == n.image_dc && n.image_dc != nullptr;
  if (into_image) win32::ClearAround(n, to);
  if (ReachesBeyondTheScreen(Dc(hSrcDC), Span(xSrc, ySrc, nSrcWidth, nSrcHeight))) {
    ::PatBlt(Dc(hdc), to.left, to.top, to.right - to.left, to.bottom - to.top, BLACKNESS);
  }
  const std::int32_t done = ::StretchBlt(Dc(hdc), x, y, nWidth, nHeight, Dc(hSrcDC), xSrc, ySrc,
                                         nSrcWidth, nSrcHeight, static_cast<DWORD>(dwRop));
  // A failed copy leaves Cls's grey there, as a clear before it would have.
  if (into_image && done == 0) ::FillRect(n.image_dc, &to, ::GetSysColorBrush(COLOR_BTNFACE));
  return done;
}

std::int32_t BitBlt(std::uint32_t* lpBits, std::int32_t nWidth, std::int32_t nHeight, Handle hSrcDC,
                    std::int32_t xSrc, std::int32_t ySrc, std::int32_t dwRop) {
  if (lpBits == nullptr || nWidth <= 0 || nHeight <= 0) return 0;
  // A top-down 32-bit DIB section in a memory device context, as Windows
  // takes it; its bits are the caller's rows.
  ::BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = nWidth;
  info.bmiHeader.biHeight = -nHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP section = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (section == nullptr || bits == nullptr) return 0;
  HDC memory = ::CreateCompatibleDC(Dc(hSrcDC));
  std::int32_t done = 0;
  if (memory != nullptr) {
    const HGDIOBJ old = ::SelectObject(memory, section);
    done = ::BitBlt(memory, 0, 0, nWidth, nHeight, Dc(hSrcDC), xSrc, ySrc,
                    static_cast<DWORD>(dwRop)) != 0;
    ::GdiFlush();
    if (done != 0) {
      const auto* from = static_cast<const std::uint32_t*>(bits);
      const std::size_t count =
          static_cast<std::size_t>(nWidth) * static_cast<std::size_t>(nHeight);
      // BGRX in memory reads 0x00RRGGBB; the fourth byte is left undefined.
      for (std::size_t i = 0; i < count; ++i) lpBits[i] = from[i] & 0xFFFFFFu;
    }
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
  }
  ::DeleteObject(section);
  return done;
}

COLORREF GetPixel(Handle hdc, std::int32_t x, std::int32_t y) {
  return static_cast<COLORREF>(::GetPixel(Dc(hdc), x, y));
}

COLORREF SetPixel(Handle hdc, std::int32_t x, std::int32_t y, COLORREF color) {
  return static_cast<COLORREF>(::SetPixel(Dc(hdc), x, y, color));
}

Handle GetCurrentObject(Handle hdc, std::uint32_t type) {
  return reinterpret_cast<Handle>(::GetCurrentObject(Dc(hdc), type));
}

std::int32_t GetDIBits(Handle hdc, Handle hbm, std::uint32_t uStartScan, std::uint32_t cLines,
                       void* lpvBits, BITMAPINFO& lpbmi, std::uint32_t uUsage) {
  static_assert(sizeof(BITMAPINFOHEADER) == sizeof(::BITMAPINFOHEADER));
  static_assert(sizeof(BITMAPINFO) == sizeof(::BITMAPINFO));
  return ::GetDIBits(Dc(hdc), reinterpret_cast<HBITMAP>(hbm), uStartScan, cLines, lpvBits,
                     reinterpret_cast<::BITMAPINFO*>(&lpbmi), uUsage);
}

}  // namespace lorvex::api
