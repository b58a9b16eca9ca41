// The error dialog's text in the user's fonts, through Xft and fontconfig.
#include "platform/x11/dialog_font.h"

#include "platform/x11/xft_calls.h"

namespace lorvex::x11 {
namespace {

const FcChar8* Bytes(std::string_view text) {
  return reinterpret_cast<const FcChar8*>(text.data());
}

}  // namespace

FcPattern* DialogFontPattern(std::string_view text) {
  const XftCalls* xft = Xft();
  if (xft == nullptr) return nullptr;
  FcPattern* pattern = xft->NameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  // With the text's characters in the pattern, fontconfig prefers a font
  // that has them all (a CJK font for a CJK folder name) over a family that
  // would draw empty boxes.
  FcCharSet* characters = xft->CharSetCreate();
  while (!text.empty()) {
    FcChar32 character = 0;
    const int length = xft->Utf8ToUcs4(Bytes(text), &character, static_cast<int>(text.size()));
    if (length <= 0) break;
    xft->CharSetAddChar(characters, character);
    text.remove_prefix(static_cast<std::size_t>(length));
  }
  xft->PatternAddCharSet(pattern, FC_CHARSET, characters);
  xft->CharSetDestroy(characters);
  return pattern;
}

DialogFont::DialogFont(Display* display, int screen, std::string_view text) : display_(display) {
  const XftCalls* xft = Xft();
  if (xft == nullptr) return;  // no font, no dialog
  FcPattern* pattern = DialogFontPattern(text);
  XftResult result;
  FcPattern* match = xft->FontMatch(display, screen, pattern, &result);
  xft->PatternDestroy(pattern);
  if (match != nullptr) font_ = xft->FontOpenPattern(display, match);  // takes the match
  if (font_ == nullptr && match != nullptr) xft->PatternDestroy(match);
  if (font_ == nullptr) font_ = xft->FontOpenName(display, screen, "sans-serif");
}

DialogFont::~DialogFont() {
  if (font_ != nullptr) Xft()->FontClose(display_, font_);
}

int DialogFont::Width(std::string_view text) const {
  XGlyphInfo extents{};
  Xft()->TextExtentsUtf8(display_, font_, Bytes(text), static_cast<int>(text.size()), &extents);
  return extents.xOff;
}

void DialogFont::Draw(XftDraw* draw, const XftColor& color, int x, int baseline,
                      std::string_view text) const {
  Xft()->DrawStringUtf8(draw, &color, font_, x, baseline, Bytes(text),
                        static_cast<int>(text.size()));
}

}  // namespace lorvex::x11
