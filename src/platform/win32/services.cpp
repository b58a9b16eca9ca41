// The Screen and App objects: the screen's size and DPI, the program's folder.
#include <string>

#include "platform/win32/native_form.h"
#include "platform/win32/wide.h"

namespace lorvex {
namespace {

// The logical DPI is fixed for the life of the process; read it once.
float TwipsPerPixel(int axis) {
  const HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, axis);
  ::ReleaseDC(nullptr, screen);
  return 1440.0f / static_cast<float>(dpi > 0 ? dpi : 96);
}

}  // namespace

float Screen::TwipsPerPixelX() {
  static const float twips = TwipsPerPixel(LOGPIXELSX);
  return twips;
}

float Screen::TwipsPerPixelY() {
  static const float twips = TwipsPerPixel(LOGPIXELSY);
  return twips;
}

float Screen::Width() {
  return static_cast<float>(::GetSystemMetrics(SM_CXSCREEN)) * TwipsPerPixelX();
}

float Screen::Height() {
  return static_cast<float>(::GetSystemMetrics(SM_CYSCREEN)) * TwipsPerPixelY();
}

std::string App::Path() {
  // Grown until the whole path fits: a path is not limited to MAX_PATH.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::string();  // unknown: the caller must not guess
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    if (path.size() >= 32768) return std::string();  // longer than any Windows path
    path.resize(path.size() * 2);
  }
  // A long path comes back as \\?\C:\...; the settings path is built from
  // it as from any other (the file functions add the prefix again).
  if (path.rfind(L"\\\\?\\", 0) == 0 && path.size() > 6 && path[5] == L':') path.erase(0, 4);
  const std::size_t slash = path.find_last_of(L'\\');
  if (slash == std::wstring::npos) return std::string();
  // "C:\" keeps its backslash: "C:" alone would mean the drive's current directory.
  return win32::Narrow(path.substr(0, slash > 0 && path[slash - 1] == L':' ? slash + 1 : slash));
}

}  // namespace lorvex
