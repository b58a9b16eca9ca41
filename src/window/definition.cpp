// The window definition frmMain is built from. The first layout is replaced
// by Form_Load before the window is first shown.
#include "window/frmMain.h"

namespace lorvex {

const WindowDefinition& frmMain::Definition() {
  static const WindowDefinition definition = [] {
    WindowDefinition d;
    d.form.Caption = "Lorvex!";
    d.form.Sizable = true;
    d.form.MinButton = false;
    d.form.MaxButton = false;
    d.form.ScaleMode = kScaleModePixels;
    d.form.StartUpPosition = kStartUpWindowsDefault;
    d.form.ClientWidth = 4020;
    d.form.ClientHeight = 3990;
    d.form.ClientLeft = 60;
    d.form.ClientTop = 345;

    d.timer.Interval = 1;
    d.timer.Enabled = true;

    d.view.ScaleMode = kScaleModePixels;
    d.view.AutoRedraw = true;
    d.view.SunkenBorder = true;
    d.view.Left = 120;
    d.view.Top = 120;
    d.view.Width = 3780;
    d.view.Height = 3780;

    d.box.Rectangle = true;
    d.box.BorderWidth = 1;
    d.box.Transparent = true;
    d.box.BorderColor = 0xFFFFFF;
    d.box.Left = 1800;
    d.box.Top = 1800;
    d.box.Width = 135;
    d.box.Height = 135;
    return d;
  }();
  return definition;
}

}  // namespace lorvex
