// Lorvex as a user of a GNOME Wayland session starts it: `lorvex`, with the
// builds it chooses from beside it.
#pragma once

#include <string>
#include <vector>

#include "../harness.h"
#include "session.h"

namespace lorvex::e2e::wayland {

// The launcher this build made, with its backends copied beside it; or, with
// LORVEX_E2E_INSTALLED=/usr/bin/lorvex, the one a package installed.
const ProgramUnderTest& LauncherProgram();
// The session's environment and a state folder of the test's own (where
// the portal's restore token is kept).
std::vector<std::string> ProgramEnvironment(const Session& session, const TestDirectory& directory);
// Where the program keeps its settings: beside the copy, or for the
// installed program (whose folder it may not write) in the settings folder,
// made when missing.
std::filesystem::path SettingsFile(const TestDirectory& directory);
// Where the program keeps the portal's restore token in that state folder,
// and its removal, so that the next start is a first start.
std::filesystem::path RestoreTokenFile(const TestDirectory& directory);
void ForgetRestoreToken(const TestDirectory& directory);

// Where a screenshot goes when a case fails: kept after the test, named
// after it, in the temporary folder.
std::string FailureShot(const std::string& what);

}  // namespace lorvex::e2e::wayland
