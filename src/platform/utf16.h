// UTF-16 text, as the Windows-shaped calls pass it, to the UTF-8 the Linux
// clipboards serve.
#pragma once

#include <string>

namespace lorvex {

// `text` up to its terminating 0. A surrogate pair is one character; a lone
// surrogate is encoded as it stands, as Windows passes it on.
std::string Utf8FromUtf16(const char16_t* text);

}  // namespace lorvex
