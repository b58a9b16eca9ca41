// The caption: the title the compositor (or libdecor's own frame) shows.
#include <libdecor.h>

#include "platform/backend.h"
#include "platform/wayland/connection.h"
#include "platform/wayland/native_form.h"

namespace lorvex::backend {

// The core calls only when the caption differs, and each new title makes the
// frame redraw: one request per change, none before the frame exists (it
// takes the caption when it is made).
void FormCaptionChanged(Form& form) {
  wayland::NativeForm& native = wayland::Native();
  if (native.unloaded || native.frame == nullptr) return;
  libdecor_frame_set_title(native.frame, form.Caption().c_str());
}

}  // namespace lorvex::backend
