// What the Win32 backend's files share: the native window of the one form,
// its picture box with the off-screen image, and the key latches. Include
// this instead of <windows.h>: api.h must come first, since several of its
// names are macros there.
#pragma once

#include <string>

#include "platform/api.h"
#include "platform/toolkit.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace lorvex::win32 {

inline constexpr UINT_PTR kTimerId = 1;
inline constexpr wchar_t kFormClassW[] = L"LorvexForm";
inline constexpr char kPictureBoxClass[] = "LorvexPictureBox";

struct NativeForm {
  Form* form = nullptr;  // the toolkit's object, once CreateNativeForm ran
  HWND form_window = nullptr;
  HWND view_window = nullptr;
  // VIEW's off-screen image: a memory DC with a DIB section of the inner size.
  HDC image_dc = nullptr;
  HBITMAP image = nullptr;
  HGDIOBJ first_bitmap = nullptr;  // the memory DC's own, put back before a delete
  int image_width = 0;
  int image_height = 0;
  HDC desktop_dc = nullptr;  // the screen's DC as handed to the core
  // Cls's clear, left to the stretch (which clears only what it does not
  // cover) or else to Refresh, so a tick fills no pixel twice.
  bool clear_pending = false;
  RECT box_drawn{};  // where the last paint drew BOX
  bool in_tick = false;
  bool ending = false;  // the error report is up: no more ticks
};

NativeForm& Native();

// Registers the form's and the picture box's window classes.
void RegisterWindowClasses(HINSTANCE instance);
LRESULT CALLBACK PictureBoxProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Makes VIEW's child window and image, or moves and resizes them.
void CreatePictureBox(NativeForm& n, const PictureBox& view);
void PlacePictureBox(NativeForm& n, const PictureBox& view);
// Does a pending Cls on the image outside `covered` (image coordinates).
void ClearAround(NativeForm& n, const RECT& covered);

// Sees every message taken from the queue before it is dispatched (key
// latches), and runs a tick on the timer's message.
void PreviewMessage(const MSG& message);
void OnTimer(NativeForm& n);

// The focus went to `new_focus`: unless that is one of ours, the keys are up.
void KeysLeaveWith(HWND new_focus);

// A window or GDI object that could not be made: the toolkit's run-time error.
[[noreturn]] void RaiseWindowsFailure(const std::string& what);

}  // namespace lorvex::win32
