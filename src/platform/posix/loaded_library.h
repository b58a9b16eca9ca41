// A library's calls found by name in a library loaded when first needed
// (dlopen), so what most runs never use is not mapped for the whole run.
#pragma once

#include <dlfcn.h>

namespace lorvex::posix {

// Sets `call` to the library's `name`; false when it has none.
template <typename Call>
bool FindCall(void* library, const char* name, Call& call) {
  call = reinterpret_cast<Call>(dlsym(library, name));
  return call != nullptr;
}

}  // namespace lorvex::posix
