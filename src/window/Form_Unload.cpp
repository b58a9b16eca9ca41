// The end of a run, once the message loop has ended: a drag's button is let
// go, and the view's changed settings are kept.
#include "window/frmMain.h"

namespace lorvex {

void frmMain::Form_Unload() {
  ReleaseHeldButton();
  SaveChangedSettings();
}

}  // namespace lorvex
