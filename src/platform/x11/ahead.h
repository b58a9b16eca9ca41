// Requests sent ahead: put in Xlib's buffer like any other, so they go in
// the tick's one write, their replies left in XCB (which keeps a reply no
// one waits for) until the next tick takes them.
#pragma once

namespace lorvex::x11 {

// The reply to the request numbered `sequence`: taken if it has come, else
// waited for. Null when the server refused the request. Free it with free().
void* TakeReply(unsigned long sequence);
// Lets go of a reply no longer wanted, without waiting for it.
void DropReply(unsigned long sequence);
// The number of the last request whose reply was taken here: Xlib does not
// count it among those it knows the server has processed.
unsigned long AnsweredUpTo();

}  // namespace lorvex::x11
