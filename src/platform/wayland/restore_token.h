// The portal's restore token: what lets a later start skip the desktop's
// consent dialog. It lives in the user's state folder, readable by the user
// alone, never in the settings file (which users copy and share).
#pragma once

#include <string>

namespace lorvex::wayland {

// $XDG_STATE_HOME/lorvex/restore-token (an absolute XDG_STATE_HOME only),
// else ~/.local/state/lorvex/restore-token; empty when neither is known.
std::string RestoreTokenPath();
// The stored token, or empty when there is none or it cannot be read.
std::string LoadRestoreToken();
// Stores the token with mode 0600, making the folders when missing; an
// empty token removes the file. Returns false when it could not be written:
// the session still works, only the next start asks again.
bool SaveRestoreToken(const std::string& token);

}  // namespace lorvex::wayland
