// What the Windows window gets from its style, said to an X window manager:
// caption, frame without minimize and maximize, its one size, icon, close,
// class, topmost.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/x11/native_form.h"

namespace lorvex::x11 {
namespace {

// _NET_WM_ICON: 32x32 then 16x16 ARGB, generated from assets/icon.
const unsigned long kIcon[] = {
#include "lorvex-icon-argb.inc"
};

// Motif hints: which functions and decorations the frame offers.
constexpr unsigned long kMwmHintsFunctions = 1, kMwmHintsDecorations = 2;
constexpr unsigned long kMwmFuncResize = 2, kMwmFuncMove = 4, kMwmFuncClose = 32;
constexpr unsigned long kMwmDecorBorder = 2, kMwmDecorResizeH = 4, kMwmDecorTitle = 8,
                        kMwmDecorMenu = 16;

void SetAtomProperty(Window window, Atom property, Atom value) {
  XChangeProperty(X().display, window, property, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&value), 1);
}

void SetNames(Window window, const std::string& caption) {
  Display* d = X().display;
  SetCaption(window, caption);
  char name[] = "lorvex";
  char class_name[] = "Lorvex";
  XClassHint class_hint{name, class_name};
  XSetClassHint(d, window, &class_hint);
}

void SetProcess(Window window) {
  char host[HOST_NAME_MAX + 1] = {};
  if (gethostname(host, sizeof host - 1) == 0) {
    char* hosts[] = {host};
    XTextProperty text{};
    if (XStringListToTextProperty(hosts, 1, &text) != 0) {
      XSetWMClientMachine(X().display, window, &text);
      XFree(text.value);
    }
  }
  const unsigned long pid = static_cast<unsigned long>(getpid());
  XChangeProperty(X().display, window, X().atoms.net_wm_pid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
}

void SetFrameHints(Window window, const Form& form) {
  (void)form;
  const unsigned long motif[5] = {
      kMwmHintsFunctions | kMwmHintsDecorations, kMwmFuncResize | kMwmFuncMove | kMwmFuncClose,
      kMwmDecorBorder | kMwmDecorResizeH | kMwmDecorTitle | kMwmDecorMenu, 0, 0};
  XChangeProperty(X().display, window, X().atoms.motif_wm_hints, X().atoms.motif_wm_hints, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(motif), 5);
  XWMHints wm{};
  wm.flags = InputHint | StateHint;
  wm.input = True;
  wm.initial_state = NormalState;
  XSetWMHints(X().display, window, &wm);
}

}  // namespace

void SetCaption(Window window, const std::string& caption) {
  Display* d = X().display;
  XStoreName(d, window, caption.c_str());
  XChangeProperty(d, window, X().atoms.net_wm_name, X().atoms.utf8_string, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(caption.data()),
                  static_cast<int>(caption.size()));
}

void SetWindowManagerHints(Window window, const Form& form) {
  Display* d = X().display;
  const Atoms& atoms = X().atoms;
  SetNames(window, form.Caption());
  SetProcess(window);
  SetFrameHints(window, form);
  Atom protocols[] = {atoms.wm_delete_window};
  XSetWMProtocols(d, window, protocols, 1);
  SetAtomProperty(window, atoms.net_wm_window_type, atoms.net_wm_window_type_normal);
  XChangeProperty(d, window, atoms.net_wm_icon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(kIcon),
                  static_cast<int>(sizeof kIcon / sizeof kIcon[0]));
}

void SetFixedSize(Window window, unsigned width, unsigned height) {
  // Minimum and maximum both the client size: the window has this size and
  // no other. A tiling window manager then floats it at that size instead of
  // stretching it over the screen it shows; a stacking one offers no resize,
  // which nothing inside would follow. No position hint: the window manager
  // places the window as it places new ones.
  XSizeHints size{};
  size.flags = PMinSize | PMaxSize;
  size.min_width = size.max_width = static_cast<int>(width);
  size.min_height = size.max_height = static_cast<int>(height);
  XSetWMNormalHints(X().display, window, &size);
}

void MakeTopmost(Window window, bool mapped) {
  const Atoms& atoms = X().atoms;
  if (!mapped) {
    // Read by the window manager when the window maps.
    SetAtomProperty(window, atoms.net_wm_state, atoms.net_wm_state_above);
    return;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = atoms.net_wm_state;
  event.xclient.format = 32;
  event.xclient.data.l[0] = 1;  // _NET_WM_STATE_ADD
  event.xclient.data.l[1] = static_cast<long>(atoms.net_wm_state_above);
  event.xclient.data.l[3] = 1;  // from a normal application
  XSendEvent(X().display, X().root, False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
  XRaiseWindow(X().display, window);
}

bool WindowManagerRuns() {
  Display* d = X().display;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool managed =
      XGetWindowProperty(d, X().root, X().atoms.net_supporting_wm_check, 0, 1, False, XA_WINDOW,
                         &type, &format, &count, &after, &data) == Success &&
      count == 1;
  if (data != nullptr) XFree(data);
  return managed;
}

void TakeFocusWithoutWindowManager(Window window) {
  if (WindowManagerRuns()) return;  // the window manager gives the focus to new windows
  XSetInputFocus(X().display, window, RevertToParent, CurrentTime);
}

}  // namespace lorvex::x11
