// Start-up layout: the sizes Form_Load gives BOX, VIEW and the window for a
// range of settings, and the overflow boundaries of its 16-bit arithmetic.
#include <optional>
#include <string>

#include "form_fixture.h"
#include "platform/runtime.h"

namespace lorvex::testing {
namespace {

// Each layout holds one value per square pair, because the test asserts that Width equals Height
// and Left equals Top.
struct Layout {
  float box_left, box_size;  // BOX: Left = Top, Width = Height
  float view_size;           // VIEW: Width = Height, at 7, 7
  float client_size;         // frmMain's client area, pixels: ClientWidth = ClientHeight
};

// With settings as nothing, no file is written. With layout as nullopt, Form_Load must throw a
// RuntimeError carrying `error` and `what_failed`.
struct LayoutCase {
  const char* name;
  std::optional<std::string> settings;  // the "System" section's lines; nothing: no file
  float twips_per_pixel;
  std::optional<Layout> layout;  // nullopt: the load fails with `error`
  std::int32_t error = 0;
  std::string what_failed = {};  // after "<IniFile>: [System] "
};

// (2 * ViewSize - 1) * ZoomRate + 4 wide VIEW; the client area VIEW + 14
// square at every scale, whatever the frame around it.
const LayoutCase kLayoutCases[] = {
    {"Defaults", std::nullopt, 15, Layout{119, 10, 252, 266}},
    {"ZoomRate1", "ZoomRate=1\n", 15, Layout{14, 3, 35, 49}},
    {"ViewSize1", "ViewSize=1\n", 15, Layout{-1, 10, 12, 26}},
    {"ZoomRate0", "ZoomRate=0\n", 15, Layout{-1, 2, 4, 18}},
    {"At120Dpi", std::nullopt, 12, Layout{119, 10, 252, 266}},
    {"At144Dpi", std::nullopt, 10, Layout{119, 10, 252, 266}},
    {"At168Dpi", std::nullopt, 1440.0f / 168, Layout{119, 10, 252, 266}},
    {"At192Dpi", std::nullopt, 7.5f, Layout{119, 10, 252, 266}},
    {"WidestZoom", "ZoomRate=1056\n", 15, Layout{15839, 1058, 32740, 32754}},
    {"WidestView", "ViewSize=2048\n", 15, Layout{16375, 10, 32764, 32778}},
    {"LongValueReadWhole", "ViewSize=" + std::string(297, '0') + "012\n", 15,
     Layout{87, 10, 188, 202}},
    {"ZoomOverflowsAddingBorder", "ZoomRate=1057\n", 15, std::nullopt, kOverflow,
     "ZoomRate = \"1057\" and ViewSize = \"16\" give a window that cannot be laid out (32767 + "
     "4 does not fit a 16-bit whole number (-32768 to 32767)); with ViewSize 16, ZoomRate may be "
     "0 to 373, and with ZoomRate 1057, ViewSize may be 1 to 5"},
    {"ViewOverflowsMultiplying", "ViewSize=2049\n", 15, std::nullopt, kOverflow,
     "ZoomRate = \"8\" and ViewSize = \"2049\" give a window that cannot be laid out (4097 * 8 "
     "does not fit a 16-bit whole number (-32768 to 32767)); with ViewSize 2049, ZoomRate may be "
     "0 to 2, and with ZoomRate 8, ViewSize may be 1 to 724"},
    {"ZoomOverflowsAtFirstStepNamedAsWritten", "ZoomRate=032766\n", 15, std::nullopt, kOverflow,
     "ZoomRate = \"032766\" and ViewSize = \"16\" give a window that cannot be laid out (32766 + "
     "2 does not fit a 16-bit whole number (-32768 to 32767)); with ViewSize 16, ZoomRate may be "
     "0 to 373, and with ZoomRate 32766, no ViewSize fits"},
    {"LongValueReportedWhole", "ViewSize=" + std::string(296, '0') + "2049\n", 15, std::nullopt,
     kOverflow,
     "ZoomRate = \"8\" and ViewSize = \"" + std::string(296, '0') +
         "2049\" give a window that cannot be laid out (4097 * 8 does not fit a 16-bit whole "
         "number (-32768 to 32767)); with ViewSize 2049, ZoomRate may be 0 to 2, and with "
         "ZoomRate 8, ViewSize may be 1 to 724"},
    {"NegativeZoomRefused", "ZoomRate=-1\n", 15, std::nullopt, kInvalidPropertyValue,
     "ZoomRate = \"-1\" and ViewSize = \"16\" give a window that cannot be laid out (VIEW.Width "
     "= -27: a size cannot be negative); with ViewSize 16, ZoomRate may be 0 to 373, and with "
     "ZoomRate -1, ViewSize may be -5792 to 2"},
    {"ZeroIntervalRefused", "IntervalTime=00\n", 15, std::nullopt, kInvalidPropertyValue,
     "IntervalTime = \"00\" is refused: the timer interval must be 1 millisecond or more "
     "(IntervalTime 1 to 2147483647)"},
    {"NegativeIntervalRefused", "IntervalTime=-5\n", 15, std::nullopt, kInvalidPropertyValue,
     "IntervalTime = \"-5\" is refused: the timer interval must be 1 millisecond or more "
     "(IntervalTime 1 to 2147483647)"},
};

// Each case runs on a fresh form in its own directory, so one case's settings file never reaches
// another.
class FormLoadLayout : public FormTest, public ::testing::WithParamInterface<LayoutCase> {};

// Worked numbers: the defaults (ViewSize 16, ZoomRate 8) give (2 * 16 - 1) * 8 + 4 = 252 for VIEW
// and 252 + 14 = 266 for the client area. ZoomRate 1056 gives 31 * 1056 + 4 = 32740. ZoomRate 1057
// reaches 31 * 1057 = 32767, so adding 4 overflows. ViewSize 2049 fails earlier, because 4097 * 8
// overflows.
TEST_P(FormLoadLayout, SizesFollowTheSettings) {
  const LayoutCase& c = GetParam();
  // Both axes get the same scale. The At...Dpi cases expect the same pixel layout at 15, 12, 10,
  // 1440/168 and 7.5 twips a pixel.
  fake::state().twips_per_pixel_x = c.twips_per_pixel;
  fake::state().twips_per_pixel_y = c.twips_per_pixel;
  // A case's settings are the lines of one [System] section and nothing else.
  if (c.settings) WriteFile(SettingsFile(), "[System]\n" + *c.settings);

  if (!c.layout) {
    try {
      form_.Form_Load();
      FAIL() << "Form_Load succeeded";
    } catch (const RuntimeError& error) {
      // The flush lets anything written during the failed load reach the file before the file is
      // compared. The file must still hold exactly what the test wrote.
      FlushSettings();
      // The report is shown only when the number differs, to help read the failure.
      EXPECT_EQ(error.number(), c.error) << error.Report();
      EXPECT_EQ(error.what_failed(),
                (directory_.path() / "Lorvex.ini").string() + ": [System] " + c.what_failed);
    }
    // Nothing was written, and the window was never shown.
    EXPECT_EQ(ReadFile(SettingsFile()), "[System]\n" + *c.settings);
    // The load stopped before it placed the window, so SetWindowPos was never called.
    EXPECT_TRUE(fake::CallsNamed("SetWindowPos").empty());
    return;
  }

  form_.Form_Load();
  // Settings written during the load reach the file only at the flush, so the ViewSize check at
  // the end needs this call.
  FlushSettings();
  const Layout& l = *c.layout;
  EXPECT_EQ(form_.BOX.Left(), l.box_left);
  EXPECT_EQ(form_.BOX.Top(), l.box_left);
  EXPECT_EQ(form_.BOX.Width(), l.box_size);
  EXPECT_EQ(form_.BOX.Height(), l.box_size);
  EXPECT_EQ(form_.VIEW.Left(), 7);
  EXPECT_EQ(form_.VIEW.Top(), 7);
  EXPECT_EQ(form_.VIEW.Width(), l.view_size);
  EXPECT_EQ(form_.VIEW.Height(), l.view_size);
  EXPECT_EQ(form_.VIEW.ScaleWidth(), l.view_size - 4);
  // In every case the client area is 14 more than VIEW in both directions, whatever the scale.
  EXPECT_EQ(form_.ClientWidth(), l.client_size);
  EXPECT_EQ(form_.ClientHeight(), l.client_size);
  // Written back only now, in the system's own form.
  EXPECT_NE(ReadFile(SettingsFile()).find("ViewSize=" + NumberToText(form_.ViewSize) + "\n"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Settings, FormLoadLayout, ::testing::ValuesIn(kLayoutCases), CaseName());

// Clearing the recorded calls after SetUp leaves only the load's own calls. They must be, in this
// order, the desktop window, its DC, and then SetWindowPos as the last call. An IntervalTime of
// 40000 shows the timer takes the setting as written.
TEST_F(FormTest, LoadSetsTimerTakesDesktopAndShowsTopmostLast) {
  WriteFile(SettingsFile(), "[System]\nIntervalTime=40000\n");
  fake::state().calls.clear();
  form_.Form_Load();

  EXPECT_EQ(form_.TMC.Interval(), 40000);
  EXPECT_TRUE(form_.TMC.Enabled());
  EXPECT_EQ(form_.DesktopDC, fake::kDesktopDC);
  const std::vector<fake::Call> expected = {
      {"GetDesktopWindow", {}},
      {"GetDC", {fake::kDesktopWindow}},
      {"SetWindowPos", {fake::kFormWindow, -1, 0, 0, 0, 0, 0x43}},
  };
  EXPECT_EQ(fake::state().calls, expected);
}

// Before Form_Load the form keeps its definition's layout. The client area is 268 by 266, not 266
// square. VIEW is at 8, not 7. BOX is 9 wide at 120, not 10 at 119. The timer interval is 1.
TEST_F(FormTest, DefinitionHoldsTheFirstLayoutUntilLoad) {
  // 15 twips a pixel: VIEW at 8, 8 with 252 pixels, BOX at 120, 120 with 9.
  EXPECT_EQ(form_.Caption(), "Lorvex!");
  EXPECT_EQ(form_.ClientWidth(), 268);
  EXPECT_EQ(form_.ClientHeight(), 266);
  EXPECT_EQ(form_.VIEW.Left(), 8);
  EXPECT_EQ(form_.VIEW.Width(), 252);
  EXPECT_EQ(form_.BOX.Left(), 120);
  EXPECT_EQ(form_.BOX.Width(), 9);
  EXPECT_EQ(form_.BOX.BorderColor(), 0xFFFFFF);
  EXPECT_EQ(form_.TMC.Interval(), 1);
  EXPECT_TRUE(form_.TMC.Enabled());
}

}  // namespace
}  // namespace lorvex::testing
