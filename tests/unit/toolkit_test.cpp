// The property checks every backend shares, the colour and the generator,
// and the start-up from definition to message loop.
#include <functional>

#include "form_fixture.h"
#include "platform/backend.h"
#include "platform/runtime.h"

namespace lorvex::testing {
namespace {

// One property assignment the toolkit must refuse, with the name that labels the test case.
struct RefusedCase {
  const char* name;
  std::function<void(frmMain&)> assign;
};

// Each entry sets a size below zero or a timer interval of zero or less; -0.5 shows that a
// fraction below zero is refused too.
const RefusedCase kRefused[] = {
    {"NegativeViewWidth", [](frmMain& f) { f.VIEW.SetWidth(-1); }},
    {"NegativeViewHeight", [](frmMain& f) { f.VIEW.SetHeight(-0.5f); }},
    {"NegativeBoxWidth", [](frmMain& f) { f.BOX.SetWidth(-3); }},
    {"NegativeBoxHeight", [](frmMain& f) { f.BOX.SetHeight(-3); }},
    {"NegativeFormWidth", [](frmMain& f) { f.SetClientWidth(-1); }},
    {"NegativeFormHeight", [](frmMain& f) { f.SetClientHeight(-1); }},
    {"ZeroInterval", [](frmMain& f) { f.TMC.SetInterval(0); }},
    {"NegativeInterval", [](frmMain& f) { f.TMC.SetInterval(-100); }},
};

class RefusedProperty : public FormTest, public ::testing::WithParamInterface<RefusedCase> {};

// VIEW's width and TMC's interval are read first, so that after the RuntimeError, numbered
// kInvalidPropertyValue and reported as run-time error 380, both must read back unchanged.
TEST_P(RefusedProperty, IsInvalidPropertyValueAndKeepsTheOldValue) {
  const float view_width = form_.VIEW.Width();
  const std::int32_t interval = form_.TMC.Interval();
  try {
    GetParam().assign(form_);
    FAIL() << "accepted";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number(), kInvalidPropertyValue);
    EXPECT_NE(error.Report().find("run-time error 380"), std::string::npos) << error.Report();
  }
  EXPECT_EQ(form_.VIEW.Width(), view_width);
  EXPECT_EQ(form_.TMC.Interval(), interval);
}

INSTANTIATE_TEST_SUITE_P(Toolkit, RefusedProperty, ::testing::ValuesIn(kRefused), CaseName());

// Zero and one are the smallest values accepted. The inner size is the outer less 4 (252.5 gives
// 248.5), yet a width of 0 leaves 0, not -4. A position such as Left may be negative.
TEST_F(FormTest, AcceptedPropertiesReadBackAndInnerSizeNeverNegative) {
  form_.TMC.SetInterval(1);
  EXPECT_EQ(form_.TMC.Interval(), 1);
  form_.VIEW.SetWidth(0);
  form_.VIEW.SetHeight(3);
  EXPECT_EQ(form_.VIEW.ScaleWidth(), 0);
  EXPECT_EQ(form_.VIEW.ScaleHeight(), 0);
  form_.VIEW.SetWidth(252.5f);
  EXPECT_EQ(form_.VIEW.Width(), 252.5f);
  EXPECT_EQ(form_.VIEW.ScaleWidth(), 248.5f);
  form_.BOX.SetLeft(-1);
  EXPECT_EQ(form_.BOX.Left(), -1);
}

// Red is packed in bits 0 to 7, green in 8 to 15 and blue in 16 to 23: 18, 52, 86 are 0x12, 0x34,
// 0x56, giving 0x563412.
TEST(ComposeColor, RedInTheLowByte) {
  EXPECT_EQ(ComposeColor(255, 0, 0), 0x0000FF);
  EXPECT_EQ(ComposeColor(0, 255, 0), 0x00FF00);
  EXPECT_EQ(ComposeColor(0, 0, 255), 0xFF0000);
  EXPECT_EQ(ComposeColor(18, 52, 86), 0x563412);
}

// 10000 draws must each lie in [0, 1), and reseeding must repeat them exactly.
TEST(Rnd, StaysInZeroToOneAndRestartsFromTheSameState) {
  RandomizeToFixedState();
  std::vector<float> first;
  for (int i = 0; i < 10000; ++i) {
    const float value = Rnd(1);
    ASSERT_GE(value, 0.0f);
    ASSERT_LT(value, 1.0f);
    first.push_back(value);
  }
  RandomizeToFixedState();
  for (float value : first) ASSERT_EQ(Rnd(1), value);
  // Uniform enough for colours: each tenth of the range is drawn.
  int tenths[10] = {};
  // Truncating value * 10 picks the tenth, and value < 1 keeps the index at 9 or below; each tenth
  // averages 1000 draws, so more than 800 is expected.
  for (float value : first) ++tenths[static_cast<int>(value * 10)];
  for (int count : tenths) EXPECT_GT(count, 800);
}

class StartUp : public ::testing::Test {
 protected:
  // app_path ends in a slash, so a file name joined to it, such as Lorvex.ini, lands in the
  // temporary directory.
  void SetUp() override {
    fake::Reset();
    fake::state().app_path = directory_.path().string() + "/";
  }
  TemporaryDirectory directory_;
};

// Five ticks of the fake's message loop give five StretchBlt calls. With no settings file, the
// defaults are written out.
TEST_F(StartUp, BuildsLoadsShowsAndRunsTicks) {
  fake::state().ticks_in_message_loop = 5;
  EXPECT_EQ(RunStartUpObject(), 0);
  EXPECT_TRUE(fake::state().form_created);
  EXPECT_EQ(fake::CallsNamed("ShowForm").size(), 1u);
  EXPECT_EQ(fake::CallsNamed("StretchBlt").size(), 5u);
  EXPECT_EQ(ReadFile(directory_.path() / "Lorvex.ini"),
            "[System]\nIntervalTime=100\nZoomRate=8\nViewSize=16\n");
  // Show comes after the load's SetWindowPos, and no tick before it.
  const auto names = fake::CallNames();
  const auto show = std::find(names.begin(), names.end(), "ShowForm");
  // Searching only the calls before ShowForm returns show itself when no StretchBlt came first.
  EXPECT_EQ(std::find(names.begin(), show, "StretchBlt"), show);
  EXPECT_NE(std::find(names.begin(), show, "SetWindowPos"), show);
}

// A non-numeric ViewSize ends the program with status 1 before ShowForm. The report names the key,
// the quoted value and error 13, and the file keeps its text rather than being rewritten.
TEST_F(StartUp, BadSettingEndsWithTheReportBeforeTheWindowShows) {
  WriteFile(directory_.path() / "Lorvex.ini", "[System]\nViewSize=abc\n");
  try {
    RunStartUpObject();
    FAIL() << "the program did not end";
  } catch (const fake::ProgramEnded& ended) {
    EXPECT_EQ(ended.status, 1);
    EXPECT_NE(ended.report.find("ViewSize"), std::string::npos) << ended.report;
    EXPECT_NE(ended.report.find("\"abc\""), std::string::npos) << ended.report;
    EXPECT_NE(ended.report.find("run-time error 13"), std::string::npos) << ended.report;
  }
  EXPECT_TRUE(fake::CallsNamed("ShowForm").empty());
  EXPECT_EQ(ReadFile(directory_.path() / "Lorvex.ini"), "[System]\nViewSize=abc\n");
}

}  // namespace
}  // namespace lorvex::testing
