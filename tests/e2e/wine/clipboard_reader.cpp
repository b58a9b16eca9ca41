// A Windows test program that reads the clipboard as another program pastes
// from it: the CF_UNICODETEXT text, written as UTF-8 to the file named, or
// "no text" when there is none.
//   clipboard_reader.exe <output file>
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 2;
  if (!OpenClipboard(nullptr)) {
    std::fputs("no clipboard", out);
    return 1;
  }
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  const auto* text = data != nullptr ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
  if (text == nullptr) {
    std::fputs("no text", out);
  } else {
    char utf8[1024] = {};
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
    std::fputs(utf8, out);
    GlobalUnlock(data);
  }
  CloseClipboard();
  std::fclose(out);
  return 0;
}
