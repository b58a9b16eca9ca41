// The copied text as the seat's selection and primary selection: a source
// offering it as plain text under every name readers ask for, set with the
// serial of the key press that copied. A reader's request (`send`) gives a
// pipe; the text is written to it without blocking, in as many poll rounds
// as the reader needs, then the pipe is closed.
#include "platform/wayland/clipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/posix/clipboard.h"
#include "platform/utf16.h"
#include "platform/wayland/connection.h"
#include "platform/wayland/keyboard.h"
#include "primary-selection-unstable-v1-client-protocol.h"

namespace lorvex::wayland {
namespace {

const char* const kTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "TEXT", "STRING",
                              "text/plain"};
const char* const kImageType = "image/png";

// One reader's pipe, with the text as it was when asked for.
struct Transfer {
  int fd = -1;
  std::string text;
  std::size_t written = 0;
};

struct Clipboard {
  wl_data_device_manager* manager = nullptr;
  zwp_primary_selection_device_manager_v1* primary_manager = nullptr;
  wl_data_device* device = nullptr;
  zwp_primary_selection_device_v1* primary_device = nullptr;
  wl_data_source* source = nullptr;  // ours while the compositor has not cancelled it
  zwp_primary_selection_source_v1* primary_source = nullptr;
  // Other programs' offers: never read, only destroyed.
  std::vector<wl_data_offer*> offers;
  zwp_primary_selection_offer_v1* primary_offer = nullptr;
  std::string text;  // UTF-8, what the sources serve
  std::string png;   // a picture instead, served as image/png
  std::vector<Transfer> transfers;
};

Clipboard clipboard;

// Writes what the pipe takes now; true when the transfer is over (all
// written, or the reader gone).
bool Advance(Transfer& t) {
  while (t.written < t.text.size()) {
    const ssize_t n = write(t.fd, t.text.data() + t.written, t.text.size() - t.written);
    if (n > 0) {
      t.written += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return !(n < 0 && errno == EAGAIN);
    }
  }
  return true;
}

// Every type offered is the same UTF-8 text: the copies are ASCII.
void Send(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, (flags < 0 ? 0 : flags) | O_NONBLOCK);
  Transfer t{fd, clipboard.png.empty() ? clipboard.text : clipboard.png, 0};
  if (Advance(t)) {
    close(fd);
  } else {
    clipboard.transfers.push_back(std::move(t));
  }
}

void SourceTarget(void*, wl_data_source*, const char*) {}
void SourceSend(void*, wl_data_source*, const char*, std::int32_t fd) { Send(fd); }
void SourceCancelled(void*, wl_data_source* source) {
  if (clipboard.source == source) clipboard.source = nullptr;
  wl_data_source_destroy(source);
}
void SourceDropPerformed(void*, wl_data_source*) {}
void SourceFinished(void*, wl_data_source*) {}
void SourceAction(void*, wl_data_source*, std::uint32_t) {}
const wl_data_source_listener kSourceListener = {
    SourceTarget, SourceSend, SourceCancelled, SourceDropPerformed, SourceFinished, SourceAction};

void PrimarySend(void*, zwp_primary_selection_source_v1*, const char*, std::int32_t fd) {
  Send(fd);
}
void PrimaryCancelled(void*, zwp_primary_selection_source_v1* source) {
  if (clipboard.primary_source == source) clipboard.primary_source = nullptr;
  zwp_primary_selection_source_v1_destroy(source);
}
const zwp_primary_selection_source_v1_listener kPrimarySourceListener = {PrimarySend,
                                                                         PrimaryCancelled};

// Other programs' offers come to a focused window whether it reads them or
// not; each is destroyed when the next selection replaces it.
void DestroyOffers(wl_data_offer* keep) {
  for (wl_data_offer* offer : clipboard.offers) {
    if (offer != keep) wl_data_offer_destroy(offer);
  }
  clipboard.offers.clear();
  if (keep != nullptr) clipboard.offers.push_back(keep);
}
void Offered(void*, wl_data_device*, wl_data_offer* offer) { clipboard.offers.push_back(offer); }
void Enter(void*, wl_data_device*, std::uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t,
           wl_data_offer*) {}
void Leave(void*, wl_data_device*) { DestroyOffers(nullptr); }
void Motion(void*, wl_data_device*, std::uint32_t, wl_fixed_t, wl_fixed_t) {}
void Drop(void*, wl_data_device*) {}
void Selection(void*, wl_data_device*, wl_data_offer* offer) { DestroyOffers(offer); }
const wl_data_device_listener kDeviceListener = {Offered, Enter, Leave, Motion, Drop, Selection};

void PrimaryOffered(void*, zwp_primary_selection_device_v1*,
                    zwp_primary_selection_offer_v1* offer) {
  if (clipboard.primary_offer != nullptr) {
    zwp_primary_selection_offer_v1_destroy(clipboard.primary_offer);
  }
  clipboard.primary_offer = offer;
}
void PrimarySelection(void*, zwp_primary_selection_device_v1*, zwp_primary_selection_offer_v1*) {}
const zwp_primary_selection_device_v1_listener kPrimaryDeviceListener = {PrimaryOffered,
                                                                         PrimarySelection};

