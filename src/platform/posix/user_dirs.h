// The user's folders file (`$XDG_CONFIG_HOME/user-dirs.dirs`), read as its
// format defines it: lines `XDG_NAME_DIR="$HOME/path"` or
// `XDG_NAME_DIR="/path"`, the value in double quotes with `\` escaping
// `"`, `\`, `$` and `` ` `` as in a shell, `$HOME` only at its start.
// Comment lines and anything else are ignored; the last line for a name
// wins. Lines may be of any length.
#pragma once

#include <string>
#include <string_view>

namespace lorvex::places {

// The folder `XDG_<name>_DIR` names in the file text `content`, `$HOME`
// replaced by `home`, without a closing `/`; empty when no line names one
// (or only through `$HOME` while `home` is empty).
std::string UserDirIn(std::string_view content, std::string_view name, std::string_view home);

}  // namespace lorvex::places
