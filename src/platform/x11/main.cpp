// The X11 program: open the display, then the toolkit starts frmMain.
#include <X11/XKBlib.h>

#include <cstdio>
#include <cstdlib>

#include "platform/backend.h"
#include "platform/x11/connection.h"

int main() {
  if (!lorvex::x11::OpenConnection()) {
    const char* name = std::getenv("DISPLAY");
    std::fprintf(stderr, "Lorvex: cannot open the X display \"%s\"; Lorvex needs an X server.\n",
                 name != nullptr ? name : "");
    return 1;
  }
  // A held key repeats as presses without releases, so it stays down.
  Bool supported = False;
  XkbSetDetectableAutoRepeat(lorvex::x11::X().display, True, &supported);
  return lorvex::RunStartUpObject();
}
