// The profile functions through the ini layer, on every system: Windows'
// own (kernel32) promise no atomic save and pass paths through the ANSI code
// page, so neither system uses them. Paths and texts are UTF-8. Only what the
// system asks of them is offered: a null section or key (which would list
// names or delete entries on Windows) reads as absent and is refused for
// writing. A settings file that is a FIFO, socket or device is the one
// failure reported here: running on silently with the defaults would hide it.
// A file that is there but cannot be read gives the defaults, as Windows'
// own functions do, with one line on standard error that says why.
//
// Writes are kept and reach the file together, as one replacement, when
// they are flushed: with all four arguments null (Windows' own way of
// flushing its profile cache), before any read, and at exit.
#include <cstdio>
#include <set>
#include <string>

#include "platform/api.h"
#include "platform/ini.h"
#include "platform/runtime.h"

namespace lorvex::api {
namespace {

std::string_view OrEmpty(const char* text) { return text == nullptr ? std::string_view() : text; }

// Once per file: each setting reads it again.
void TellUnreadable(const std::string& path) {
  static std::set<std::string> told;
  if (!told.insert(path).second) return;
  std::string why;
  files::ProbeFile(path, &why);
  std::fprintf(stderr,
               "Lorvex: the settings file %s cannot be read (%s); Lorvex uses the defaults\n",
               path.c_str(), why.c_str());
  std::fflush(stderr);
}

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
  if (read == files::ReadResult::kFailed) TellUnreadable(std::string(OrEmpty(lpFileName)));
  return count;
}

std::int32_t WritePrivateProfileStringA(const char* lpApplicationName, const char* lpKeyName,
                                        const char* lpString, const char* lpFileName) {
  if (lpApplicationName == nullptr && lpKeyName == nullptr && lpString == nullptr) {
    return ini::Flush(OrEmpty(lpFileName)) ? 1 : 0;
  }
  if (lpApplicationName == nullptr || lpKeyName == nullptr || lpString == nullptr) return 0;
  return ini::QueueString(lpApplicationName, lpKeyName, lpString, OrEmpty(lpFileName)) ? 1 : 0;
}

}  // namespace lorvex::api
