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
#include <deque>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "platform/x11/pointer.h"
#include "platform/x11/screen_changes.h"
#include "platform/x11/screen_size.h"

namespace lorvex::x11 {
namespace {

Connection connection;
int expecting = 0;       // nesting of ExpectErrors spans
int first_expected = 0;  // first error code seen in the span

// Serial ranges of requests made to other clients' windows whose answers
// may not have come yet (see BeginRequestsToOtherClient).
std::deque<std::pair<unsigned long, unsigned long>> other_client_requests;
unsigned long other_client_first = 0;
bool other_client_open = false;
unsigned long refusal_expected = 0;

// Unexpected errors by kind (error, request, minor) and how many came.
using ErrorKind = std::tuple<int, int, int>;
std::map<ErrorKind, unsigned long> unexpected;

bool ToOtherClient(unsigned long serial) {
  if (other_client_open && serial >= other_client_first) return true;
  for (const auto& [first, last] : other_client_requests) {
    if (serial >= first && serial <= last) return true;
  }
  return false;
}

std::string ErrorText(Display* display, const ErrorKind& kind) {
  char text[256] = {};
  XGetErrorText(display, std::get<0>(kind), text, sizeof text);
  return std::string(text) + " (request " + std::to_string(std::get<1>(kind)) + "." +
         std::to_string(std::get<2>(kind)) + ")";
}

int OnProtocolError(Display* display, XErrorEvent* event) {
  if (expecting > 0) {
    if (first_expected == 0) first_expected = event->error_code;
    return 0;
  }
  if (event->serial == refusal_expected) return 0;
  // Focus requests race with mapping and unmapping; their refusal is normal.
  if (event->request_code == X_SetInputFocus) return 0;
  // A window of another client may be destroyed at any time: its owner's
  // doing, not news, and any client could flood the log with it.
  if (event->error_code == BadWindow && ToOtherClient(event->serial)) return 0;
  // Unexpected: say so once for each kind, count the rest, and go on; a
  // failed request is not worth the window.
  const ErrorKind kind{event->error_code, event->request_code, event->minor_code};
  if (unexpected[kind]++ == 0) {
    std::fprintf(stderr, "Lorvex: X protocol error ignored: %s\n",
                 ErrorText(display, kind).c_str());
  }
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
  WatchPointer();
  FollowScreenSize();
  InternAtoms(display, c.atoms);
  c.modifiers = XGetModifierMapping(display);
  c.num_lock_mask = XkbKeysymToModifiers(display, XK_Num_Lock);
  return true;
}

void RefusalExpected(unsigned long serial) { refusal_expected = serial; }

void BeginRequestsToOtherClient() {
  Display* d = connection.display;
  // Ranges whose errors have all come are done with.
  const unsigned long processed = LastKnownRequestProcessed(d);
  while (!other_client_requests.empty() && other_client_requests.front().second <= processed) {
    other_client_requests.pop_front();
  }
  other_client_first = NextRequest(d);
  other_client_open = true;
}

void EndRequestsToOtherClient() {
  Display* d = connection.display;
  other_client_open = false;
  const unsigned long last = NextRequest(d) - 1;
  if (last < other_client_first) return;
  // Adjoining spans are one: a flood of requests keeps one range.
  if (!other_client_requests.empty() &&
      other_client_requests.back().second + 1 >= other_client_first) {
    other_client_requests.back().second = last;
  } else {
    other_client_requests.emplace_back(other_client_first, last);
  }
}

void SummariseProtocolErrors() {
  for (const auto& [kind, count] : unexpected) {
    if (count < 2) continue;
    std::fprintf(stderr, "Lorvex: X protocol error ignored %lu times in all: %s\n", count,
                 ErrorText(connection.display, kind).c_str());
  }
  unexpected.clear();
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
