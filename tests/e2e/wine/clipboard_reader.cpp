// A Windows test program that reads the clipboard as another program pastes
// from it: the CF_UNICODETEXT text, written as UTF-8 to the file named, or
// "no text" when there is none; with a format name (PNG, or DIB for CF_DIB)
// the bytes of that format, or "no data".
//   clipboard_reader.exe <output file> [PNG|DIB]
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

int WriteFormat(FILE* out, const char* name) {
  const UINT format = std::strcmp(name, "DIB") == 0 ? CF_DIB : RegisterClipboardFormatA(name);
  HANDLE data = format != 0 ? GetClipboardData(format) : nullptr;
  const void* bytes = data != nullptr ? GlobalLock(data) : nullptr;
  if (bytes == nullptr) {
    std::fputs("no data", out);
  } else {
    std::fwrite(bytes, 1, GlobalSize(data), out);
    GlobalUnlock(data);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) return 2;
  FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 2;
  if (!OpenClipboard(nullptr)) {
    std::fputs("no clipboard", out);
    return 1;
  }
  if (argc == 3) {
    WriteFormat(out, argv[2]);
    CloseClipboard();
    std::fclose(out);
    return 0;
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
