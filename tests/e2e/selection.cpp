// The tests' own X clipboard clients: a selection reader, a clipboard manager.
#include "selection.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <chrono>
#include <cstring>
#include <functional>

#include "harness.h"

namespace lorvex::e2e {
namespace {

// False creates the atom when it does not exist yet.
Atom Intern(Display* display, const char* name) { return XInternAtom(display, name, False); }

// Waits for the next event `wanted` takes, dropping the others (the
// deadline applies).
bool NextEvent(Display* display, const std::function<bool(const XEvent&)>& wanted, XEvent& event) {
  const auto give_up = std::chrono::steady_clock::now() + kDeadline;
  while (std::chrono::steady_clock::now() < give_up) {
    while (XPending(display) > 0) {
      XNextEvent(display, &event);
      // Events the filter rejects are consumed and lost.
      if (wanted(event)) return true;
    }
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    // Sleeps at most 50 ms, waking early when the server sends data.
    poll(&connection, 1, 50);
  }
  return false;
}

// The property's whole value, deleted as it is read; nothing when there is
// no such property.
std::optional<SelectionValue> TakeProperty(Display* display, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // First its size, then all of it.
  if (XGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType, &type, &format,
                         &count, &after, &data) != Success) {
    return std::nullopt;
  }
  if (data != nullptr) XFree(data);
  if (type == None) return std::nullopt;
  data = nullptr;
  // The length-0 read leaves the whole size in `after`, in bytes. The second read asks for it in
  // 32-bit units, rounded up (10 bytes becomes 3), and deletes the property.
  if (XGetWindowProperty(display, window, property, 0, static_cast<long>((after + 3) / 4), True,
                         AnyPropertyType, &type, &format, &count, &after, &data) != Success ||
      type == None) {
    if (data != nullptr) XFree(data);
    return std::nullopt;
  }
  char* name = XGetAtomName(display, type);
  SelectionValue value{name != nullptr ? name : "", ""};
  if (name != nullptr) XFree(name);
  if (data != nullptr) {
    // Xlib returns format-32 data as an array of long, so each item is sizeof(long) bytes rather
    // than 4.
    const std::size_t unit = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
    value.bytes.assign(reinterpret_cast<const char*>(data), count * unit);
    XFree(data);
  }
  return value;
}

// `window` has PropertyChangeMask selected, so that the pieces of an INCR
// transfer are seen to come.
std::optional<SelectionValue> Convert(Display* display, Window window, Atom selection, Atom target,
                                      Time when, const Reading& how = {}) {
  // The same property on the requesting window receives every read.
  const Atom property = Intern(display, "LORVEX_TEST_READ");
  XConvertSelection(display, selection, target, property, window, when);
  XFlush(display);
  XEvent event;
  if (!NextEvent(
          display, [](const XEvent& e) { return e.type == SelectionNotify; }, event) ||
      event.xselection.property == None) {
    return std::nullopt;
  }
  // Deleting the INCR property asks for the first piece.
  std::optional<SelectionValue> value = TakeProperty(display, window, property);
  if (!value || value->type != "INCR") return value;
  const auto new_piece = [&](const XEvent& e) {
    return e.type == PropertyNotify && e.xproperty.window == window &&
           e.xproperty.atom == property && e.xproperty.state == PropertyNewValue;
  };
  SelectionValue whole{"", "", true};
  for (int pieces = 0;; ++pieces) {
    // With vanish_after reached, the reader stops after a piece has arrived without deleting it,
    // so the owner is left waiting for the next request.
    if (!NextEvent(display, new_piece, event) || pieces == how.vanish_after) return std::nullopt;
    std::this_thread::sleep_for(how.pause);
    // Each piece deleted asks for the next; an empty one ends the value.
    const std::optional<SelectionValue> piece = TakeProperty(display, window, property);
    if (!piece) return std::nullopt;
    if (piece->bytes.empty()) return whole;
    // Each piece's type replaces the last one's.
    whole.type = piece->type;
    whole.bytes += piece->bytes;
  }
}

// A connection and an unmapped window of a separate client.
struct Client {
  // If opening fails, display is null and window stays 0. Closing the display also ends the window
  // along with the connection.
  explicit Client(const std::string& display_name) : display(XOpenDisplay(display_name.c_str())) {
    if (display != nullptr) {
      window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
      XSelectInput(display, window, PropertyChangeMask);
    }
  }
  ~Client() {
    if (display != nullptr) XCloseDisplay(display);
  }
  Display* display;
  Window window = 0;
};

}  // namespace

std::optional<SelectionValue> ReadSelection(const std::string& display_name,
                                            const std::string& selection, const std::string& target,
                                            Reading how) {
  // Each read uses a fresh connection that is closed when the function returns.
  Client client(display_name);
  if (client.display == nullptr) return std::nullopt;
  return Convert(client.display, client.window, Intern(client.display, selection.c_str()),
                 Intern(client.display, target.c_str()), CurrentTime, how);
}

