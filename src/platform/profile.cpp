// The profile functions through the ini layer, on every system: Windows'
// own (kernel32) promise no atomic save and pass paths through the ANSI code
// page, so neither system uses them. Paths and texts are UTF-8. Only what the
// system asks of them is offered: a null section or key (which would list
// names or delete entries on Windows) reads as absent and is refused for
// writing. A settings file that is a FIFO, socket or device is the one
// failure reported here: running on silently with the defaults would hide it.
#include <string>

#include "platform/api.h"
#include "platform/ini.h"
#include "platform/runtime.h"

namespace lorvex::api {
namespace {

std::string_view OrEmpty(const char* text) { return text == nullptr ? std::string_view() : text; }

}  // namespace

std::int32_t GetPrivateProfileStringA(const char* lpApplicationName, const char* lpKeyName,
                                      const char* lpDefault, char* lpReturnedString,
                                      std::int32_t nSize, const char* lpFileName) {
  if (lpApplicationName == nullptr || lpKeyName == nullptr) {
    if (lpReturnedString != nullptr && nSize > 0) lpReturnedString[0] = '\0';
    return 0;
  }
  files::ReadResult read = files::ReadResult::kRead;
  const std::int32_t count = ini::GetString(lpApplicationName, lpKeyName, OrEmpty(lpDefault),
                                            lpReturnedString, nSize, OrEmpty(lpFileName), &read);
  if (read == files::ReadResult::kNotRegular) {
    RaisePathFileAccessError(std::string(OrEmpty(lpFileName)) +
                             " is not a regular file (it is a FIFO, socket or device): the "
                             "settings are read from and written to a regular file only");
  }
  return count;
}

std::int32_t WritePrivateProfileStringA(const char* lpApplicationName, const char* lpKeyName,
                                        const char* lpString, const char* lpFileName) {
  if (lpApplicationName == nullptr || lpKeyName == nullptr || lpString == nullptr) return 0;
  return ini::WriteString(lpApplicationName, lpKeyName, lpString, OrEmpty(lpFileName)) ? 1 : 0;
}

}  // namespace lorvex::api
