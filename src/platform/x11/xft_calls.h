// Xft and fontconfig, loaded when the first dialog is shown: nothing else
// draws text, and the libraries (with FreeType, expat and zlib behind them)
// would otherwise stay mapped and resident for the program's whole life.
#pragma once

#include <X11/Xft/Xft.h>

namespace lorvex::x11 {

struct XftCalls {
  decltype(&::XftFontMatch) FontMatch;
  decltype(&::XftFontOpenPattern) FontOpenPattern;
  decltype(&::XftFontOpenName) FontOpenName;
  decltype(&::XftFontClose) FontClose;
  decltype(&::XftTextExtentsUtf8) TextExtentsUtf8;
  decltype(&::XftDrawStringUtf8) DrawStringUtf8;
  decltype(&::XftDrawCreate) DrawCreate;
  decltype(&::XftColorAllocValue) ColorAllocValue;
  decltype(&::FcNameParse) NameParse;
  decltype(&::FcCharSetCreate) CharSetCreate;
  decltype(&::FcUtf8ToUcs4) Utf8ToUcs4;
  decltype(&::FcCharSetAddChar) CharSetAddChar;
  decltype(&::FcPatternAddCharSet) PatternAddCharSet;
  decltype(&::FcCharSetDestroy) CharSetDestroy;
  decltype(&::FcPatternDestroy) PatternDestroy;
};

// The calls, loaded on the first ask; null when the libraries cannot be
// loaded (then no dialog is shown: the report is on standard error).
const XftCalls* Xft();

}  // namespace lorvex::x11
