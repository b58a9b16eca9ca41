// UTF-8 to the Windows API's UTF-16 and back.
#include "platform/win32/wide.h"

#include "platform/win32/native_form.h"

namespace lorvex::win32 {

// The first call measures the UTF-16 length and the second fills a string of exactly that length.
// Empty input returns early because a zero source length makes the call fail.
std::wstring Widen(std::string_view utf8) {
  if (utf8.empty()) return std::wstring();
  // An explicit length counts no terminating null, so the view need not end in one.
  const int size = static_cast<int>(utf8.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

// Uses the same measure-then-fill pattern as Widen, in the other direction.
std::string Narrow(std::wstring_view utf16) {
  if (utf16.empty()) return std::string();
  const int size = static_cast<int>(utf16.size());
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

std::wstring WidePath(std::string_view utf8_path) {
  std::wstring path = Widen(utf8_path);
  // Only a full drive path (C:\...) takes the prefix: it turns off the
  // parsing of "." and "..", and a relative path has no such form.
  const bool drive_path = path.size() >= 3 && path[1] == L':' && path[2] == L'\\';
  // 248 characters is where even directory creation stops accepting plain paths, so a drive path
  // of 250 characters gets the prefix.
  if (path.size() >= MAX_PATH - 12 && drive_path) path.insert(0, L"\\\\?\\");
  return path;
}

std::string SystemMessage(unsigned long error) {
  wchar_t* text = nullptr;
  // The system allocates the text, which LocalFree releases; an unknown code gives length 0.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = length > 0 ? Narrow(std::wstring_view(text, length)) : std::string();
  ::LocalFree(text);
  // "Access is denied.\r\n" becomes "Access is denied".
  while (!message.empty() && std::string_view(" .\r\n").find(message.back()) != std::string::npos) {
    message.pop_back();
  }
  // Unknown codes fall back to, for example, "Windows error 5".
  return message.empty() ? "Windows error " + std::to_string(error) : message;
}

}  // namespace lorvex::win32
