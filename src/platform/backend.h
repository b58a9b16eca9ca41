// What each backend (x11/, wayland/, win32/, the tests' fake) provides
// besides the functions of api.h and the services of toolkit.h. The core
// calls these; it never knows which backend it was linked with.
#pragma once

#include <string>

#include "platform/picture_rule.h"
#include "platform/toolkit.h"

namespace lorvex {
class RuntimeError;
}

namespace lorvex::backend {

// Make the native window and controls, hidden, sized from the definition
// (design positions are twips; convert with the Screen factors).
void CreateNativeForm(Form& form, const WindowDefinition& definition);
// A property changed; the value is already stored in the object.
// FormSizeChanged: the client size; the backend sizes the window around it.
void FormSizeChanged(Form& form);
// FormCaptionChanged: the title bar shows the new caption.
void FormCaptionChanged(Form& form);
void TimerChanged(Timer& timer);
void PictureBoxChanged(PictureBox& view);
void ShapeChanged(Shape& box);

Handle FormHwnd(const Form& form);
Handle PictureBoxHdc(const PictureBox& view);
Handle PictureBoxHwnd(const PictureBox& view);
void PictureBoxCls(PictureBox& view);
void PictureBoxRefresh(PictureBox& view);

// How large a picture this backend carries (picture_rule.h).
PictureRoom PictureRoomOf();

// Show the error report (dialog and standard error), then end the process
// with exit status 1.
[[noreturn]] void ReportErrorAndEnd(const RuntimeError& error);

}  // namespace lorvex::backend

namespace lorvex::backend {

// Show the window (Form_Load has normally shown it already).
void ShowForm(Form& form);
// Run the message loop while the window exists, calling RaiseTimerEvent at
// every expiry of the form's timer while it is enabled. Returns the exit
// status: 0 once the window is gone.
int RunMessageLoop(Form& form);

}  // namespace lorvex::backend

namespace lorvex {

// The toolkit's start-up, shared by every backend: build frmMain from its
// window definition, raise its load event, show it and run the message loop.
// A backend's main does its own set-up (open the display, ...) and returns
// this. An error raised in an event ends the program with the error report.
int RunStartUpObject();
// A backend's message loop calls this at every expiry of the timer. It runs
// the form's timer event unless one is already running.
void RaiseTimerEvent(Form& form);

}  // namespace lorvex
