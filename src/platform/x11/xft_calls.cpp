// Xft's calls by dlsym from its shared library, which brings fontconfig in
// as its own dependency (dlsym on Xft's handle finds fontconfig's calls too).
#include "platform/x11/xft_calls.h"

#include <dlfcn.h>

#include "platform/posix/loaded_library.h"

namespace lorvex::x11 {
namespace {

using posix::FindCall;

bool Load(XftCalls& x) {
  // The soname of Debian's libxft2, which the package depends on.
  void* library = dlopen("libXft.so.2", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  const bool found = FindCall(library, "XftFontMatch", x.FontMatch) &&
                     FindCall(library, "XftFontOpenPattern", x.FontOpenPattern) &&
                     FindCall(library, "XftFontOpenName", x.FontOpenName) &&
                     FindCall(library, "XftFontClose", x.FontClose) &&
                     FindCall(library, "XftTextExtentsUtf8", x.TextExtentsUtf8) &&
                     FindCall(library, "XftDrawStringUtf8", x.DrawStringUtf8) &&
                     FindCall(library, "XftDrawCreate", x.DrawCreate) &&
                     FindCall(library, "XftColorAllocValue", x.ColorAllocValue) &&
                     FindCall(library, "FcNameParse", x.NameParse) &&
                     FindCall(library, "FcCharSetCreate", x.CharSetCreate) &&
                     FindCall(library, "FcUtf8ToUcs4", x.Utf8ToUcs4) &&
                     FindCall(library, "FcCharSetAddChar", x.CharSetAddChar) &&
                     FindCall(library, "FcPatternAddCharSet", x.PatternAddCharSet) &&
                     FindCall(library, "FcCharSetDestroy", x.CharSetDestroy) &&
                     FindCall(library, "FcPatternDestroy", x.PatternDestroy);
  // Kept loaded when found: the dialog's font lives until the program ends.
  if (!found) dlclose(library);
  return found;
}

}  // namespace

const XftCalls* Xft() {
  static XftCalls calls{};
  static const bool loaded = Load(calls);
  return loaded ? &calls : nullptr;
}

}  // namespace lorvex::x11
