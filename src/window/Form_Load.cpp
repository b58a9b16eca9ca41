// Start-up: settings, then the layout from ZoomRate and ViewSize, the timer,
// the settings written back, the desktop's device context, and the window
// shown topmost.
#include "platform/api.h"
#include "platform/runtime.h"
#include "window/frmMain.h"

namespace lorvex {

void frmMain::LayOut() {
  // 16-bit arithmetic, one checked operation at a time as written.
  BOX.SetWidth(Add16(ZoomRate, 2));
  BOX.SetHeight(Add16(ZoomRate, 2));
  BOX.SetLeft(Sub16(Mul16(Sub16(ViewSize, 1), ZoomRate), 1));
  BOX.SetTop(BOX.Left());
  VIEW.SetWidth(Add16(Mul16(Sub16(Mul16(ViewSize, 2), 1), ZoomRate), 4));
  VIEW.SetHeight(VIEW.Width());
  VIEW.SetTop(7);
  VIEW.SetLeft(7);

  // The client area is VIEW and a 7-pixel margin on each side; the frame and
  // caption around it are the platform's, whatever their size.
  SetClientWidth(CheckedSingle(static_cast<double>(VIEW.Width()) + 14));
  SetClientHeight(CheckedSingle(static_cast<double>(VIEW.Height()) + 14));
}

void frmMain::Form_Load() {
  LoadSettings();
  // The file is written only once the settings have proved usable: a start
  // that fails leaves it exactly as it was.
  try {
    LayOut();
  } catch (const RuntimeError& error) {
    RaiseLayoutRefused(error);
  }
  try {
    TMC.SetInterval(IntervalTime);
  } catch (const RuntimeError& error) {
    RaiseIntervalRefused(error);
  }
  SaveSettings();
  // The three settings reach the file together, as one replacement, before
  // the window shows (all nulls is the profile functions' own flush).
  api::WritePrivateProfileStringA(nullptr, nullptr, nullptr, nullptr);

  DesktopDC = api::GetDC(api::GetDesktopWindow());
  api::SetWindowPos(hWnd(), api::HWND_TOPMOST, 0, 0, 0, 0,
                    api::SWP_SHOWWINDOW | api::SWP_NOMOVE | api::SWP_NOSIZE);
}

}  // namespace lorvex
