// C and P: the colour or the position as text on the clipboard, where any
// program can paste it, and in the caption for a moment.
#include "platform/api.h"
#include "tick/tick.h"
#include "window/frmMain.h"

namespace lorvex {

void CopyText(frmMain& form, const char (&text)[32]) {
  // The texts are ASCII: each character is one UTF-16 unit.
  char16_t wide[32] = {};
  for (std::size_t i = 0; i + 1 < 32 && text[i] != '\0'; ++i)
    wide[i] = static_cast<char16_t>(text[i]);
  if (api::OpenClipboard(form.hWnd()) == 0) return;  // another program holds it: nothing copied
  const bool copied =
      api::EmptyClipboard() != 0 && api::SetClipboardData(api::CF_UNICODETEXT, wide) != 0;
  api::CloseClipboard();
  if (copied) form.TellNote("copied ", {}, text);
}

void CopyColour(frmMain& form) {
  if (!form.Precision.picture_shown) return;  // no picture yet, no colour
  char text[32];
  ColourText(ColourInBox(form), text);
  CopyText(form, text);
}

void CopyPosition(frmMain& form) {
  if (!form.Precision.picture_shown) return;
  char text[32];
  PositionText(form.Precision.shown_at, text);
  CopyText(form, text);
}

}  // namespace lorvex
