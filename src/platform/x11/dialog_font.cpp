// The error dialog's text in the user's fonts, through Xft and fontconfig.
#include "platform/x11/dialog_font.h"

namespace lorvex::x11 {
namespace {

const FcChar8* Bytes(std::string_view text) {
  return reinterpret_cast<const FcChar8*>(text.data());
}

}  // namespace

FcPattern* DialogFontPattern(std::string_view text) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  // With the text's characters in the pattern, fontconfig prefers a font
  // that has them all (a CJK font for a CJK folder name) over a family that
  // would draw empty boxes.
  FcCharSet* characters = FcCharSetCreate();
  while (!text.empty()) {
    FcChar32 character = 0;
    const int length = FcUtf8ToUcs4(Bytes(text), &character, static_cast<int>(text.size()));
    if (length <= 0) break;
    FcCharSetAddChar(characters, character);
    text.remove_prefix(static_cast<std::size_t>(length));
  }
  FcPatternAddCharSet(pattern, FC_CHARSET, characters);
  FcCharSetDestroy(characters);
  return pattern;
}

DialogFont::DialogFont(Display* display, int screen, std::string_view text) : display_(display) {
  FcPattern* pattern = DialogFontPattern(text);
  XftResult result;
  FcPattern* match = XftFontMatch(display, screen, pattern, &result);
  FcPatternDestroy(pattern);
  if (match != nullptr) font_ = XftFontOpenPattern(display, match);  // takes the match
  if (font_ == nullptr && match != nullptr) FcPatternDestroy(match);
  if (font_ == nullptr) font_ = XftFontOpenName(display, screen, "sans-serif");
}

DialogFont::~DialogFont() {
  if (font_ != nullptr) XftFontClose(display_, font_);
}

int DialogFont::Width(std::string_view text) const {
  XGlyphInfo extents{};
  XftTextExtentsUtf8(display_, font_, Bytes(text), static_cast<int>(text.size()), &extents);
  return extents.xOff;
}

void DialogFont::Draw(XftDraw* draw, const XftColor& color, int x, int baseline,
                      std::string_view text) const {
  XftDrawStringUtf8(draw, &color, font_, x, baseline, Bytes(text), static_cast<int>(text.size()));
}

}  // namespace lorvex::x11
