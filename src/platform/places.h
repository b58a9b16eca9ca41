// Where the settings file may live, asked of the operating system: whether a
// name exists beside the executable, whether this user may create files in
// a folder, and the platform's per-user settings folder. POSIX answers in
// posix/places.cpp, Windows in win32/places.cpp.
#pragma once

#include <string>

namespace lorvex::places {

// The separator the platform writes between folder names. On POSIX `\` is
// an ordinary character of a name.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Whether anything (a file, a folder, a symbolic link, even a broken one)
// has the name `path`.
bool Exists(const std::string& path);

// Whether the user running the program may create a file in `directory`.
bool CanCreateFilesIn(const std::string& directory);

// The per-user folder for Lorvex's settings, made (with its parents) when
// missing, without a closing separator; empty when the platform has none.
// When there is none, or it cannot be made, one line on standard error says
// so (POSIX).
std::string UserSettingsFolder();

// The user's pictures folder, without a closing separator: on POSIX
// XDG_PICTURES_DIR of the user's folders file, else ~/Pictures when it
// exists, else the home folder; on Windows the known folder Pictures. Empty
// when there is none.
std::string PicturesFolder();

}  // namespace lorvex::places
