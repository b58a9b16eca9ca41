#include "click_loop.h"

namespace lorvex::e2e {

void ExpectEveryClickLeavesTheKeysWorking(const ClickLoop& loop, Point pointer, int clicks) {
  const Viewer viewer(loop.display, loop.window, loop.layout);
  ASSERT_TRUE(viewer.MovePointerAndSettle(pointer));
  const struct {
    const char* key;
    int button;
  } kClicks[] = {{"space", 1}, {"Alt_L", 3}, {"Control_L", 2}};
  int failures = 0;
  for (int i = 0; i < clicks && failures < 3; ++i) {
    const auto& click = kClicks[i % 3];
    SCOPED_TRACE(std::string("click ") + std::to_string(i + 1) + " with " + click.key);
    const auto index = static_cast<std::size_t>(i);
    TapKeys(loop.display, {click.key});
    const std::string expected = loop.expected(click.button, pointer);
    std::optional<std::string> got;
    const bool clicked = WaitFor([&] { return (got = loop.press(index)).has_value(); });
    EXPECT_TRUE(clicked && *got == expected && !loop.press(index + 1))
        << "expected \"" << expected << "\" once, got \"" << got.value_or("") << "\""
        << (loop.press(index + 1) ? " and another press" : "");
    // The tick after the one that saw the clicked window take the focus
    // reads the keys with the focus back.
    ASSERT_TRUE(viewer.WaitForTicks(2));
    const bool focused = WaitFor([&] { return HasFocus(loop.display, loop.window); });
    EXPECT_TRUE(focused) << "the clicked window kept the keyboard focus";
    TapKeys(loop.display, {"Right"});
    const Point next{pointer.x + 1, pointer.y};
    const bool moved = WaitFor([&] { return PointerPosition(loop.display) == next; });
    EXPECT_TRUE(moved) << "the tap of Right did not move the pointer";
    if (!clicked || !focused || !moved) {
      ++failures;
      // Go on from a known state: the focus and the pointer as they should be.
      WaitForFocus(loop.display, loop.window);
      ASSERT_TRUE(viewer.MovePointerAndSettle(next));
    }
    pointer = next;
  }
}

}  // namespace lorvex::e2e