// The devices, once the seat and the managers are bound.
bool Devices() {
  Clipboard& c = clipboard;
  wl_seat* seat = W().seat;
  if (seat == nullptr || c.manager == nullptr) return false;
  if (c.device == nullptr) {
    c.device = wl_data_device_manager_get_data_device(c.manager, seat);
    wl_data_device_add_listener(c.device, &kDeviceListener, nullptr);
  }
  if (c.primary_manager != nullptr && c.primary_device == nullptr) {
    c.primary_device = zwp_primary_selection_device_manager_v1_get_device(c.primary_manager, seat);
    zwp_primary_selection_device_v1_add_listener(c.primary_device, &kPrimaryDeviceListener,
                                                 nullptr);
  }
  return true;
}

bool TakeSelections(std::uint32_t serial) {
  Clipboard& c = clipboard;
  // The compositor takes a selection only from the window with the keyboard,
  // at the serial of one of its key presses.
  if (!Devices() || serial == 0 || !KeyboardFocused()) return false;
  // The old sources are replaced: the compositor cancels them.
  c.source = wl_data_device_manager_create_data_source(c.manager);
  wl_data_source_add_listener(c.source, &kSourceListener, nullptr);
  const bool image = !c.png.empty();
  if (image) {
    wl_data_source_offer(c.source, kImageType);
  } else {
    for (const char* type : kTypes) wl_data_source_offer(c.source, type);
  }
  wl_data_device_set_selection(c.device, c.source, serial);
  if (c.primary_device != nullptr) {
    c.primary_source = zwp_primary_selection_device_manager_v1_create_source(c.primary_manager);
    zwp_primary_selection_source_v1_add_listener(c.primary_source, &kPrimarySourceListener,
                                                 nullptr);
    if (image) {
      zwp_primary_selection_source_v1_offer(c.primary_source, kImageType);
    } else {
      for (const char* type : kTypes) zwp_primary_selection_source_v1_offer(c.primary_source, type);
    }
    zwp_primary_selection_device_v1_set_selection(c.primary_device, c.primary_source, serial);
  }
  wl_display_flush(W().display);
  return true;
}

}  // namespace

bool BindClipboardGlobal(wl_registry* registry, std::uint32_t name, const char* interface,
                         std::uint32_t version) {
  if (std::strcmp(interface, wl_data_device_manager_interface.name) == 0) {
    // A reader that closes its pipe early makes a write fail, not end the
    // program.
    signal(SIGPIPE, SIG_IGN);
    clipboard.manager = static_cast<wl_data_device_manager*>(wl_registry_bind(
        registry, name, &wl_data_device_manager_interface, version < 3 ? version : 3));
    return true;
  }
  if (std::strcmp(interface, zwp_primary_selection_device_manager_v1_interface.name) == 0) {
    clipboard.primary_manager = static_cast<zwp_primary_selection_device_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_primary_selection_device_manager_v1_interface, 1));
    return true;
  }
  return false;
}

std::vector<int> ClipboardWriteFds() {
  std::vector<int> fds;
  for (const Transfer& t : clipboard.transfers) fds.push_back(t.fd);
  return fds;
}

void WriteClipboard() {
  std::erase_if(clipboard.transfers, [](Transfer& t) {
    if (!Advance(t)) return false;
    close(t.fd);
    return true;
  });
}

void HandClipboardOver() {
  wl_display* display = W().display;
  if (display == nullptr || clipboard.source == nullptr) return;
  // The compositor asks as soon as it has the selection: a round trip
  // brings every request it made for it.
  if (wl_display_roundtrip(display) < 0) return;
  // A reader that never reads does not keep the program from ending.
  using Clock = std::chrono::steady_clock;
  const auto give_up = Clock::now() + std::chrono::seconds(5);
  while (!clipboard.transfers.empty() && Clock::now() < give_up) {
    std::vector<pollfd> fds;
    for (const Transfer& t : clipboard.transfers) fds.push_back({t.fd, POLLOUT, 0});
    poll(fds.data(), fds.size(), 100);
    WriteClipboard();
  }
  for (const Transfer& t : clipboard.transfers) close(t.fd);
  clipboard.transfers.clear();
}

}  // namespace lorvex::wayland

namespace lorvex::posix {

bool ClipboardReachable() { return wayland::W().display != nullptr; }

// Transfers under way finish with the value they began with.
api::Handle ServeText(const char16_t* text) {
  wayland::clipboard.text = Utf8FromUtf16(text);
  wayland::clipboard.png.clear();
  return wayland::TakeSelections(wayland::LastKeyPressSerial()) ? 1 : 0;
}

api::Handle ServePicture(const void* png, std::size_t size) {
  wayland::clipboard.png.assign(static_cast<const char*>(png), size);
  wayland::clipboard.text.clear();
  return wayland::TakeSelections(wayland::LastKeyPressSerial()) ? 1 : 0;
}

}  // namespace lorvex::posix
