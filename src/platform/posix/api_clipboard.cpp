// The clipboard calls, as Windows takes them: a program opens the clipboard,
// empties it, sets a value and closes it. The value goes to the backend at
// once; its selection serves it until another program's replaces it.
#include <cstdint>
#include <string_view>

#include "platform/api.h"
#include "platform/posix/clipboard.h"

namespace lorvex::api {
namespace {

bool clipboard_open = false;

// Formats are numbered as Windows numbers registered ones; only "PNG" is
// served, as image/png.
constexpr std::uint32_t kPngFormat = 0xC000;

}  // namespace

std::int32_t OpenClipboard(Handle) {
  if (!posix::ClipboardReachable() || clipboard_open) return 0;
  clipboard_open = true;
  return 1;
}

// Setting a value replaces the one before: nothing is left to empty.
std::int32_t EmptyClipboard() { return clipboard_open ? 1 : 0; }

Handle SetClipboardData(std::uint32_t uFormat, const char16_t* text) {
  if (!clipboard_open || uFormat != CF_UNICODETEXT || text == nullptr) return 0;
  return posix::ServeText(text);
}

std::uint32_t RegisterClipboardFormatA(const char* lpszFormat) {
  return lpszFormat != nullptr && std::string_view(lpszFormat) == "PNG" ? kPngFormat : 0;
}

Handle SetClipboardData(std::uint32_t uFormat, const void* data, std::size_t size) {
  if (!clipboard_open || uFormat != kPngFormat || data == nullptr || size == 0) return 0;
  return posix::ServePicture(data, size);
}

std::int32_t CloseClipboard() {
  if (!clipboard_open) return 0;
  clipboard_open = false;
  return 1;
}

}  // namespace lorvex::api
