// The tests' own X clipboard clients: a selection reader, a clipboard manager.
#include "selection.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <chrono>
#include <cstring>

#include "harness.h"

namespace lorvex::e2e {
namespace {

Atom Intern(Display* display, const char* name) { return XInternAtom(display, name, False); }

// Waits for the next event of `type` on `window` (the deadline applies).
bool NextEvent(Display* display, int type, XEvent& event) {
  const auto give_up = std::chrono::steady_clock::now() + kDeadline;
  while (std::chrono::steady_clock::now() < give_up) {
    while (XPending(display) > 0) {
      XNextEvent(display, &event);
      if (event.type == type) return true;
    }
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, 50);
  }
  return false;
}

std::optional<SelectionValue> Convert(Display* display, Window window, Atom selection, Atom target,
                                      Time when) {
  const Atom property = Intern(display, "LORVEX_TEST_READ");
  XConvertSelection(display, selection, target, property, window, when);
  XFlush(display);
  XEvent event;
  if (!NextEvent(display, SelectionNotify, event) || event.xselection.property == None) {
    return std::nullopt;
  }
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<SelectionValue> value;
  if (XGetWindowProperty(display, window, property, 0, 65536, True, AnyPropertyType, &type, &format,
                         &count, &after, &data) == Success) {
    char* name = type == None ? nullptr : XGetAtomName(display, type);
    value = SelectionValue{name != nullptr ? name : "", ""};
    if (name != nullptr) XFree(name);
    if (data != nullptr) {
      const std::size_t unit = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
      value->bytes.assign(reinterpret_cast<const char*>(data), count * unit);
      XFree(data);
    }
  }
  return value;
}

// A connection and an unmapped window of a separate client.
struct Client {
  explicit Client(const std::string& display_name) : display(XOpenDisplay(display_name.c_str())) {
    if (display != nullptr) {
      window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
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
                                            const std::string& selection,
                                            const std::string& target) {
  Client client(display_name);
  if (client.display == nullptr) return std::nullopt;
  return Convert(client.display, client.window, Intern(client.display, selection.c_str()),
                 Intern(client.display, target.c_str()), CurrentTime);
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
  Display* display = XOpenDisplay(display_name.c_str());
  if (display == nullptr) return;
  thread_ = std::thread([this, display] { Run(display); });
  WaitFor([&] { return ready_.load(); });
}

ClipboardManager::~ClipboardManager() {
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
  XSync(display, False);
  ready_ = XGetSelectionOwner(display, manager) == window;
  std::string kept;
  while (!stop_) {
    if (XPending(display) == 0) {
      pollfd connection{ConnectionNumber(display), POLLIN, 0};
      poll(&connection, 1, 20);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != SelectionRequest) continue;
    const XSelectionRequestEvent request = event.xselectionrequest;
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    if (request.selection == manager && request.target == save_targets) {
      const auto offered = Convert(display, window, clipboard, targets, request.time);
      const auto text = Convert(display, window, clipboard, utf8, request.time);
      if (offered && text && text->type == "UTF8_STRING") {
        kept = text->bytes;
        XSetSelectionOwner(display, clipboard, window, CurrentTime);
        reply.property = request.property;
        if (reply.property != None) {
          XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32,
                          PropModeReplace, nullptr, 0);
        }
        ++saves_;
      }
    } else if (request.selection == clipboard && request.target == utf8) {
      XChangeProperty(display, request.requestor, request.property, utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(kept.data()),
                      static_cast<int>(kept.size()));
      reply.property = request.property;
    }
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display);
  }
  XCloseDisplay(display);
}

}  // namespace lorvex::e2e
