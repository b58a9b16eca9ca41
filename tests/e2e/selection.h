// Other X clients of the clipboard for the end-to-end tests: a reader of a
// selection on a connection of its own, and a clipboard manager stand-in
// that keeps the CLIPBOARD's text when its owner hands it over (SAVE_TARGETS).
#pragma once

// clang-format off
// GoogleTest before the X headers, whose macros (None, Bool) it trips on.
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xlib.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lorvex::e2e {

struct SelectionValue {
  std::string type;  // the property's type, e.g. "UTF8_STRING"
  std::string bytes;
};

// Asks the selection's owner for `target` from a connection of its own to
// `display_name`; nothing when the conversion is refused or there is no owner.
std::optional<SelectionValue> ReadSelection(const std::string& display_name,
                                            const std::string& selection,
                                            const std::string& target);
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

}  // namespace lorvex::e2e
