// The toolkit's error report: the text on standard error and in a small
// modal dialog with an OK button, then exit status 1. The dialog draws the
// UTF-8 report with Xft in the user's fonts (dialog_font.h).
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/report_text.h"
#include "platform/runtime.h"
#include "platform/system_colours.h"
#include "platform/x11/dialog_font.h"
#include "platform/x11/native_form.h"
#include "platform/x11/xft_calls.h"

namespace lorvex::x11 {
namespace {

// Space in pixels round the text and below the button, and between text and button.
constexpr int kMargin = 14;
constexpr int kButtonWidth = 80, kButtonHeight = 24;
// The widest dialog line, counted in advances of the digit "0" in the dialog's font.
constexpr std::size_t kLineCharacters = 64;
// Room left beside the dialog for a window manager's frame.
constexpr int kScreenAllowance = 40;
// The narrowest wrap width in digits, kept even when the screen has less room than that.
constexpr int kFewestCharacters = 16;

// Filled by OpenDialog and Layout, then read by DrawDialog and Dismisses for as long as
// RunDialog's loop lasts.
struct Dialog {
  Window window = 0;
  GC gc = nullptr;
  std::unique_ptr<DialogFont> font;
  XftDraw* draw = nullptr;
  XftColor black{};
  std::vector<std::string> lines;
  int width = 0, height = 0, line_height = 0;
  XRectangle button{};
};

// The report in lines that fit the screen: at most kLineCharacters digits
// wide, less on a narrow screen, wrapped by their drawn width; a value
// longer than a line is shortened in the middle (standard error has it whole).
std::vector<std::string> DialogLines(const std::string& report, const DialogFont& font) {
  // At least 1, so the divisions below never divide by zero even if the font reports no advance.
  const int digit = std::max(1, font.Width("0"));
  const int room = X().width - 2 * kMargin - kScreenAllowance;
  // With a 1024-pixel screen and 8-pixel digits, room is 1024 - 28 - 40 = 956, clamped to 64 * 8 =
  // 512, so columns is 64; on a 320-pixel screen room is 252, inside [128, 512], so columns is 31.
  const int width =
      std::clamp(room, kFewestCharacters * digit, static_cast<int>(kLineCharacters) * digit);
  const std::size_t columns = static_cast<std::size_t>(std::max(width / digit, kFewestCharacters));
  const std::string text = WrapToWidth(ShortenValues(report, columns - 2), width,
                                       [&](std::string_view piece) { return font.Width(piece); });
  std::vector<std::string> lines;
  std::size_t at = 0;
  // The <= keeps a final empty line after a trailing newline, and turns an empty text into one
  // empty line rather than none.
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

int TextWidth(const Dialog& dialog, const std::string& text) { return dialog.font->Width(text); }

void Layout(Dialog& dialog) {
  // The dialog is never narrower than 200 pixels of text, unless the screen itself has less room
  // than that.
  int widest = std::min(200, X().width - 2 * kMargin);
  for (const std::string& line : dialog.lines) widest = std::max(widest, TextWidth(dialog, line));
  // Three pixels of leading between lines on top of the font's own height.
  dialog.line_height = dialog.font->ascent() + dialog.font->descent() + 3;
  dialog.width = widest + 2 * kMargin;
  const int text_height = static_cast<int>(dialog.lines.size()) * dialog.line_height;
  // Top margin, the text, a margin, the button, the bottom margin: three lines of 17 pixels give
  // 14 + 51 + 14 + 24 + 14 = 117.
  dialog.height = kMargin + text_height + kMargin + kButtonHeight + kMargin;
  // The button is centred across the dialog and sits one margin above its bottom edge.
  dialog.button = {static_cast<short>((dialog.width - kButtonWidth) / 2),
                   static_cast<short>(dialog.height - kMargin - kButtonHeight), kButtonWidth,
                   kButtonHeight};
}

void SetDialogHints(const Dialog& dialog) {
  Display* d = X().display;
  const Atoms& atoms = X().atoms;
  // The title is set both as WM_NAME and as the UTF-8 _NET_WM_NAME.
  XStoreName(d, dialog.window, "Lorvex");
  const std::string title = "Lorvex";
  XChangeProperty(d, dialog.window, atoms.net_wm_name, atoms.utf8_string, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()),
                  static_cast<int>(title.size()));
  // Writable arrays, because XClassHint holds non-const char pointers.
  char name[] = "lorvex";
  char class_name[] = "Lorvex";
  XClassHint class_hint{name, class_name};
  XSetClassHint(d, dialog.window, &class_hint);
  // With WM_DELETE_WINDOW the close button arrives as a ClientMessage, which Dismisses treats like
  // OK.
  Atom protocols[] = {atoms.wm_delete_window};
  XSetWMProtocols(d, dialog.window, protocols, 1);
  XChangeProperty(d, dialog.window, atoms.net_wm_window_type, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&atoms.net_wm_window_type_dialog), 1);
  const Atom states[] = {atoms.net_wm_state_modal, atoms.net_wm_state_above};
  XChangeProperty(d, dialog.window, atoms.net_wm_state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(states), 2);
  // Centred on the screen, fixed size.
  XSizeHints size{};
  // Equal minimum and maximum sizes ask the window manager for a dialog that cannot be resized.
  size.flags = USPosition | PPosition | PMinSize | PMaxSize;
  size.x = (X().width - dialog.width) / 2;
  size.y = (X().height - dialog.height) / 2;
  size.min_width = size.max_width = dialog.width;
  size.min_height = size.max_height = dialog.height;
  XSetWMNormalHints(d, dialog.window, &size);
  const NativeForm& form = Native();
  // Transient for the main window only while that window is shown and not yet unloaded.
  if (form.mapped && !form.unloaded) XSetTransientForHint(d, dialog.window, form.top);
}

bool OpenDialog(Dialog& dialog, const std::string& report) {
  Connection& c = X();
  // Matched for the report and the button's "OK" together, so one font covers every glyph the
  // dialog draws.
  dialog.font = std::make_unique<DialogFont>(c.display, c.screen, report + "OK");
  // On false no dialog appears; the report has already gone to standard error and the caller still
  // exits.
  if (!dialog.font->ok()) return false;
  dialog.gc = XCreateGC(c.display, c.root, 0, nullptr);
  dialog.lines = DialogLines(report, *dialog.font);
  Layout(dialog);
  XSetWindowAttributes attributes{};
  // The background is the button face colour, which the server clears exposed areas to before
  // DrawDialog paints over them.
  attributes.background_pixel = PixelOf(kButtonFace);
  attributes.event_mask =
      ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
  dialog.window =
      XCreateWindow(c.display, c.root, (c.width - dialog.width) / 2, (c.height - dialog.height) / 2,
                    static_cast<unsigned>(dialog.width), static_cast<unsigned>(dialog.height), 0,
                    c.depth, InputOutput, c.visual, CWBackPixel | CWEventMask, &attributes);
  SetDialogHints(dialog);
  const Colormap colormap = DefaultColormap(c.display, c.screen);
  dialog.draw = Xft()->DrawCreate(c.display, dialog.window, c.visual, colormap);
  const XRenderColor black{0, 0, 0, 0xFFFF};
  // Either failure returns before the window is mapped, so an undrawable dialog is never shown.
  if (dialog.draw == nullptr ||
      !Xft()->ColorAllocValue(c.display, c.visual, colormap, &black, &dialog.black)) {
    return false;
  }
  XMapRaised(c.display, dialog.window);
  return true;
}

void DrawDialog(const Dialog& dialog) {
  Display* d = X().display;
  const Window w = dialog.window;
  // The first baseline lies one ascent below the top margin; each later line is one line_height
  // lower.
  int y = kMargin + dialog.font->ascent();
  for (const std::string& line : dialog.lines) {
    dialog.font->Draw(dialog.draw, dialog.black, kMargin, y, line);
    y += dialog.line_height;
  }
  const XRectangle& b = dialog.button;
  XSetForeground(d, dialog.gc, PixelOf(0xE1E1E1));
  XFillRectangle(d, w, dialog.gc, b.x, b.y, b.width, b.height);
  XSetForeground(d, dialog.gc, PixelOf(0xD77800));  // the default button's blue edge
  // One pixel less on each side, because XDrawRectangle's outline covers width + 1 by height + 1
  // pixels.
  XDrawRectangle(d, w, dialog.gc, b.x, b.y, b.width - 1u, b.height - 1u);
  const int text_x = b.x + (b.width - TextWidth(dialog, "OK")) / 2;
  // Centres the glyphs vertically: a 24-pixel button with ascent 12 and descent 3 puts the
  // baseline at 16 from its top.
  const int text_y = b.y + (b.height + dialog.font->ascent() - dialog.font->descent()) / 2;
  dialog.font->Draw(dialog.draw, dialog.black, text_x, text_y, "OK");
}

bool InButton(const Dialog& dialog, int x, int y) {
  const XRectangle& b = dialog.button;
  return x >= b.x && y >= b.y && x < b.x + b.width && y < b.y + b.height;
}

bool Dismisses(const Dialog& dialog, XEvent& event, bool& pressed_in_button) {
  switch (event.type) {
    case Expose:
      // Drawing only on the last Expose of a series paints the whole dialog once instead of once
      // per rectangle.
      if (event.xexpose.count == 0) DrawDialog(dialog);
      return false;
    case MapNotify:
      // Focus is given on map, so the dialog receives the keys that dismiss it.
      XSetInputFocus(X().display, dialog.window, RevertToParent, CurrentTime);
      return false;
    case KeyPress: {
      // Index 0 is the unshifted keysym, so Enter, Escape and space count whatever modifiers are
      // held.
      const KeySym key = XLookupKeysym(&event.xkey, 0);
      return key == XK_Return || key == XK_KP_Enter || key == XK_Escape || key == XK_space;
    }
    case ButtonPress:
      // Only a left press inside the button arms it; the release must also land inside, so a press
      // dragged off the button does not dismiss.
      pressed_in_button =
          event.xbutton.button == 1 && InButton(dialog, event.xbutton.x, event.xbutton.y);
      return false;
    case ButtonRelease:
      return pressed_in_button && InButton(dialog, event.xbutton.x, event.xbutton.y);
    case ClientMessage:
      return static_cast<Atom>(event.xclient.data.l[0]) == X().atoms.wm_delete_window;
    default:
      return false;
  }
}

void RunDialog(const std::string& report) {
  Dialog dialog;
  if (!OpenDialog(dialog, report)) return;
  bool pressed_in_button = false;
  for (;;) {
    XEvent event;
    XNextEvent(X().display, &event);
    // Events for every other window, the main form's included, are read and dropped while the
    // dialog is up.
    if (event.xany.window != dialog.window) continue;
    if (Dismisses(dialog, event, pressed_in_button)) break;
  }
  XDestroyWindow(X().display, dialog.window);
  // The sync makes the destroy reach the server before the process exits without further clean-up.
  XSync(X().display, False);
}

}  // namespace
}  // namespace lorvex::x11

namespace lorvex::backend {

void ReportErrorAndEnd(const RuntimeError& error) {
  // The report goes to standard error and is flushed first, so it is kept even if the dialog
  // cannot be opened.
  std::fprintf(stderr, "Lorvex: %s\n", error.Report().c_str());
  std::fflush(stderr);
  if (x11::X().display != nullptr) x11::RunDialog(error.Report());
  // Nothing more of the program runs: no unload, no static clean-up that
  // could touch the server again.
  std::_Exit(1);
}

}  // namespace lorvex::backend
