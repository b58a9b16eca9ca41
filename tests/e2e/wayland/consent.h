// The desktop's consent dialog ("Remote desktop": a monitor list, an "Allow
// remote interaction" switch, Cancel and Share), answered the way a person
// would: found on the harness's screenshot and clicked through the session.
#pragma once

#include <string>

#include "screen.h"
#include "session.h"

namespace lorvex::e2e::wayland {

enum class Answer { kShare, kCancel };

// Whether the screen shows the dialog now.
bool ConsentDialogShown(const Image& image);
// Waits for the dialog, turns the switch on (for kShare), clicks the button
// and waits until the dialog has gone. Empty on success, else what went
// wrong (the screenshot then goes to `failure_shot`, a PPM).
std::string AnswerConsentDialog(Session& session, Screen& screen, Answer answer,
                                const std::string& failure_shot);

}  // namespace lorvex::e2e::wayland