std::vector<std::string> SelectionTargets(const std::string& display_name,
                                          const std::string& selection) {
  std::vector<std::string> names;
  Client client(display_name);
  if (client.display == nullptr) return names;
  const auto value =
      Convert(client.display, client.window, Intern(client.display, selection.c_str()),
              Intern(client.display, "TARGETS"), CurrentTime);
  if (!value || value->type != "ATOM") return names;
  // A TARGETS reply is format 32, so TakeProperty stored sizeof(long) bytes per atom. Atoms that
  // have no name are skipped.
  for (std::size_t i = 0; i < value->bytes.size() / sizeof(long); ++i) {
    long atom = 0;  // copied out: the bytes need not be aligned for a long
    std::memcpy(&atom, value->bytes.data() + i * sizeof(long), sizeof atom);
    char* name = XGetAtomName(client.display, static_cast<Atom>(atom));
    if (name != nullptr) {
      names.push_back(name);
      XFree(name);
    }
  }
  return names;
}

ClipboardManager::ClipboardManager(const std::string& display_name) {
  // The connection belongs to the thread, which closes it when Run ends. If opening fails, no
  // thread starts.
  Display* display = XOpenDisplay(display_name.c_str());
  if (display == nullptr) return;
  thread_ = std::thread([this, display] { Run(display); });
  // If ownership was not obtained, ready_ becomes false and this wait runs out.
  WaitFor([&] { return ready_.load(); });
}

ClipboardManager::~ClipboardManager() {
  // The loop sees stop_ within one 20 ms poll.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

// Owns CLIPBOARD_MANAGER. Asked for SAVE_TARGETS, it reads the CLIPBOARD's
// TARGETS and UTF8_STRING from the owner, takes the CLIPBOARD itself, and
// only then answers that the text is saved; it then serves the text.
void ClipboardManager::Run(Display* display) {
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  const Atom manager = Intern(display, "CLIPBOARD_MANAGER");
  const Atom clipboard = Intern(display, "CLIPBOARD");
  const Atom save_targets = Intern(display, "SAVE_TARGETS");
  const Atom targets = Intern(display, "TARGETS");
  const Atom utf8 = Intern(display, "UTF8_STRING");
  XSetSelectionOwner(display, manager, window, CurrentTime);
  // XSync makes the ownership request reach the server before the owner is read back.
  XSync(display, False);
  ready_ = XGetSelectionOwner(display, manager) == window;
  std::string kept;
  while (!stop_) {
    if (XPending(display) == 0) {
      pollfd connection{ConnectionNumber(display), POLLIN, 0};
      // The short poll keeps stop_ checked while no events arrive.
      poll(&connection, 1, 20);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != SelectionRequest) continue;
    const XSelectionRequestEvent request = event.xselectionrequest;
    // Unless a case below fills in the property, the reply is a refusal.
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    if (request.selection == manager && request.target == save_targets) {
      // Both reads run on the manager's own connection while the request waits. The TARGETS result
      // only has to arrive, and events that come in meanwhile are dropped by NextEvent.
      const auto offered = Convert(display, window, clipboard, targets, request.time);
      const auto text = Convert(display, window, clipboard, utf8, request.time);
      if (offered && text && text->type == "UTF8_STRING") {
        kept = text->bytes;
        // The CLIPBOARD is taken only after the text has been read, and before the requestor is
        // answered.
        XSetSelectionOwner(display, clipboard, window, CurrentTime);
        reply.property = request.property;
        if (reply.property != None) {
          // The success reply carries a zero-length ATOM property.
          XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32,
                          PropModeReplace, nullptr, 0);
        }
        ++saves_;
      }
    } else if (request.selection == clipboard && request.target == utf8) {
      // The text last saved is served, which is empty before any save. Every other selection and
      // target is refused.
      XChangeProperty(display, request.requestor, request.property, utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(kept.data()),
                      static_cast<int>(kept.size()));
      reply.property = request.property;
    }
    // The reply goes straight to the requestor with no event mask.
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display);
  }
  XCloseDisplay(display);
}

FloodingClipboardManager::FloodingClipboardManager(const std::string& display_name) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (display == nullptr) return;
  thread_ = std::thread([this, display] { Run(display); });
  WaitFor([&] { return ready_.load(); });
}

FloodingClipboardManager::~FloodingClipboardManager() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void FloodingClipboardManager::Run(Display* display) {
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  const Atom manager = Intern(display, "CLIPBOARD_MANAGER");
  const Atom save_targets = Intern(display, "SAVE_TARGETS");
  const Atom clipboard = Intern(display, "CLIPBOARD");
  const Atom targets = Intern(display, "TARGETS");
  const Atom property = Intern(display, "LORVEX_TEST_FLOOD");
  XSetSelectionOwner(display, manager, window, CurrentTime);
  XSync(display, False);
  ready_ = XGetSelectionOwner(display, manager) == window;
  bool flooding = false;
  while (!stop_) {
    if (!flooding) {
      // Nothing is sent until some client owns CLIPBOARD, which is checked every 20 ms. Once
      // flooding starts, it never stops until stop_ is set.
      flooding = XGetSelectionOwner(display, clipboard) != None;
      if (!flooding) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    for (int i = 0; i < 200; ++i) {
      // Each burst asks 200 times for TARGETS into the same property.
      XConvertSelection(display, clipboard, targets, property, window, CurrentTime);
    }
    XFlush(display);
    requests_ += 200;
    // The answers are dropped unread, as many as have come; the request to
    // save is noted and never answered.
    for (int queued = XEventsQueued(display, QueuedAfterReading); queued > 0; --queued) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == SelectionRequest && event.xselectionrequest.selection == manager &&
          event.xselectionrequest.target == save_targets) {
        asked_ = true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  XCloseDisplay(display);
}

}  // namespace lorvex::e2e
