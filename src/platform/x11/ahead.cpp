// Replies taken from XCB by request number (Xlib's asynchronous handlers
// would make it poll for every later request's reply, a read each).
#include "platform/x11/ahead.h"

#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>

#include "platform/x11/connection.h"

namespace lorvex::x11 {
namespace {

unsigned long answered = 0;

}  // namespace

void* TakeReply(unsigned long sequence) {
  xcb_connection_t* c = XGetXCBConnection(X().display);
  const auto request = static_cast<unsigned>(sequence);
  void* reply = nullptr;
  xcb_generic_error_t* error = nullptr;
  if (xcb_poll_for_reply(c, request, &reply, &error) == 0) {
    reply = xcb_wait_for_reply(c, request, &error);
  }
  std::free(error);
  if (sequence > answered) answered = sequence;
  return reply;
}

void DropReply(unsigned long sequence) {
  xcb_discard_reply(XGetXCBConnection(X().display), static_cast<unsigned>(sequence));
}

unsigned long AnsweredUpTo() { return answered; }

}  // namespace lorvex::x11
