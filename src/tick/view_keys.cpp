// The zoom, view size, grid and snapshot keys: one table of keys and what
// each does, read from the tick's key snapshot like the precision keys. The
// changed settings are written back by the settings layer, at most once a
// second and when Lorvex ends.
#include <cstdio>

#include "platform/api.h"
#include "tick/tick.h"
#include "window/frmMain.h"

namespace lorvex {
namespace {

struct MonitorSize {
  std::int64_t width, height;
  std::int64_t frame_width, frame_height;
};

// The monitor that holds most of the window and the frame around its client
// area; the virtual screen without a frame where the system tells neither.
MonitorSize Monitor(const frmMain& form) {
  MonitorSize size{api::GetSystemMetrics(api::SM_CXVIRTUALSCREEN),
                   api::GetSystemMetrics(api::SM_CYVIRTUALSCREEN), 0, 0};
  api::MONITORINFO info;
  const api::Handle monitor = api::MonitorFromWindow(form.hWnd(), api::MONITOR_DEFAULTTONEAREST);
  if (monitor != 0 && api::GetMonitorInfoA(monitor, info) != 0) {
    size.width = std::int64_t{info.rcMonitor.right} - info.rcMonitor.left;
    size.height = std::int64_t{info.rcMonitor.bottom} - info.rcMonitor.top;
  }
  api::RECT window, client;
  if (api::GetWindowRect(form.hWnd(), window) != 0 &&
      api::GetClientRect(form.hWnd(), client) != 0) {
    size.frame_width = (std::int64_t{window.right} - window.left) - client.right;
    size.frame_height = (std::int64_t{window.bottom} - window.top) - client.bottom;
    if (size.frame_width < 0) size.frame_width = 0;
    if (size.frame_height < 0) size.frame_height = 0;
  }
  return size;
}

void TellView(frmMain& form) {
  char text[sizeof form.Note.text];
  const int side = 2 * form.ViewSize - 1;
  std::snprintf(text, sizeof text, "zoom %d, %d x %d pixels", static_cast<int>(form.ZoomRate), side,
                side);
  form.TellNote(text);
}

// Lays the window out again for the new settings when it still fits, by the
// same steps as at start; the old settings stay when it does not. A window
// started larger than its monitor may always shrink.
bool Resize(frmMain& form, std::int16_t zoom_rate, std::int16_t view_size) {
  if (zoom_rate < 1 || view_size < 1) return false;
  const bool smaller = (2 * view_size - 1) * zoom_rate < (2 * form.ViewSize - 1) * form.ZoomRate;
  const MonitorSize monitor = Monitor(form);
  if (!(smaller && LaysOut(zoom_rate, view_size)) &&
      !WindowFits(zoom_rate, view_size, monitor.width, monitor.height, monitor.frame_width,
                  monitor.frame_height)) {
    return false;
  }
  form.ZoomRate = zoom_rate;
  form.ViewSize = view_size;
  form.LayOut();
  TellView(form);
  return true;
}

void ZoomIn(frmMain& form) {
  Resize(form, static_cast<std::int16_t>(form.ZoomRate + 1), form.ViewSize);
}
void ZoomOut(frmMain& form) {
  Resize(form, static_cast<std::int16_t>(form.ZoomRate - 1), form.ViewSize);
}
void Wider(frmMain& form) {
  Resize(form, form.ZoomRate, static_cast<std::int16_t>(form.ViewSize + 1));
}
void Narrower(frmMain& form) {
  Resize(form, form.ZoomRate, static_cast<std::int16_t>(form.ViewSize - 1));
}

void ToggleGrid(frmMain& form) {
  ViewKeysState& state = form.View;
  state.grid = !state.grid;
  state.grid_pressed = true;
  form.TellNote(state.grid ? "grid on" : "grid off");
}

void AskSnapshot(frmMain& form) { form.View.snapshot_asked = true; }

struct KeyAction {
  std::int32_t key;
  void (*act)(frmMain&);
};

// Each key acts once in the tick it is seen down; the keypad's + and - are
// the same as the main keyboard's.
constexpr KeyAction kActions[] = {
    {api::VK_OEM_PLUS, ZoomIn},  {api::VK_ADD, ZoomIn},    {api::VK_OEM_MINUS, ZoomOut},
    {api::VK_SUBTRACT, ZoomOut}, {api::VK_OEM_6, Wider},   {api::VK_OEM_4, Narrower},
    {api::VK_G, ToggleGrid},     {api::VK_S, AskSnapshot},
};

}  // namespace

bool WindowFits(std::int64_t zoom_rate, std::int64_t view_size, std::int64_t monitor_width,
                std::int64_t monitor_height, std::int64_t frame_width, std::int64_t frame_height) {
  if (zoom_rate < 1 || view_size < 1 || !LaysOut(zoom_rate, view_size)) return false;
  // VIEW with its border, and the 7-pixel margin on each side.
  const std::int64_t client = (2 * view_size - 1) * zoom_rate + 4 + 14;
  return client + frame_width <= monitor_width && client + frame_height <= monitor_height;
}

void ViewKeys(frmMain& form, std::uint8_t* keyboard) {
  bool acted = false;
  for (const KeyAction& action : kActions) {
    if (!Take(keyboard, action.key)) continue;
    action.act(form);
    acted = true;
  }
  if (acted) KeysUsed(keyboard);
}

void DrawGrid(frmMain& form) {
  if (!form.View.grid || form.ZoomRate < 4) return;
  const api::Handle hdc = form.VIEW.hDC();
  const std::int32_t zoom = form.ZoomRate;
  const std::int32_t blocks = 2 * std::int32_t{form.ViewSize} - 1;
  for (std::int32_t by = 0; by < blocks; ++by) {
    for (std::int32_t bx = 0; bx < blocks; ++bx) {
      const std::int32_t left = bx * zoom, top = by * zoom;
      const api::COLORREF colour = api::GetPixel(hdc, left, top);
      if (colour == api::CLR_INVALID) continue;
      // The luminance 0.299 R + 0.587 G + 0.114 B in thousandths, exact.
      const std::uint32_t luminance =
          299 * (colour & 0xFF) + 587 * ((colour >> 8) & 0xFF) + 114 * ((colour >> 16) & 0xFF);
      const api::COLORREF line = luminance >= 128000 ? 0x000000 : 0xFFFFFF;
      for (std::int32_t i = 0; i < zoom; ++i) {
        api::SetPixel(hdc, left + zoom - 1, top + i, line);
        api::SetPixel(hdc, left + i, top + zoom - 1, line);
      }
    }
  }
}

}  // namespace lorvex
