// Property storage and the checks every backend shares.
#include "platform/toolkit.h"

#include "platform/backend.h"
#include "platform/runtime.h"

namespace lorvex {
namespace {

// Zero is accepted and only negatives are refused; the report shows the value rounded half to
// even, so -3.5 reads as -4.
void RequireSize(float value, const char* property) {
  if (value < 0) {
    RaiseInvalidPropertyValue(std::string(property) + " = " + NumberToText(RoundToInt32(value)) +
                              ": a size cannot be negative");
  }
}

}  // namespace

void Timer::SetInterval(std::int32_t milliseconds) {
  // An interval that never fires would leave a window that cannot be ended.
  if (milliseconds < 1) {
    RaiseInvalidPropertyValue("TMC.Interval = " + NumberToText(milliseconds) +
                              ": the timer interval must be 1 millisecond or more");
  }
  interval_ = milliseconds;
  backend::TimerChanged(*this);
}

void Timer::SetEnabled(bool enabled) {
  // The backend is told even when the value is unchanged.
  enabled_ = enabled;
  backend::TimerChanged(*this);
}

void Shape::SetLeft(float value) {
  // Position may be negative; only sizes pass through RequireSize.
  left_ = value;
  backend::ShapeChanged(*this);
}
void Shape::SetTop(float value) {
  top_ = value;
  backend::ShapeChanged(*this);
}
void Shape::SetWidth(float value) {
  RequireSize(value, "BOX.Width");
  width_ = value;
  backend::ShapeChanged(*this);
}
void Shape::SetHeight(float value) {
  RequireSize(value, "BOX.Height");
  height_ = value;
  backend::ShapeChanged(*this);
}
void Shape::SetBorderColor(std::int32_t color) {
  border_color_ = color;
  backend::ShapeChanged(*this);
}

void PictureBox::SetLeft(float value) {
  left_ = value;
  backend::PictureBoxChanged(*this);
}
void PictureBox::SetTop(float value) {
  top_ = value;
  backend::PictureBoxChanged(*this);
}
void PictureBox::SetWidth(float value) {
  RequireSize(value, "VIEW.Width");
  width_ = value;
  backend::PictureBoxChanged(*this);
}
void PictureBox::SetHeight(float value) {
  RequireSize(value, "VIEW.Height");
  height_ = value;
  backend::PictureBoxChanged(*this);
}
// Outer 100 gives 96; any outer of 4 or less gives 0.
float PictureBox::ScaleWidth() const { return width_ > 4 ? width_ - 4 : 0; }
float PictureBox::ScaleHeight() const { return height_ > 4 ? height_ - 4 : 0; }
Handle PictureBox::hDC() const { return backend::PictureBoxHdc(*this); }
Handle PictureBox::hWnd() const { return backend::PictureBoxHwnd(*this); }
void PictureBox::Cls() { backend::PictureBoxCls(*this); }
void PictureBox::Refresh() { backend::PictureBoxRefresh(*this); }

Handle Form::hWnd() const { return backend::FormHwnd(*this); }
void Form::SetCaption(const char* text) {
  // Setting the same text returns early, so the backend hears of a caption only when it changes.
  if (caption_ == text) return;
  caption_ = text;  // keeps its room: a caption of the same length or shorter allocates nothing
  backend::FormCaptionChanged(*this);
}
void Form::SetClientWidth(float pixels) {
  RequireSize(pixels, "frmMain.ClientWidth");
  client_width_ = pixels;
  backend::FormSizeChanged(*this);
}
void Form::SetClientHeight(float pixels) {
  RequireSize(pixels, "frmMain.ClientHeight");
  client_height_ = pixels;
  backend::FormSizeChanged(*this);
}

// Fields are written directly through friendship, so no setter's check and no change hook runs;
// CreateNativeForm comes last so the backend sees every stored value at once.
void CreateForm(Form& form, const WindowDefinition& definition) {
  const float tx = Screen::TwipsPerPixelX();
  const float ty = Screen::TwipsPerPixelY();
  // Controls are placed in pixels (ScaleMode 3); the design stores twips.
  form.caption_ = definition.form.Caption;
  // Room for the longest caption a tick sets, so that ticks allocate nothing.
  form.caption_.reserve(128);
  // Twips become pixels by dividing, e.g. 1500 twips at 15 twips a pixel give 100 pixels.
  form.client_width_ = definition.form.ClientWidth / tx;
  form.client_height_ = definition.form.ClientHeight / ty;
  // The design interval is stored without SetInterval's check for 1 or more.
  form.timer_.interval_ = definition.timer.Interval;
  form.timer_.enabled_ = definition.timer.Enabled;
  PictureBox& view = form.view_;
  view.left_ = definition.view.Left / tx;
  view.top_ = definition.view.Top / ty;
  view.width_ = definition.view.Width / tx;
  view.height_ = definition.view.Height / ty;
  Shape& box = form.box_;
  box.left_ = definition.box.Left / tx;
  box.top_ = definition.box.Top / ty;
  box.width_ = definition.box.Width / tx;
  box.height_ = definition.box.Height / ty;
  box.border_color_ = definition.box.BorderColor;
  backend::CreateNativeForm(form, definition);
}

std::int32_t ComposeColor(std::int16_t red, std::int16_t green, std::int16_t blue) {
  // Each component keeps only its low byte, so 256 becomes 0 and -1 becomes 255; red 255, green
  // 128, blue 0 give 0x0080FF.
  return (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16);
}

}  // namespace lorvex
