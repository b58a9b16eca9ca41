// Lorvex as a user of a GNOME Wayland session starts it: `lorvex`, with the
// builds it chooses from beside it.
#pragma once

#include <string>
#include <vector>

#include "../harness.h"
#include "session.h"

namespace lorvex::e2e::wayland {

const ProgramUnderTest& LauncherProgram();
// The session's environment and a state folder of the test's own (where
// the portal's restore token is kept).
std::vector<std::string> ProgramEnvironment(const Session& session, const TestDirectory& directory);

// Where a screenshot goes when a case fails: kept after the test, named
// after it, in the temporary folder.
std::string FailureShot(const std::string& what);

}  // namespace lorvex::e2e::wayland
