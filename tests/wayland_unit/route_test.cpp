// The Wayland backend's route to the desktop: which route the compositor's
// globals choose, what the refusal says, and the layout's arithmetic the
// wlroots route moves and reads by.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/wayland/desktop_layout.h"
#include "platform/wayland/route_choice.h"

namespace lorvex::wayland {
namespace {

// The globals as the desktops announce them (wayland-info), trimmed to what
// the choice reads and a few it must not be misled by.
const std::vector<std::string> kSway112 = {"wl_compositor",
                                           "wl_shm",
                                           "wl_seat",
                                           "wl_output",
                                           "zxdg_output_manager_v1",
                                           "zwlr_screencopy_manager_v1",
                                           "ext_image_copy_capture_manager_v1",
                                           "ext_output_image_capture_source_manager_v1",
                                           "zwlr_virtual_pointer_manager_v1",
                                           "xdg_activation_v1",
                                           "zxdg_decoration_manager_v1"};
const std::vector<std::string> kSway17 = {"wl_compositor",
                                          "wl_shm",
                                          "wl_seat",
                                          "wl_output",
                                          "zxdg_output_manager_v1",
                                          "zwlr_screencopy_manager_v1",
                                          "zwlr_virtual_pointer_manager_v1",
                                          "xdg_activation_v1"};
const std::vector<std::string> kGnome = {
    "wl_compositor",          "wl_shm",           "wl_seat", "wl_output",
    "zxdg_output_manager_v1", "xdg_activation_v1"};

struct ChoiceCase {
  const char* name;
  const std::vector<std::string>* offered;
  const char* forced;
  Route route;
  bool partly_wlroots;
  std::vector<std::string> refusal_names;  // each in the refusal's text
};

const ChoiceCase kChoiceCases[] = {
    {"Sway112", &kSway112, "", Route::kWlroots, false, {}},
    {"Sway112ForcedWlroots", &kSway112, "wlroots", Route::kWlroots, false, {}},
    {"Sway112ForcedPortal", &kSway112, "portal", Route::kPortal, false, {}},
    // sway 1.7 and 1.10: wlroots' own protocols without cursor sessions.
    {"Sway17", &kSway17, "", Route::kPortal, true, {}},
    {"Sway17ForcedWlroots",
     &kSway17,
     "wlroots",
     Route::kRefused,
     true,
     {"ext_image_copy_capture_manager_v1", "ext_output_image_capture_source_manager_v1",
      "sway 1.12", "labwc 0.20", "GNOME"}},
    // The portal's own report stands where it was asked for by name.
    {"Sway17ForcedPortal", &kSway17, "portal", Route::kPortal, false, {}},
    // GNOME offers xdg-output too, which makes it no wlroots desktop.
    {"Gnome", &kGnome, "", Route::kPortal, false, {}},
    {"GnomeForcedWlroots",
     &kGnome,
     "wlroots",
     Route::kRefused,
     false,
     {"zwlr_screencopy_manager_v1", "zwlr_virtual_pointer_manager_v1"}},
    {"UnknownRoute", &kSway112, "wlr", Route::kRefused, false, {"\"wlr\"", "wlroots or portal"}},
};

class RouteChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(RouteChoiceTest, FromTheGlobalsAndTheVariable) {
  const ChoiceCase& c = GetParam();
  const RouteChoice choice = ChooseRoute(*c.offered, c.forced);
  EXPECT_EQ(choice.route, c.route);
  EXPECT_EQ(choice.partly_wlroots, c.partly_wlroots);
  for (const std::string& name : c.refusal_names) {
    EXPECT_NE(choice.refusal.find(name), std::string::npos) << choice.refusal;
  }
  if (c.route != Route::kRefused) {
    EXPECT_EQ(choice.refusal, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Desktops, RouteChoiceTest, ::testing::ValuesIn(kChoiceCases),
                         [](const ::testing::TestParamInfo<ChoiceCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

TEST(RouteRefusal, NamesWhatIsMissingWhyThePortalFailedAndWhereLorvexRuns) {
  const RouteChoice choice = ChooseRoute(kSway17, "");
  ASSERT_EQ(choice.missing.size(), 2u);
  const std::string text = NeitherRouteText(choice.missing, "no D-Bus session bus");
  for (const char* part :
       {"ext_image_copy_capture_manager_v1 (where the pointer is", "no D-Bus session bus",
        "sway 1.12 and labwc 0.20", "GNOME", "KDE Plasma", "sway 1.10", "lorvex-x11"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << " not in: " << text;
  }
  EXPECT_EQ(text.find("zwlr_screencopy"), std::string::npos) << "names a global it has: " << text;
}

// Two monitors side by side and one below, with a gap, as a user may place them.
const std::vector<DesktopRect> kLayout = {
    {0, 0, 1280, 720}, {1280, 0, 1920, 1080}, {-800, 800, 800, 600}};

TEST(DesktopLayout, TheBoxThatHoldsAPixel) {
  struct Case {
    std::int32_t x, y;
    int box;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{1279, 719, 0}, Case{1280, 0, 1}, Case{1279, 720, -1},
                        Case{3199, 1079, 1}, Case{3200, 0, -1}, Case{-800, 800, 2},
                        Case{-1, 799, -1}, Case{-1, 1399, 2}, Case{0, 800, -1}}) {
    EXPECT_EQ(BoxHolding(kLayout, c.x, c.y), c.box) << c.x << "," << c.y;
  }
}

TEST(DesktopLayout, NearestPixelOfAMonitor) {
  struct Case {
    std::int32_t x, y, to_x, to_y;
  };
  // The gap under the first monitor, beside the second, and beyond every edge.
  for (const Case& c :
       {Case{100, 719, 100, 719}, Case{100, 720, 100, 719}, Case{1279, 1000, 1280, 1000},
        Case{-5, 700, 0, 700}, Case{4000, -3, 3199, 0}, Case{-900, 1500, -800, 1399}}) {
    std::int32_t x = c.x, y = c.y;
    ASSERT_TRUE(NearestPixel(kLayout, x, y));
    EXPECT_EQ(x, c.to_x) << c.x << "," << c.y;
    EXPECT_EQ(y, c.to_y) << c.x << "," << c.y;
  }
  std::int32_t x = 0, y = 0;
  EXPECT_FALSE(NearestPixel({}, x, y));
}

TEST(DesktopLayout, ExtentsAndOverlaps) {
  const DesktopRect extents = Extents(kLayout);
  EXPECT_EQ(extents.x, -800);
  EXPECT_EQ(extents.y, 0);
  EXPECT_EQ(extents.width, 4000);
  EXPECT_EQ(extents.height, 1400);
  // A monitor xdg-output has not placed yet counts for nothing.
  EXPECT_EQ(Extents({{0, 0, 0, 0}}).width, 0);
  // The square across the border of the first two.
  const DesktopRect square{1265, 285, 31, 31};
  const DesktopRect left = Overlap(square, kLayout[0]), right = Overlap(square, kLayout[1]);
  EXPECT_EQ(left.x, 1265);
  EXPECT_EQ(left.width, 15);
  EXPECT_EQ(right.x, 1280);
  EXPECT_EQ(right.width, 16);
  EXPECT_EQ(Overlap(square, kLayout[2]).width, 0);
}

// The compositor places the pointer at extents.x + width * (x / x_extent) in
// double precision, then takes the pixel by truncating (sway, labwc) or, in
// another compositor, by rounding: every pixel must be reached either way.
TEST(DesktopLayout, AbsoluteMotionLandsOnEveryPixel) {
  for (const DesktopRect extents :
       {DesktopRect{0, 0, 1280, 720}, DesktopRect{-800, 0, 4000, 1400},
        DesktopRect{0, 0, 1366, 768}, DesktopRect{0, 0, 3 * 2560 + 1, 49}}) {
    int wrong = 0;
    for (std::int32_t x = extents.x; x < extents.x + extents.width; ++x) {
      const std::int32_t y = extents.y + (x - extents.x) % extents.height;
      AbsoluteMotion motion;
      ASSERT_TRUE(MotionTo(extents, x, y, motion));
      const double at_x = extents.x + extents.width * (double(motion.x) / motion.x_extent);
      const double at_y = extents.y + extents.height * (double(motion.y) / motion.y_extent);
      if (std::floor(at_x) != x || std::floor(at_y) != y || std::lround(at_x) != x ||
          std::lround(at_y) != y) {
        ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << "pixels missed in a layout " << extents.width << " wide";
  }
  AbsoluteMotion motion;
  EXPECT_FALSE(MotionTo({0, 0, 1280, 720}, 1280, 0, motion));
  EXPECT_FALSE(MotionTo({0, 0, 1280, 720}, -1, 0, motion));
  EXPECT_FALSE(MotionTo({}, 0, 0, motion));
}

}  // namespace
}  // namespace lorvex::wayland
