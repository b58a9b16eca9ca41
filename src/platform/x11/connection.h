// The process's one connection to the X server and what is learnt from it
// at start-up: screen, visual, atoms, MIT-SHM, DPI; the screen's size is
// kept current (screen_size.h).
#pragma once

#include "platform/api.h"  // before the X headers: some api names are macros there

#include <X11/Xlib.h>

#include <cstdint>

namespace lorvex::x11 {

struct Atoms {
  Atom wm_protocols, wm_delete_window;
  Atom net_wm_name, net_wm_icon, net_wm_pid, net_wm_state, net_wm_state_above, net_wm_state_modal,
      net_wm_window_type, net_wm_window_type_normal, net_wm_window_type_dialog,
      net_supporting_wm_check, motif_wm_hints, utf8_string;
};

struct Connection {
  Display* display = nullptr;
  int screen = 0;
  Window root = 0;
  Visual* visual = nullptr;
  int depth = 0;
  int width = 0, height = 0;  // the screen in pixels, as it is now
  bool shm = false;           // MIT-SHM usable
  float twips_per_pixel = 15;
  Atoms atoms{};
  XModifierKeymap* modifiers = nullptr;  // which keys are which modifiers
  unsigned num_lock_mask = 0;
};

// Opens the display named by $DISPLAY and installs the error handlers.
// Returns false (and leaves the connection empty) when there is none.
bool OpenConnection();
// The open connection; display is null when there is none.
Connection& X();

// A protocol error handler that records instead of ending the process.
// ExpectErrors starts a span in which errors are only counted; EndExpect
// syncs with the server and returns the first error code seen (0: none).
void ExpectErrors();
int EndExpect();
// The same for a span whose last request has a reply that was waited for:
// its errors have come already, so no sync is needed.
int EndExpectAnswered();

// A request sent ahead whose refusal is no news (a read of a screen that
// has shrunk since its size was last heard of): its error is not reported.
void RefusalExpected(unsigned long serial);

// Requests to a window of another client (a selection's requestor), which
// may be destroyed before they arrive: a BadWindow error from the requests
// made between Begin and End is expected and not reported.
void BeginRequestsToOtherClient();
void EndRequestsToOtherClient();
// Other protocol errors are reported once for each kind; at the end, the
// kinds that came again are told with their count.
void SummariseProtocolErrors();

// A colour value (red in the low byte) as a pixel of the screen's visual.
unsigned long PixelOf(std::int32_t color);

}  // namespace lorvex::x11
