// The seam between the core's UTF-8 text and the wide (UTF-16) text of the
// Windows API: every path and every text shown passes through here, so no
// name depends on the system's ANSI code page.
#pragma once

#include <string>
#include <string_view>

namespace lorvex::win32 {

// UTF-8 to UTF-16; an invalid byte becomes U+FFFD.
std::wstring Widen(std::string_view utf8);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view utf16);

// A path for the wide file functions: Widen, and for a full path too long for
// the old MAX_PATH limit, the `\\?\` form that lifts it.
std::wstring WidePath(std::string_view utf8_path);

// The system's own words for the Windows error `error`, in UTF-8, without
// the closing full stop.
std::string SystemMessage(unsigned long error);

}  // namespace lorvex::win32
