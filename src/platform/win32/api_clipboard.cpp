// The clipboard calls: the text or picture the core passes is put in the
// global memory block Windows' SetClipboardData takes, which the clipboard
// then owns.
#include <cstring>

#include "platform/win32/native_form.h"

namespace lorvex::api {

std::int32_t OpenClipboard(Handle hWndNewOwner) {
  return ::OpenClipboard(reinterpret_cast<HWND>(hWndNewOwner));
}

std::int32_t EmptyClipboard() { return ::EmptyClipboard(); }

namespace {

Handle SetBlock(std::uint32_t uFormat, const void* data, std::size_t bytes) {
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (block == nullptr) return 0;
  void* memory = ::GlobalLock(block);
  if (memory == nullptr) {
    ::GlobalFree(block);
    return 0;
  }
  std::memcpy(memory, data, bytes);
  ::GlobalUnlock(block);
  HANDLE set = ::SetClipboardData(uFormat, block);
  if (set == nullptr) ::GlobalFree(block);  // still ours when refused
  return reinterpret_cast<Handle>(set);
}

}  // namespace

Handle SetClipboardData(std::uint32_t uFormat, const char16_t* text) {
  if (uFormat != CF_UNICODETEXT || text == nullptr) return 0;
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  return SetBlock(uFormat, text, (length + 1) * sizeof(char16_t));
}

Handle SetClipboardData(std::uint32_t uFormat, const void* data, std::size_t size) {
  if (uFormat == CF_UNICODETEXT || data == nullptr || size == 0) return 0;
  return SetBlock(uFormat, data, size);
}

std::uint32_t RegisterClipboardFormatA(const char* lpszFormat) {
  return ::RegisterClipboardFormatA(lpszFormat);
}

std::int32_t CloseClipboard() { return ::CloseClipboard(); }

}  // namespace lorvex::api
