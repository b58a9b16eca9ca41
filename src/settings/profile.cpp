// The profile helpers: one value of an initialization file read or written
// through the kernel32 profile functions, and the two string repairs.
#include <cstdint>
#include <string>

#include "platform/api.h"
#include "platform/places.h"
#include "platform/runtime.h"
#include "window/frmMain.h"

namespace lorvex {
namespace {

// The platform keeps the last place for the NUL, so 254 bytes of a value come back.
constexpr std::int32_t kReadBufferSize = 255;

}  // namespace

std::string frmMain::GetProFile(const std::string& strGroup, const std::string& strKey,
                                const std::string& strDefault, const std::string& strFile) {
  std::string buffer(kReadBufferSize, ' ');
  const std::int32_t count =
      api::GetPrivateProfileStringA(strGroup.c_str(), strKey.c_str(), strDefault.c_str(),
                                    buffer.data(), kReadBufferSize, strFile.c_str());
  // The count only tells an empty text apart; the value ends at the first NUL.
  const std::string value = count == 0 ? std::string() : buffer;
  return NullCut(value);
}

std::int16_t frmMain::PutProFile(const std::string& strGroup, const std::string& strKey,
                                 const std::string& strData, const std::string& strFile) {
  return Narrow16(api::WritePrivateProfileStringA(strGroup.c_str(), strKey.c_str(), strData.c_str(),
                                                  strFile.c_str()));
}

std::string frmMain::DirYenSet(const std::string& Directory) {
  // The platform's own separator: on POSIX a `\` is part of a folder's name.
  if (!Directory.empty() && Directory.back() == places::kPathSeparator) return Directory;
  return Directory + places::kPathSeparator;
}

std::string frmMain::NullCut(const std::string& lString) {
  const std::string::size_type found = lString.find('\0');
  if (found == std::string::npos) return lString;
  // The position is a 16-bit number: a NUL beyond 32767 overflows.
  const std::int32_t position32 =
      found < 0x7FFFFFFF ? static_cast<std::int32_t>(found) + 1 : 0x7FFFFFFF;
  const std::int16_t position = Narrow16(position32);
  return lString.substr(0, static_cast<std::string::size_type>(Sub16(position, 1)));
}

}  // namespace lorvex
