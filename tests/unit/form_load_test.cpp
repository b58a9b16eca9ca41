// Start-up layout: the sizes Form_Load gives BOX, VIEW and the window for a
// range of settings, and the overflow boundaries of its 16-bit arithmetic.
#include <cstring>
#include <optional>

#include "form_fixture.h"
#include "platform/runtime.h"

namespace lorvex::testing {
namespace {

struct Layout {
  float box_left, box_size;  // BOX: Left = Top, Width = Height
  float view_size;           // VIEW: Width = Height, at 7, 7
  float client_size;         // frmMain's client area, pixels: ClientWidth = ClientHeight
};

struct LayoutCase {
  const char* name;
  const char* settings;  // the "System" section's lines, or nullptr for no file
  float twips_per_pixel;
  std::optional<Layout> layout;  // nullopt: the load fails with `error`
  std::int32_t error = 0;
};

// (2 * ViewSize - 1) * ZoomRate + 4 wide VIEW; the client area VIEW + 14
// square at every scale, whatever the frame around it.
const LayoutCase kLayoutCases[] = {
    {"Defaults", nullptr, 15, Layout{119, 10, 252, 266}},
    {"ZoomRate1", "ZoomRate=1\n", 15, Layout{14, 3, 35, 49}},
    {"ViewSize1", "ViewSize=1\n", 15, Layout{-1, 10, 12, 26}},
    {"ZoomRate0", "ZoomRate=0\n", 15, Layout{-1, 2, 4, 18}},
    {"At120Dpi", nullptr, 12, Layout{119, 10, 252, 266}},
    {"At144Dpi", nullptr, 10, Layout{119, 10, 252, 266}},
    {"At168Dpi", nullptr, 1440.0f / 168, Layout{119, 10, 252, 266}},
    {"At192Dpi", nullptr, 7.5f, Layout{119, 10, 252, 266}},
    {"WidestZoom", "ZoomRate=1056\n", 15, Layout{15839, 1058, 32740, 32754}},
    {"WidestView", "ViewSize=2048\n", 15, Layout{16375, 10, 32764, 32778}},
    {"ZoomOverflowsAddingBorder", "ZoomRate=1057\n", 15, std::nullopt, kOverflow},
    {"ViewOverflowsMultiplying", "ViewSize=2049\n", 15, std::nullopt, kOverflow},
    {"ZoomOverflowsAtFirstStep", "ZoomRate=32766\n", 15, std::nullopt, kOverflow},
    {"NegativeZoomRefused", "ZoomRate=-1\n", 15, std::nullopt, kInvalidPropertyValue},
    {"ZeroIntervalRefused", "IntervalTime=0\n", 15, std::nullopt, kInvalidPropertyValue},
    {"NegativeIntervalRefused", "IntervalTime=-5\n", 15, std::nullopt, kInvalidPropertyValue},
};

class FormLoadLayout : public FormTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(FormLoadLayout, SizesFollowTheSettings) {
  const LayoutCase& c = GetParam();
  fake::state().twips_per_pixel_x = c.twips_per_pixel;
  fake::state().twips_per_pixel_y = c.twips_per_pixel;
  if (c.settings != nullptr) WriteFile(SettingsFile(), std::string("[System]\n") + c.settings);

  if (!c.layout) {
    try {
      form_.Form_Load();
      FAIL() << "Form_Load succeeded";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.number(), c.error) << error.Report();
    }
    // The settings were written back before the layout failed, and the
    // window was never shown.
    const std::string file = ReadFile(SettingsFile());
    EXPECT_NE(file.find(std::string(c.settings, std::strlen(c.settings) - 1)), std::string::npos)
        << file;
    EXPECT_NE(file.find("ViewSize="), std::string::npos) << file;
    EXPECT_TRUE(fake::CallsNamed("SetWindowPos").empty());
    return;
  }

  form_.Form_Load();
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
  EXPECT_EQ(form_.ClientWidth(), l.client_size);
  EXPECT_EQ(form_.ClientHeight(), l.client_size);
}

INSTANTIATE_TEST_SUITE_P(Settings, FormLoadLayout, ::testing::ValuesIn(kLayoutCases), CaseName());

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
