// The X11 program: read the command line, open the display, then the toolkit
// starts frmMain.
#include <X11/XKBlib.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>

#include "platform/backend.h"
#include "platform/command_line.h"
#include "platform/x11/clipboard.h"
#include "platform/x11/connection.h"
#include "platform/x11/native_form.h"

namespace {

// A button let go at the end may still be queued behind a window manager's
// synchronous grab of its press (openbox focusing the pressed window): the
// program stays until the server has processed the release, a second at most,
// so that the release is not lost with the connection.
void WaitForButtonsUp() {
  Display* d = lorvex::x11::X().display;
  for (int tries = 0; tries < 100; ++tries) {
    Window root = 0, child = 0;
    int x = 0, y = 0, window_x = 0, window_y = 0;
    unsigned mask = 0;
    XQueryPointer(d, lorvex::x11::X().root, &root, &child, &x, &y, &window_x, &window_y, &mask);
    if ((mask & (Button1Mask | Button2Mask | Button3Mask)) == 0) return;
    usleep(10000);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int exit_status = 0;
  if (!lorvex::StartFromCommandLine(argc, argv, exit_status)) return exit_status;
  if (!lorvex::x11::OpenConnection()) {
    const char* name = std::getenv("DISPLAY");
    std::fprintf(stderr, "Lorvex: cannot open the X display \"%s\"; Lorvex needs an X server.\n",
                 name != nullptr ? name : "");
    return 1;
  }
  // A held key repeats as presses without releases, so it stays down.
  Bool supported = False;
  XkbSetDetectableAutoRepeat(lorvex::x11::X().display, True, &supported);
  const int status = lorvex::RunStartUpObject();
  WaitForButtonsUp();
  lorvex::x11::FreeImages();
  // A copied text outlives the program where a clipboard manager keeps it.
  lorvex::x11::HandClipboardOver();
  lorvex::x11::SummariseProtocolErrors();
  return status;
}
