// The window toolkit: the objects frmMain is built from and the services the
// system asks of it. Properties are stored and checked here, once for every
// backend (toolkit.cpp); what a change means on screen is the backend's job,
// through the hooks in backend.h.
#pragma once

#include <cstdint>
#include <string>

#include "platform/api.h"

namespace lorvex {

using api::Handle;

// ---- Design settings: the data a window is built from -------------------

inline constexpr std::int16_t kScaleModePixels = 3;
inline constexpr std::int16_t kStartUpWindowsDefault = 3;

struct FormDesign {
  std::string Caption;
  bool Sizable = true;  // sizable frame with a caption bar and a close box
  bool MinButton = false;
  bool MaxButton = false;
  std::int16_t ScaleMode = kScaleModePixels;
  std::int16_t StartUpPosition = kStartUpWindowsDefault;
  // First layout, in twips; Form_Load replaces it before the window shows.
  float ClientWidth = 0, ClientHeight = 0;
  float ClientLeft = 0, ClientTop = 0;  // client area's offset from the outer corner
};

struct TimerDesign {
  std::int32_t Interval = 1;
  bool Enabled = true;
};

struct PictureBoxDesign {
  std::int16_t ScaleMode = kScaleModePixels;
  bool AutoRedraw = true;
  bool SunkenBorder = true;                        // fixed single border, 3-D look: 2 pixels a side
  float Left = 0, Top = 0, Width = 0, Height = 0;  // twips
};

struct ShapeDesign {
  bool Rectangle = true;
  std::int16_t BorderWidth = 1;  // solid, inside the bounds
  bool Transparent = true;
  std::int32_t BorderColor = 0xFFFFFF;
  float Left = 0, Top = 0, Width = 0, Height = 0;  // twips
};

struct WindowDefinition {
  FormDesign form;
  TimerDesign timer;      // TMC
  PictureBoxDesign view;  // VIEW
  ShapeDesign box;        // BOX, inside VIEW
};

// ---- Controls ------------------------------------------------------------
// A property read back gives the value last written. A refused value raises
// the invalid-property-value error before anything changes.

class Timer {
 public:
  std::int32_t Interval() const { return interval_; }
  void SetInterval(std::int32_t milliseconds);  // 0 or below: error 380
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

 private:
  friend void CreateForm(class Form&, const WindowDefinition&);
  friend void RaiseTimerEvent(class Form&);
  std::int32_t interval_ = 1;
  bool enabled_ = false;
  bool in_event_ = false;  // a tick never runs inside another
};

// Position and size in pixels of the container's inner area.
class Shape {
 public:
  float Left() const { return left_; }
  float Top() const { return top_; }
  float Width() const { return width_; }
  float Height() const { return height_; }
  std::int32_t BorderColor() const { return border_color_; }
  void SetLeft(float value);
  void SetTop(float value);
  void SetWidth(float value);   // negative: error 380
  void SetHeight(float value);  // negative: error 380
  void SetBorderColor(std::int32_t color);

 private:
  friend void CreateForm(class Form&, const WindowDefinition&);
  float left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  std::int32_t border_color_ = 0xFFFFFF;
};

class PictureBox {
 public:
  // Outer position and size; the sunken border takes 2 pixels a side.
  float Left() const { return left_; }
  float Top() const { return top_; }
  float Width() const { return width_; }
  float Height() const { return height_; }
  void SetLeft(float value);
  void SetTop(float value);
  void SetWidth(float value);   // negative: error 380
  void SetHeight(float value);  // negative: error 380
  // Inner size: outer less 4, never below 0.
  float ScaleWidth() const;
  float ScaleHeight() const;
  Handle hDC() const;  // device context of the off-screen image
  Handle hWnd() const;
  void Cls();      // clear the image to the button-face grey
  void Refresh();  // repaint now from the image, the shape drawn over it

 private:
  friend void CreateForm(class Form&, const WindowDefinition&);
  float left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};

class Form {
 public:
  Form(Timer& timer, PictureBox& view, Shape& box) : timer_(timer), view_(view), box_(box) {}
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const std::string& Caption() const { return caption_; }
  // The title bar's text; the backend shows it only when it differs.
  void SetCaption(const char* text);
  Handle hWnd() const;
  // The client area's size in pixels. The window is sized around it: frame
  // and caption are the platform's, whatever their size at the window's DPI.
  float ClientWidth() const { return client_width_; }
  float ClientHeight() const { return client_height_; }
  void SetClientWidth(float pixels);   // negative: error 380
  void SetClientHeight(float pixels);  // negative: error 380

  Timer& timer() { return timer_; }
  PictureBox& view() { return view_; }
  Shape& box() { return box_; }

 private:
  friend void CreateForm(Form&, const WindowDefinition&);
  Timer& timer_;
  PictureBox& view_;
  Shape& box_;
  std::string caption_;
  float client_width_ = 0, client_height_ = 0;
};

// Builds the native window and its controls from the definition (hidden),
// and stores the design settings as the first property values.
void CreateForm(Form& form, const WindowDefinition& definition);

// ---- Services ------------------------------------------------------------

struct Screen {
  static float Width();   // twips
  static float Height();  // twips
  static float TwipsPerPixelX();
  static float TwipsPerPixelY();
};

struct App {
  static std::string Path();  // directory of the executable
};

// Dispatch every message waiting for the window's thread once, then return.
void DoEvents();
// Close the window; with no window left the program ends.
void Unload(Form& form);
// The next number of the generator's fixed sequence, 0 <= n < 1. The
// argument 1 asks for the next number (the only use the system makes).
float Rnd(std::int16_t next);
// Start the sequence over from its fixed state (tests use this).
void RandomizeToFixedState();
// A colour value from components 0 to 255: red in the low byte.
std::int32_t ComposeColor(std::int16_t red, std::int16_t green, std::int16_t blue);

}  // namespace lorvex
