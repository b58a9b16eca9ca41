// The CLIPBOARD and PRIMARY selections: owned, served, handed over at the end.
#include "platform/x11/clipboard.h"

#include "platform/api.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <chrono>
#include <string>
#include <string_view>

#include "platform/utf16.h"
#include "platform/x11/connection.h"

namespace lorvex::x11 {
namespace {

struct Selections {
  Window window = 0;  // unmapped; owns the selections
  Atom clipboard, targets, timestamp, multiple, text, atom_pair, manager, save_targets, save, clock;
  bool open = false;
  bool owns_clipboard = false, owns_primary = false;
  Time owned_at = CurrentTime;
  std::string utf8;    // the text as UTF-8
  std::string latin1;  // as ISO 8859-1, for STRING; empty when it does not fit
  std::string png;     // a picture, for image/png; empty when the clipboard holds text
  Atom image_png = 0;
};

Selections selections;

Selections& Ready() {
  Selections& s = selections;
  if (s.window != 0) return s;
  Display* d = X().display;
  XSetWindowAttributes attributes{};
  attributes.event_mask = PropertyChangeMask;
  s.window = XCreateWindow(d, X().root, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask,
                           &attributes);
  const char* names[] = {
      "CLIPBOARD", "TARGETS",           "TIMESTAMP",    "MULTIPLE",      "TEXT",
      "ATOM_PAIR", "CLIPBOARD_MANAGER", "SAVE_TARGETS", "_LORVEX_SAVED", "_LORVEX_SELECTION_CLOCK",
      "image/png"};
  Atom* atoms[] = {&s.clipboard, &s.targets,   &s.timestamp, &s.multiple,
                   &s.text,      &s.atom_pair, &s.manager,   &s.save_targets,
                   &s.save,      &s.clock,     &s.image_png};
  constexpr int kCount = sizeof names / sizeof names[0];
  Atom values[kCount] = {};
  XInternAtoms(d, const_cast<char**>(names), kCount, False, values);
  for (int i = 0; i < kCount; ++i) *atoms[i] = values[i];
  return s;
}

Bool IsClockEvent(Display*, XEvent* event, XPointer) {
  return event->type == PropertyNotify && event->xproperty.window == selections.window &&
         event->xproperty.atom == selections.clock;
}

// The server's time now: ownership is taken at a real time, never
// CurrentTime, so requests made before it are told apart.
Time ServerTime() {
  Display* d = X().display;
  XChangeProperty(d, selections.window, selections.clock, XA_INTEGER, 8, PropModeAppend, nullptr,
                  0);
  XEvent event;
  XIfEvent(d, &event, IsClockEvent, nullptr);
  return event.xproperty.time;
}

void SetText(const char16_t* text) {
  Selections& s = selections;
  s.png.clear();
  s.utf8 = Utf8FromUtf16(text);
  // ISO 8859-1 holds the text when every unit is below 0x100 (a surrogate
  // never is).
  s.latin1.clear();
  for (const char16_t* p = text; *p != 0; ++p) {
    if (*p > 0xFF) {
      s.latin1.clear();
      break;
    }
    s.latin1 += static_cast<char>(*p);
  }
}

bool Owns(Atom selection) {
  return (selection == selections.clipboard && selections.owns_clipboard) ||
         (selection == XA_PRIMARY && selections.owns_primary);
}

void Put(Window requestor, Atom property, Atom type, const std::string& bytes) {
  XChangeProperty(X().display, requestor, property, type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(bytes.data()),
                  static_cast<int>(bytes.size()));
}

// Writes the target's conversion to the property; false when there is none.
bool Convert(Window requestor, Atom target, Atom property) {
  Selections& s = selections;
  Display* d = X().display;
  const Atom utf8_string = X().atoms.utf8_string;
  if (target == s.targets) {
    const Atom text_list[] = {s.targets, s.timestamp, s.multiple, utf8_string, XA_STRING, s.text};
    const Atom image_list[] = {s.targets, s.timestamp, s.multiple, s.image_png};
    const bool image = !s.png.empty();
    XChangeProperty(d, requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(image ? image_list : text_list),
                    image ? 4 : 6);
    return true;
  }
  if (!s.png.empty()) {
    if (target != s.image_png) return false;
    Put(requestor, property, s.image_png, s.png);
    return true;
  }
  if (target == s.timestamp) {
    const long time = static_cast<long>(s.owned_at);
    XChangeProperty(d, requestor, property, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&time), 1);
    return true;
  }
  if (target == utf8_string) {
    Put(requestor, property, utf8_string, s.utf8);
    return true;
  }
  // STRING is ISO 8859-1; TEXT lets the owner choose, and STRING is the
  // type every reader of TEXT takes.
  if (target == XA_STRING || target == s.text) {
    if (s.latin1.empty() && !s.utf8.empty()) {
      if (target == XA_STRING) return false;
      Put(requestor, property, utf8_string, s.utf8);
      return true;
    }
    Put(requestor, property, XA_STRING, s.latin1);
    return true;
  }
  return false;
}

// MULTIPLE: the property holds (target, property) pairs; a pair that could
// not be converted has its property replaced by None.
bool ConvertMultiple(Window requestor, Atom property) {
  Display* d = X().display;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, requestor, property, 0, 1024, False, AnyPropertyType, &type, &format,
                         &count, &after, &data) != Success ||
      data == nullptr || format != 32) {
    if (data != nullptr) XFree(data);
    return false;
  }
  auto* pairs = reinterpret_cast<Atom*>(data);
  for (unsigned long i = 0; i + 1 < count; i += 2) {
    if (pairs[i] == selections.multiple || !Convert(requestor, pairs[i], pairs[i + 1])) {
      pairs[i + 1] = None;
    }
  }
  XChangeProperty(d, requestor, property, type, 32, PropModeReplace, data, static_cast<int>(count));
  XFree(data);
  return true;
}

