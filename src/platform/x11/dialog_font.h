// The error dialog's text: UTF-8 drawn with Xft in the user's sans-serif
// font as fontconfig matches it for the characters the text holds, so that a
// folder named in any script shows as it is named.
#pragma once

#include <X11/Xft/Xft.h>

#include <string_view>

namespace lorvex::x11 {

class DialogFont {
 public:
  // The font for `text` (every line the dialog will show) on `screen`.
  DialogFont(Display* display, int screen, std::string_view text);
  ~DialogFont();
  DialogFont(const DialogFont&) = delete;
  DialogFont& operator=(const DialogFont&) = delete;

  bool ok() const { return font_ != nullptr; }
  int ascent() const { return font_->ascent; }
  int descent() const { return font_->descent; }
  // The advance of `text` in pixels.
  int Width(std::string_view text) const;
  void Draw(XftDraw* draw, const XftColor& color, int x, int baseline, std::string_view text) const;

 private:
  Display* display_;
  XftFont* font_ = nullptr;
};

// The pattern the dialog's font is matched from: the user's sans-serif (their
// fontconfig and Xft settings apply) that holds the characters of `text`.
// The caller destroys it. Null when Xft cannot be loaded.
FcPattern* DialogFontPattern(std::string_view text);

}  // namespace lorvex::x11
