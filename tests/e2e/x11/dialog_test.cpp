// The X11 error dialog's text: UTF-8 drawn as the font library draws it, in
// the user's sans-serif font, characters outside Latin-1 included. Compared
// pixel for pixel with the same words drawn here by Xft.
#include <gtest/gtest.h>

#include <X11/Xft/Xft.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "../harness.h"

namespace lorvex::e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kBackground = 0xF0F0F0;  // the dialog's

struct Pixels {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;
  std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y * width + x)]; }
};

Pixels Grab(Display* display, Drawable drawable, int width, int height) {
  Pixels pixels{width, height, {}};
  XImage* image = XGetImage(display, drawable, 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return Pixels{};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels.rgb.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
    }
  }
  XDestroyImage(image);
  return pixels;
}

// The user's sans-serif as fontconfig matches it for every character the
// dialog shows (the report and its OK button), as a user's program asks.
XftFont* FontFor(Display* display, const std::string& shown) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  FcCharSet* characters = FcCharSetCreate();
  const auto* bytes = reinterpret_cast<const FcChar8*>(shown.data());
  for (int at = 0, size = static_cast<int>(shown.size()); at < size;) {
    FcChar32 character = 0;
    const int length = FcUtf8ToUcs4(bytes + at, &character, size - at);
    if (length <= 0) break;
    FcCharSetAddChar(characters, character);
    at += length;
  }
  FcPatternAddCharSet(pattern, FC_CHARSET, characters);
  FcCharSetDestroy(characters);
  XftResult result;
  FcPattern* match = XftFontMatch(display, DefaultScreen(display), pattern, &result);
  FcPatternDestroy(pattern);
  return match != nullptr ? XftFontOpenPattern(display, match) : nullptr;
}

// `word` drawn black on the dialog's background by Xft, cut to its ink.
Pixels Drawn(Display* display, XftFont* font, const std::string& word) {
  const auto* bytes = reinterpret_cast<const FcChar8*>(word.data());
  XGlyphInfo extents{};
  XftTextExtentsUtf8(display, font, bytes, static_cast<int>(word.size()), &extents);
  const int width = extents.xOff + 20, height = font->ascent + font->descent + 20;
  const int screen = DefaultScreen(display);
  const auto w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);
  const Pixmap pixmap = XCreatePixmap(display, DefaultRootWindow(display), w, h,
                                      static_cast<unsigned>(DefaultDepth(display, screen)));
  const GC gc = XCreateGC(display, pixmap, 0, nullptr);
  XSetForeground(display, gc, kBackground);
  XFillRectangle(display, pixmap, gc, 0, 0, w, h);
  XftDraw* draw = XftDrawCreate(display, pixmap, DefaultVisual(display, screen),
                                DefaultColormap(display, screen));
  XftColor black;
  const XRenderColor opaque_black{0, 0, 0, 0xFFFF};
  XftColorAllocValue(display, DefaultVisual(display, screen), DefaultColormap(display, screen),
                     &opaque_black, &black);
  XftDrawStringUtf8(draw, &black, font, 10, 10 + font->ascent, bytes,
                    static_cast<int>(word.size()));
  XftDrawDestroy(draw);
  XFreeGC(display, gc);
  const Pixels all = Grab(display, pixmap, width, height);
  XFreePixmap(display, pixmap);
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < all.height; ++y) {
    for (int x = 0; x < all.width; ++x) {
      if (all.at(x, y) == kBackground) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  Pixels ink{right - left + 1, bottom - top + 1, {}};
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) ink.rgb.push_back(all.at(x, y));
  }
  return ink;
}

bool Contains(const Pixels& big, const Pixels& small) {
  if (small.width <= 0 || small.height <= 0) return false;
  for (int y = 0; y + small.height <= big.height; ++y) {
    for (int x = 0; x + small.width <= big.width; ++x) {
      bool same = true;
      for (int dy = 0; same && dy < small.height; ++dy) {
        for (int dx = 0; same && dx < small.width; ++dx) {
          same = big.at(x + dx, y + dy) == small.at(dx, dy);
        }
      }
      if (same) return true;
    }
  }
  return false;
}

// A folder named in German and Japanese and a value with umlaut and sharp s:
// each character must be drawn as one glyph of the user's fonts, never a
// UTF-8 byte as a Latin-1 glyph ("MÃ¼ller JÃ¼rgen/è¨­å®š", "grÃ¶Ã?er").
TEST(X11Only, ErrorDialogDrawsUtf8TextAsTheFontLibraryDoes) {
  XServer server;
  ASSERT_TRUE(server.ok());
  Display* display = server.display();
  TestDirectory directory;
  const fs::path folder = directory.app() / "M\u00fcller J\u00fcrgen" / "\u8a2d\u5b9a";
  fs::create_directories(folder);
  fs::copy_file(X11Program().executable, folder / "lorvex");
  fs::permissions(folder / "lorvex", fs::perms::owner_all, fs::perm_options::add);
  WriteFile(folder / "Lorvex.ini", Lines({"[System]", "ViewSize=gr\u00f6\u00dfer"}, "\n"));
  ProgramUnderTest program = X11Program();
  program.command = {(folder / "lorvex").string()};
  RunningProgram running(program, directory, server.name());
  const Window dialog = WaitForWindow(display, "Lorvex");
  ASSERT_NE(dialog, 0u) << running.Stderr();

  // The report as standard error has it, less its "Lorvex: " and line end.
  std::string report = running.Stderr();
  ASSERT_EQ(report.rfind("Lorvex: ", 0), 0u) << report;
  report = report.substr(8, report.find('\n') - 8);
  XftFont* font = FontFor(display, report + "OK");
  ASSERT_NE(font, nullptr) << "no font: install fontconfig and fonts-noto-cjk";
  ASSERT_TRUE(XftCharExists(display, font, 0x8a2d))
      << "no font with CJK characters: install fonts-noto-cjk (scripts/install-deps test)";
  const std::string words[] = {"J\u00fcrgen/\u8a2d\u5b9a/Lorvex.ini:", "\"gr\u00f6\u00dfer\""};
  for (const std::string& word : words) {
    SCOPED_TRACE(word);
    const Pixels drawn = Drawn(display, font, word);
    const bool shown = WaitFor([&] {
      const Rect r = WindowRect(display, dialog);
      return Contains(Grab(display, dialog, r.width, r.height), drawn);
    });
    EXPECT_TRUE(shown) << "the dialog does not show the word as Xft draws it";
  }
  XftFontClose(display, font);
  XSetInputFocus(display, dialog, RevertToParent, CurrentTime);
  XSync(display, False);
  EXPECT_TRUE(WaitForFocus(display, dialog));
  TapKeys(display, {"Return"});
  EXPECT_EQ(running.WaitForExit(), 1);
}

}  // namespace
}  // namespace lorvex::e2e
