// Xft's calls by dlsym from its shared library, which brings fontconfig in
// as its own dependency (dlsym on Xft's handle finds fontconfig's calls too).
#include "platform/x11/xft_calls.h"

#include <dlfcn.h>

namespace lorvex::x11 {
namespace {

template <typename Call>
bool Find(void* library, const char* name, Call& call) {
  call = reinterpret_cast<Call>(dlsym(library, name));
  return call != nullptr;
}

bool Load(XftCalls& x) {
  // The soname of Debian's libxft2, which the package depends on.
  void* library = dlopen("libXft.so.2", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  const bool found = Find(library, "XftFontMatch", x.FontMatch) &&
                     Find(library, "XftFontOpenPattern", x.FontOpenPattern) &&
                     Find(library, "XftFontOpenName", x.FontOpenName) &&
                     Find(library, "XftFontClose", x.FontClose) &&
                     Find(library, "XftTextExtentsUtf8", x.TextExtentsUtf8) &&
                     Find(library, "XftDrawStringUtf8", x.DrawStringUtf8) &&
                     Find(library, "XftDrawCreate", x.DrawCreate) &&
                     Find(library, "XftColorAllocValue", x.ColorAllocValue) &&
                     Find(library, "FcNameParse", x.NameParse) &&
                     Find(library, "FcCharSetCreate", x.CharSetCreate) &&
                     Find(library, "FcUtf8ToUcs4", x.Utf8ToUcs4) &&
                     Find(library, "FcCharSetAddChar", x.CharSetAddChar) &&
                     Find(library, "FcPatternAddCharSet", x.PatternAddCharSet) &&
                     Find(library, "FcCharSetDestroy", x.CharSetDestroy) &&
                     Find(library, "FcPatternDestroy", x.PatternDestroy);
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
