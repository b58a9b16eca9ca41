// The Wayland program: read the command line, connect to the compositor,
// then the toolkit starts frmMain.
#include <cstdio>
#include <cstdlib>

#include "platform/backend.h"
#include "platform/command_line.h"
#include "platform/wayland/clipboard.h"
#include "platform/wayland/connection.h"

int main(int argc, char** argv) {
  int exit_status = 0;
  if (!lorvex::StartFromCommandLine(argc, argv, exit_status)) return exit_status;
  if (!lorvex::wayland::OpenConnection()) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    std::fprintf(stderr,
                 "Lorvex: cannot connect to the Wayland compositor \"%s\"; Lorvex needs a "
                 "Wayland session (or start lorvex-x11 in an X11 session).\n",
                 name != nullptr ? name : "wayland-0");
    return 1;
  }
  const int status = lorvex::RunStartUpObject();
  // A copied text outlives the program where the desktop keeps a copy.
  lorvex::wayland::HandClipboardOver();
  return status;
}
