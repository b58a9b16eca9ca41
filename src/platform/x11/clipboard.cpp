// The CLIPBOARD and PRIMARY selections: owned, served, handed over at the end.
#include "platform/x11/clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlibint.h>  // the connection's resource ids, to know our own windows
#include <poll.h>
#undef min
#undef max

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/posix/clipboard.h"
#include "platform/utf16.h"
#include "platform/x11/connection.h"

namespace lorvex::x11 {
namespace {

// A value too large for one request, sent in pieces (ICCCM's INCR): the
// next piece goes each time the requestor deletes the property, and an empty
// one ends it. The bytes are shared, so a new copy meanwhile changes nothing.
struct Transfer {
  Window requestor;
  Atom property, type;
  std::shared_ptr<const std::string> bytes;
  std::size_t sent = 0;
};

struct Selections {
  Window window = 0;  // unmapped; owns the selections
  Atom clipboard, targets, timestamp, multiple, text, atom_pair, manager, save_targets, save, clock,
      incr;
  bool owns_clipboard = false, owns_primary = false;
  Time owned_at = CurrentTime;
  std::string utf8;    // the text as UTF-8
  std::string latin1;  // as ISO 8859-1, for STRING; empty when it does not fit
  // A picture, for image/png; empty when the clipboard holds text.
  std::shared_ptr<const std::string> png = std::make_shared<const std::string>();
  Atom image_png = 0;
  std::vector<Transfer> transfers;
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
  const char* names[] = {"CLIPBOARD",
                         "TARGETS",
                         "TIMESTAMP",
                         "MULTIPLE",
                         "TEXT",
                         "ATOM_PAIR",
                         "CLIPBOARD_MANAGER",
                         "SAVE_TARGETS",
                         "_LORVEX_SAVED",
                         "_LORVEX_SELECTION_CLOCK",
                         "image/png",
                         "INCR"};
  Atom* atoms[] = {&s.clipboard, &s.targets,   &s.timestamp, &s.multiple,
                   &s.text,      &s.atom_pair, &s.manager,   &s.save_targets,
                   &s.save,      &s.clock,     &s.image_png, &s.incr};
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
  s.png = std::make_shared<const std::string>();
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

// The most bytes one ChangeProperty request carries: the server's largest
// request, less the request's own fields.
std::size_t LargestWhole() {
  Display* d = X().display;
  long units = XExtendedMaxRequestSize(d);
  if (units == 0) units = XMaxRequestSize(d);
  // Xlib counts a property's bytes in an int.
  return std::min<std::size_t>(static_cast<std::size_t>(units) * 4 - 32, INT_MAX);
}

// A piece of an INCR transfer: small enough that many readers at once cost
// the server little.
std::size_t PieceSize() { return std::min<std::size_t>(LargestWhole(), std::size_t{1} << 20); }

void PutBytes(Window requestor, Atom property, Atom type, const char* bytes, std::size_t size) {
  XChangeProperty(X().display, requestor, property, type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(bytes), static_cast<int>(size));
}

bool Watched(Window requestor) {
  const std::vector<Transfer>& all = selections.transfers;
  return std::any_of(all.begin(), all.end(),
                     [&](const Transfer& t) { return t.requestor == requestor; });
}

void EndTransfer(std::vector<Transfer>::iterator transfer) {
  const Window requestor = transfer->requestor;
  selections.transfers.erase(transfer);
  if (!Watched(requestor)) XSelectInput(X().display, requestor, NoEventMask);
}

std::vector<Transfer>::iterator FindTransfer(Window requestor, Atom property) {
  std::vector<Transfer>& all = selections.transfers;
  return std::find_if(all.begin(), all.end(), [&](const Transfer& t) {
    return t.requestor == requestor && t.property == property;
  });
}

// Whether the window is the root or one of ours: our event masks there serve
// other ends, and a transfer's would replace them.
bool OwnOrRoot(Window window) {
  Display* d = X().display;
  return window == X().root || (window & ~d->resource_mask) == d->resource_base;
}

// Announces the value's size with INCR; the pieces follow the deletions. A
// requestor's window that goes ends its transfers. False for a requestor
// that cannot take one.
bool BeginTransfer(Window requestor, Atom property, Atom type,
                   std::shared_ptr<const std::string> bytes) {
  Selections& s = selections;
  Display* d = X().display;
  if (OwnOrRoot(requestor)) return false;
  const auto old = FindTransfer(requestor, property);
  if (old != s.transfers.end()) s.transfers.erase(old);
  if (!Watched(requestor)) XSelectInput(d, requestor, PropertyChangeMask | StructureNotifyMask);
  // A lower bound on the size, as the convention allows.
  const long size = static_cast<long>(std::min<std::size_t>(bytes->size(), 0xFFFFFFFFu));
  XChangeProperty(d, requestor, property, s.incr, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&size), 1);
  s.transfers.push_back(Transfer{requestor, property, type, std::move(bytes)});
  return true;
}

// A value that fits one request goes whole; a larger one by INCR. False
// when it cannot go.
bool Put(Window requestor, Atom property, Atom type, const std::string& bytes) {
  if (bytes.size() <= LargestWhole()) {
    PutBytes(requestor, property, type, bytes.data(), bytes.size());
    return true;
  }
  const std::shared_ptr<const std::string>& png = selections.png;
  return BeginTransfer(requestor, property, type,
                       &bytes == png.get() ? png : std::make_shared<const std::string>(bytes));
}

// The requestor deleted the property: the next piece, or the empty one.
void SendPiece(std::vector<Transfer>::iterator transfer) {
  const std::size_t size = std::min(PieceSize(), transfer->bytes->size() - transfer->sent);
  BeginRequestsToOtherClient();
  PutBytes(transfer->requestor, transfer->property, transfer->type,
           transfer->bytes->data() + transfer->sent, size);
  if (size == 0) {
    EndTransfer(transfer);
  } else {
    transfer->sent += size;
  }
  EndRequestsToOtherClient();
}

// Writes the target's conversion to the property; false when there is none.
bool Convert(Window requestor, Atom target, Atom property) {
  Selections& s = selections;
  Display* d = X().display;
  const Atom utf8_string = X().atoms.utf8_string;
  if (target == s.targets) {
    const Atom text_list[] = {s.targets, s.timestamp, s.multiple, utf8_string, XA_STRING, s.text};
    const Atom image_list[] = {s.targets, s.timestamp, s.multiple, s.image_png};
    const bool image = !s.png->empty();
    XChangeProperty(d, requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(image ? image_list : text_list),
                    image ? 4 : 6);
    return true;
  }
  if (!s.png->empty()) {
    if (target != s.image_png) return false;
    return Put(requestor, property, s.image_png, *s.png);
  }
  if (target == s.timestamp) {
    const long time = static_cast<long>(s.owned_at);
    XChangeProperty(d, requestor, property, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&time), 1);
    return true;
  }
  if (target == utf8_string) {
    return Put(requestor, property, utf8_string, s.utf8);
  }
  // STRING is ISO 8859-1; TEXT lets the owner choose, and STRING is the
  // type every reader of TEXT takes.
  if (target == XA_STRING || target == s.text) {
    if (s.latin1.empty() && !s.utf8.empty()) {
      if (target == XA_STRING) return false;
      return Put(requestor, property, utf8_string, s.utf8);
    }
    return Put(requestor, property, XA_STRING, s.latin1);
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
  // Sent with the next flush, when the events read are all handled: a flush
  // here would read more of a flood than is answered, without end.
}

void TransferEvent(const XEvent& event) {
  std::vector<Transfer>& all = selections.transfers;
  if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
    const auto transfer = FindTransfer(event.xproperty.window, event.xproperty.atom);
    if (transfer != all.end()) SendPiece(transfer);
  } else if (event.type == DestroyNotify) {
    const Window gone = event.xdestroywindow.window;
    all.erase(std::remove_if(all.begin(), all.end(),
                             [&](const Transfer& t) { return t.requestor == gone; }),
              all.end());
  }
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
  // The manager reads the clipboard from us meanwhile. One that never
  // answers, or floods us with requests, does not keep the program from
  // ending: the deadline is looked at after every event, and events are read
  // only when those read before are handled.
  using Clock = std::chrono::steady_clock;
  const auto give_up = Clock::now() + std::chrono::seconds(5);
  for (auto now = Clock::now(); now < give_up; now = Clock::now()) {
    if (XEventsQueued(d, QueuedAlready) == 0) {
      // The flush sends the answers, and may read what has come meanwhile.
      XFlush(d);
      if (XEventsQueued(d, QueuedAlready) == 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - now);
        pollfd connection{ConnectionNumber(d), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left.count()) + 1);
        XEventsQueued(d, QueuedAfterReading);
      }
      continue;
    }
    XEvent event;
    XNextEvent(d, &event);
    if (event.type == SelectionRequest) SelectionRequested(event.xselectionrequest);
    if (event.type == PropertyNotify || event.type == DestroyNotify) TransferEvent(event);
    if (event.type == SelectionNotify && event.xselection.selection == s.manager) return;
  }
}

}  // namespace lorvex::x11

namespace lorvex::posix {

bool ClipboardReachable() { return x11::X().display != nullptr; }

api::Handle ServeText(const char16_t* text) {
  x11::SetText(text);
  x11::TakeOwnership();
  return x11::selections.owns_clipboard ? static_cast<api::Handle>(x11::selections.window) : 0;
}

api::Handle ServePicture(const void* png, std::size_t size) {
  x11::Selections& s = x11::Ready();
  s.utf8.clear();
  s.latin1.clear();
  s.png = std::make_shared<const std::string>(static_cast<const char*>(png), size);
  x11::TakeOwnership();
  return s.owns_clipboard ? static_cast<api::Handle>(s.window) : 0;
}

}  // namespace lorvex::posix
