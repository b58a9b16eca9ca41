// The Windows entry point: register the window classes, then the toolkit's
// start-up builds frmMain and runs the message loop.
#include "platform/backend.h"
#include "platform/win32/native.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  lorvex::win32::RegisterWindowClasses(instance);
  return lorvex::RunStartUpObject();
}
