// Other X clients of the clipboard for the end-to-end tests: a reader of a
// selection on a connection of its own (whole or in pieces, INCR), and
// clipboard manager stand-ins: one that keeps the CLIPBOARD's text when its
// owner hands it over (SAVE_TARGETS), one that never answers and floods.
#pragma once

// clang-format off
// GoogleTest before the X headers, whose macros (None, Bool) it trips on.
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lorvex::e2e {

struct SelectionValue {
  std::string type;  // the property's type, e.g. "UTF8_STRING"
  std::string bytes;
  bool in_pieces = false;  // it came by INCR
};

// How a reader takes a value that comes in pieces.
struct Reading {
  std::chrono::milliseconds pause{0};  // before it takes each piece
  // Pieces it takes before its connection closes mid-transfer; -1: never.
  int vanish_after = -1;
};

// Asks the selection's owner for `target` from a connection of its own to
// `display_name`, and takes the value whole or piece by piece as the owner
// sends it; nothing when the conversion is refused, there is no owner, the
// property named in the answer does not exist, or the reader vanished.
std::optional<SelectionValue> ReadSelection(const std::string& display_name,
                                            const std::string& selection, const std::string& target,
                                            Reading how = {});
// The atom names of the TARGETS the owner offers.
std::vector<std::string> SelectionTargets(const std::string& display_name,
                                          const std::string& selection);

class ClipboardManager {
 public:
  explicit ClipboardManager(const std::string& display_name);
  ~ClipboardManager();
  ClipboardManager(const ClipboardManager&) = delete;
  ClipboardManager& operator=(const ClipboardManager&) = delete;
  bool ready() const { return ready_; }
  // How many SAVE_TARGETS requests it has answered with the text kept.
  int saves() const { return saves_; }

 private:
  void Run(Display* display);

  std::atomic<bool> stop_{false};
  std::atomic<bool> ready_{false};
  std::atomic<int> saves_{0};
  std::thread thread_;
};

// Takes CLIPBOARD_MANAGER and never answers SAVE_TARGETS. From the moment
// the CLIPBOARD has an owner it asks that owner for TARGETS 200 times a
// millisecond, and drops the answers unread.
class FloodingClipboardManager {
 public:
  explicit FloodingClipboardManager(const std::string& display_name);
  ~FloodingClipboardManager();
  FloodingClipboardManager(const FloodingClipboardManager&) = delete;
  FloodingClipboardManager& operator=(const FloodingClipboardManager&) = delete;
  bool ready() const { return ready_; }
  // The requests sent so far.
  long requests() const { return requests_; }
  // Whether it has been asked to save the CLIPBOARD (SAVE_TARGETS).
  bool asked() const { return asked_; }

 private:
  void Run(Display* display);

  std::atomic<bool> stop_{false};
  std::atomic<bool> ready_{false};
  std::atomic<long> requests_{0};
  std::atomic<bool> asked_{false};
  std::thread thread_;
};

}  // namespace lorvex::e2e