void TakeOwnership() {
  Selections& s = Ready();
  Display* d = X().display;
  s.owned_at = ServerTime();
  XSetSelectionOwner(d, s.clipboard, s.window, s.owned_at);
  XSetSelectionOwner(d, XA_PRIMARY, s.window, s.owned_at);
  s.owns_clipboard = XGetSelectionOwner(d, s.clipboard) == s.window;
  s.owns_primary = XGetSelectionOwner(d, XA_PRIMARY) == s.window;
}

}  // namespace

void SelectionRequested(const XSelectionRequestEvent& event) {
  Selections& s = selections;
  if (s.window == 0 || event.owner != s.window) return;
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = event.display;
  reply.requestor = event.requestor;
  reply.selection = event.selection;
  reply.target = event.target;
  reply.time = event.time;
  reply.property = None;
  // An old client names no property: the target stands for it.
  const Atom property = event.property == None ? event.target : event.property;
  const bool in_time = event.time == CurrentTime || event.time >= s.owned_at;
  BeginRequestsToOtherClient();
  if (Owns(event.selection) && in_time) {
    const bool done = event.target == s.multiple
                          ? event.property != None && ConvertMultiple(event.requestor, property)
                          : Convert(event.requestor, event.target, property);
    if (done) reply.property = property;
  }
  XSendEvent(X().display, event.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  EndRequestsToOtherClient();
  XFlush(X().display);
}

void SelectionCleared(const XSelectionClearEvent& event) {
  Selections& s = selections;
  if (s.window == 0 || event.window != s.window) return;
  if (event.selection == s.clipboard) s.owns_clipboard = false;
  if (event.selection == XA_PRIMARY) s.owns_primary = false;
}

void HandClipboardOver() {
  Selections& s = selections;
  Display* d = X().display;
  if (d == nullptr || s.window == 0 || !s.owns_clipboard) return;
  if (XGetSelectionOwner(d, s.manager) == None) return;
  XConvertSelection(d, s.manager, s.save_targets, s.save, s.window, s.owned_at);
  XFlush(d);
  // The manager reads the text from us meanwhile; one that never answers
  // does not keep the program from ending.
  using Clock = std::chrono::steady_clock;
  const auto give_up = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < give_up) {
    while (XPending(d) > 0) {
      XEvent event;
      XNextEvent(d, &event);
      if (event.type == SelectionRequest) SelectionRequested(event.xselectionrequest);
      if (event.type == SelectionNotify && event.xselection.selection == s.manager) return;
    }
    pollfd connection{ConnectionNumber(d), POLLIN, 0};
    poll(&connection, 1, 100);
  }
}

}  // namespace lorvex::x11

namespace lorvex::api {

using x11::selections;

std::int32_t OpenClipboard(Handle) {
  if (x11::X().display == nullptr || selections.open) return 0;
  selections.open = true;
  return 1;
}

std::int32_t EmptyClipboard() {
  if (!selections.open) return 0;
  selections.utf8.clear();
  selections.latin1.clear();
  selections.png.clear();
  return 1;
}

Handle SetClipboardData(std::uint32_t uFormat, const char16_t* text) {
  if (!selections.open || uFormat != CF_UNICODETEXT || text == nullptr) return 0;
  x11::SetText(text);
  x11::TakeOwnership();
  return selections.owns_clipboard ? static_cast<Handle>(selections.window) : 0;
}

// Formats are numbered as Windows numbers registered ones; only "PNG" is
// served, as image/png.
constexpr std::uint32_t kPngFormat = 0xC000;

std::uint32_t RegisterClipboardFormatA(const char* lpszFormat) {
  return lpszFormat != nullptr && std::string_view(lpszFormat) == "PNG" ? kPngFormat : 0;
}

Handle SetClipboardData(std::uint32_t uFormat, const void* data, std::size_t size) {
  if (!selections.open || uFormat != kPngFormat || data == nullptr || size == 0) return 0;
  x11::Ready();
  selections.utf8.clear();
  selections.latin1.clear();
  selections.png.assign(static_cast<const char*>(data), size);
  x11::TakeOwnership();
  return selections.owns_clipboard ? static_cast<Handle>(selections.window) : 0;
}

std::int32_t CloseClipboard() {
  if (!selections.open) return 0;
  selections.open = false;
  return 1;
}

}  // namespace lorvex::api
