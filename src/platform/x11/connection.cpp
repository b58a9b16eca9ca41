// Opening the display, the DPI, the atoms, and X error handling that never
// ends the process silently.
#include "platform/x11/connection.h"

#include <X11/XKBlib.h>
#include <X11/Xproto.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/x11/screen_changes.h"
#include "platform/x11/screen_size.h"

namespace lorvex::x11 {
namespace {

Connection connection;
int expecting = 0;       // nesting of ExpectErrors spans
int first_expected = 0;  // first error code seen in the span

int OnProtocolError(Display* display, XErrorEvent* event) {
  if (expecting > 0) {
    if (first_expected == 0) first_expected = event->error_code;
    return 0;
  }
  // Focus requests race with mapping and unmapping; their refusal is normal.
  if (event->request_code == X_SetInputFocus) return 0;
  // Unexpected: say so, and go on; a failed request is not worth the window.
  char text[256] = {};
  XGetErrorText(display, event->error_code, text, sizeof text);
  std::fprintf(stderr, "Lorvex: X protocol error ignored: %s (request %d.%d)\n", text,
               event->request_code, event->minor_code);
  return 0;
}

int OnConnectionLost(Display*) {
  static const char kText[] = "Lorvex: the connection to the X server was lost; ending.\n";
  ssize_t written = write(STDERR_FILENO, kText, sizeof kText - 1);
  (void)written;
  std::_Exit(1);
}

// Xft.dpi from the resource database when set, else 96 (the common default).
float ReadDpi(Display* display) {
  float dpi = 96;
  XrmInitialize();
  if (const char* resources = XResourceManagerString(display)) {
    XrmDatabase database = XrmGetStringDatabase(resources);
    char* type = nullptr;
    XrmValue value{};
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
      const float parsed = std::strtof(value.addr, nullptr);
      if (parsed >= 24 && parsed <= 960) dpi = parsed;
    }
    XrmDestroyDatabase(database);
  }
  return dpi;
}

void InternAtoms(Display* display, Atoms& atoms) {
  const char* names[] = {"WM_PROTOCOLS",
                         "WM_DELETE_WINDOW",
                         "_NET_WM_NAME",
                         "_NET_WM_ICON",
                         "_NET_WM_PID",
                         "_NET_WM_STATE",
                         "_NET_WM_STATE_ABOVE",
                         "_NET_WM_STATE_MODAL",
                         "_NET_WM_WINDOW_TYPE",
                         "_NET_WM_WINDOW_TYPE_NORMAL",
                         "_NET_WM_WINDOW_TYPE_DIALOG",
                         "_NET_SUPPORTING_WM_CHECK",
                         "_MOTIF_WM_HINTS",
                         "UTF8_STRING"};
  Atom* targets[] = {&atoms.wm_protocols,
                     &atoms.wm_delete_window,
                     &atoms.net_wm_name,
                     &atoms.net_wm_icon,
                     &atoms.net_wm_pid,
                     &atoms.net_wm_state,
                     &atoms.net_wm_state_above,
                     &atoms.net_wm_state_modal,
                     &atoms.net_wm_window_type,
                     &atoms.net_wm_window_type_normal,
                     &atoms.net_wm_window_type_dialog,
                     &atoms.net_supporting_wm_check,
                     &atoms.motif_wm_hints,
                     &atoms.utf8_string};
  constexpr int kCount = sizeof names / sizeof names[0];
  Atom values[kCount] = {};
  XInternAtoms(display, const_cast<char**>(names), kCount, False, values);
  for (int i = 0; i < kCount; ++i) *targets[i] = values[i];
}

bool ShmWanted(Display* display) { return XShmQueryExtension(display) == True; }

}  // namespace

Connection& X() { return connection; }

bool OpenConnection() {
  XSetIOErrorHandler(OnConnectionLost);
  XSetErrorHandler(OnProtocolError);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  Connection& c = connection;
  c.display = display;
  c.screen = DefaultScreen(display);
  c.root = RootWindow(display, c.screen);
  c.visual = DefaultVisual(display, c.screen);
  c.depth = DefaultDepth(display, c.screen);
  c.width = DisplayWidth(display, c.screen);
  c.height = DisplayHeight(display, c.screen);
  c.twips_per_pixel = 1440.0f / ReadDpi(display);
  c.shm = ShmWanted(display);
  WatchScreenChanges();
  FollowScreenSize();
  InternAtoms(display, c.atoms);
  c.modifiers = XGetModifierMapping(display);
  c.num_lock_mask = XkbKeysymToModifiers(display, XK_Num_Lock);
  return true;
}

void ExpectErrors() {
  if (expecting++ == 0) first_expected = 0;
}

int EndExpect() {
  XSync(connection.display, False);
  return EndExpectAnswered();
}

int EndExpectAnswered() {
  --expecting;
  return first_expected;
}

namespace {
// Places an 8-bit component into a channel given by its mask.
unsigned long Channel(unsigned value, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  int bits = 0;
  while (((mask >> (shift + bits)) & 1) != 0) ++bits;
  const unsigned long scaled = bits >= 8 ? static_cast<unsigned long>(value) << (bits - 8)
                                         : static_cast<unsigned long>(value) >> (8 - bits);
  return (scaled << shift) & mask;
}
}  // namespace

unsigned long PixelOf(std::int32_t color) {
  const Visual* v = connection.visual;
  const auto red = static_cast<unsigned>(color & 0xFF);
  const auto green = static_cast<unsigned>((color >> 8) & 0xFF);
  const auto blue = static_cast<unsigned>((color >> 16) & 0xFF);
  return Channel(red, v->red_mask) | Channel(green, v->green_mask) | Channel(blue, v->blue_mask);
}

}  // namespace lorvex::x11
