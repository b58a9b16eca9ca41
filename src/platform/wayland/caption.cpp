// The caption: the title the compositor (or libdecor's own frame) shows,
// with a hint at its end while the keys have gone elsewhere after our click.
#include <libdecor.h>

#include <string>

#include "platform/backend.h"
#include "platform/wayland/connection.h"
#include "platform/wayland/focus.h"
#include "platform/wayland/native_form.h"

namespace lorvex {
namespace {

constexpr const char* kKeysHint = " (click here for the keys)";
bool keys_hint = false;

// One request per change, none before the frame exists (it takes the
// caption when it is made).
void SetTitle() {
  wayland::NativeForm& native = wayland::Native();
  if (native.unloaded || native.frame == nullptr || native.form == nullptr) return;
  const std::string caption = native.form->Caption();
  const std::string title = keys_hint ? caption + kKeysHint : caption;
  libdecor_frame_set_title(native.frame, title.c_str());
}

}  // namespace

namespace backend {

// The core calls only when the caption differs, and each new title makes the
// frame redraw.
void FormCaptionChanged(Form&) { SetTitle(); }

}  // namespace backend

namespace wayland {

void ShowKeysHint(bool shown) {
  if (shown == keys_hint) return;
  keys_hint = shown;
  SetTitle();
}

}  // namespace wayland
}  // namespace lorvex
