// The profile functions are kernel32's own on Windows: no ini layer here.
#include "platform/win32/native.h"

namespace lorvex::api {

// Hands the call to kernel32's function of the same name and returns the number of characters it
// copied into lpReturnedString, not counting the closing NUL.
std::int32_t GetPrivateProfileStringA(const char* lpApplicationName, const char* lpKeyName,
                                      const char* lpDefault, char* lpReturnedString,
                                      std::int32_t nSize, const char* lpFileName) {
  // The DWORD count kernel32 gives back is narrowed to the seam's signed 32-bit type.
  return static_cast<std::int32_t>(
      ::GetPrivateProfileStringA(lpApplicationName, lpKeyName, lpDefault, lpReturnedString,
                                 static_cast<DWORD>(nSize), lpFileName));
}

// Hands the call to kernel32's function of the same name: nonzero when the value was written, zero
// when it was not.
std::int32_t WritePrivateProfileStringA(const char* lpApplicationName, const char* lpKeyName,
                                        const char* lpString, const char* lpFileName) {
  return ::WritePrivateProfileStringA(lpApplicationName, lpKeyName, lpString, lpFileName);
}

}  // namespace lorvex::api
