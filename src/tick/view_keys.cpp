// The zoom, view size, grid and snapshot keys: one table of keys and what
// each does, read from the tick's key snapshot like the precision keys.
#include "tick/view_keys.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/api.h"
#include "platform/places.h"
#include "platform/report_text.h"
#include "platform/runtime.h"
#include "tick/picture_save.h"
#include "tick/precision.h"
#include "tick/precision_parts.h"
#include "window/frmMain.h"

namespace lorvex {
namespace {

constexpr std::int32_t kSaveEveryMilliseconds = 1000;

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

void Tell(frmMain& form, const char* text) { TellNote(form, text); }

// `text` (valid UTF-8) cut at its end to at most `room` bytes, between
// characters.
std::string CutEnd(const std::string& text, std::size_t room) {
  if (text.size() <= room) return text;
  while (room > 0 && (static_cast<unsigned char>(text[room]) & 0xC0) == 0x80) --room;
  return text.substr(0, room);
}

// `/` separates folders on every system; Windows also takes its own `\`.
constexpr std::string_view kSeparators =
    places::kPathSeparator == '/' ? std::string_view("/") : std::string_view("/\\");

bool IsSeparator(char c) { return kSeparators.find(c) != std::string_view::npos; }

// The note for `before`, `path` and `after` in at most `room` bytes of
// valid UTF-8. The file's name is what the user looks for: the folder gives
// way first (shortened in the middle, as the error report does), then the
// text after the name, and the name itself only when nothing else is left.
std::string NoteText(std::string_view before, std::string_view path, std::string_view after,
                     std::size_t room) {
  const std::string head = ValidUtf8(before), whole = ValidUtf8(path), tail = ValidUtf8(after);
  if (head.size() + whole.size() + tail.size() <= room) return head + whole + tail;
  std::size_t name_at = whole.size();
  while (name_at > 0 && !IsSeparator(whole[name_at - 1])) --name_at;
  const std::string folder = whole.substr(0, name_at), name = whole.substr(name_at);
  const std::size_t fixed = head.size() + name.size() + tail.size();
  if (fixed + 3 < room) {
    return head + ShortenMiddle(folder, room - fixed, TextUnit::kBytes) + name + tail;
  }
  const std::string shown = head + (folder.empty() ? "" : "...") + name;
  if (shown.size() <= room) return shown + CutEnd(tail, room - shown.size());
  if (head.size() >= room) return CutEnd(head, room);
  return head + ShortenMiddle(whole, room - head.size(), TextUnit::kBytes);
}

void TellView(frmMain& form);

}  // namespace

void TellNote(frmMain& form, const char* text) { TellNote(form, text, {}); }

void TellNote(frmMain& form, std::string_view before, std::string_view path,
              std::string_view after) {
  PrecisionState& state = form.Precision;
  const std::string note = NoteText(before, path, after, sizeof state.note - 1);
  std::memcpy(state.note, note.data(), note.size());
  state.note[note.size()] = '\0';
  state.copied_ticks_left = 0;
  const std::int32_t interval = form.IntervalTime > 0 ? form.IntervalTime : 1;
  state.note_ticks_left = (kCopiedShownMilliseconds + interval - 1) / interval;
}

namespace {

void TellView(frmMain& form) {
  char text[sizeof form.Precision.note];
  const int side = 2 * form.ViewSize - 1;
  std::snprintf(text, sizeof text, "zoom %d, %d x %d pixels", static_cast<int>(form.ZoomRate), side,
                side);
  Tell(form, text);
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
  Tell(form, state.grid ? "grid on" : "grid off");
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

// The changed values written back. A failure is told once, on standard
// error and in the caption, with the file and the reason; the values stay
// unsaved, so the next second and the end try again. Told again only after
// a write-back has succeeded in between.
void Save(frmMain& form) {
  ViewKeysState& state = form.View;
  state.since_saved = 0;
  std::string why;
  if (form.SaveViewSettings(why)) {
    state.save_failure_told = false;
    return;
  }
  if (state.save_failure_told) return;
  state.save_failure_told = true;
  std::fprintf(stderr,
               "Lorvex: the settings could not be written to %s (%s); Lorvex tries again each "
               "second and when it ends\n",
               form.IniFile.c_str(), why.c_str());
  std::fflush(stderr);
  TellNote(form, "settings not saved to ", form.IniFile, " (" + why + ")");
}

}  // namespace

bool WindowFits(std::int64_t zoom_rate, std::int64_t view_size, std::int64_t monitor_width,
                std::int64_t monitor_height, std::int64_t frame_width, std::int64_t frame_height) {
  if (zoom_rate < 1 || view_size < 1 || !LaysOut(zoom_rate, view_size)) return false;
  // VIEW with its border, and the 7-pixel margin on each side.
  const std::int64_t client = (2 * view_size - 1) * zoom_rate + 4 + 14;
  return client + frame_width <= monitor_width && client + frame_height <= monitor_height;
}

bool ViewKeys(frmMain& form, std::uint8_t* keyboard) {
  bool acted = false;
  for (const KeyAction& action : kActions) {
    if (!Take(keyboard, action.key)) continue;
    action.act(form);
    acted = true;
  }
  return acted;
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

void AfterViewDrawn(frmMain& form) {
  ViewKeysState& state = form.View;
  if (state.snapshot_asked) {
    state.snapshot_asked = false;
    TakeSnapshot(form);
  }
  FinishSaves();
  const std::int32_t interval = form.IntervalTime > 0 ? form.IntervalTime : 1;
  if (state.since_saved < kSaveEveryMilliseconds) {
    state.since_saved = state.since_saved > kSaveEveryMilliseconds - interval
                            ? kSaveEveryMilliseconds
                            : state.since_saved + interval;
  }
  if (state.since_saved >= kSaveEveryMilliseconds && form.ViewSettingsChanged()) Save(form);
}

void SaveChangedView(frmMain& form) {
  if (form.ViewSettingsChanged()) Save(form);
}

}  // namespace lorvex
