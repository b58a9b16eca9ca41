// The snapshot of a large view on X: the keys act while it is encoded and
// written, Esc ends Lorvex at once and leaves a whole file or none, and a
// snapshot killed while it is written leaves no hidden file behind, neither
// at once nor after the next start.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../harness.h"
#include "../picture.h"
#include "../snapshot_file.h"

namespace lorvex::e2e {
namespace {

// A view of 4095 x 4095 screen pixels (zoom 1), on a screen that holds it.
constexpr int kViewSize = 2048;
constexpr int kSide = 2 * kViewSize - 1;

// A process id that no process has: a child that has ended and been reaped.
pid_t DeadProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

class LargeSnapshot : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(Pictures()); }
  bool Start(int view_size = kViewSize) {
    view_size_ = view_size;
    if (!server_.ok()) return false;
    PaintRootNoise(display());
    WriteFile(directory_.app() / "Lorvex.ini", Lines({"[System]", "IntervalTime=20", "ZoomRate=1",
                                                      "ViewSize=" + std::to_string(view_size)},
                                                     "\n"));
    lorvex_ = std::make_unique<RunningProgram>(X11Program(), directory_, server_.name(),
                                               std::vector<std::string>{"HOME=" + Home().string()});
    window_ = WaitForWindow(display(), "Lorvex!");
    EXPECT_NE(window_, 0u) << lorvex_->Stderr();
    // Ticks drawing the picture, so that the ticks counted after a key are
    // the key's own and those after it, not the window's first paints.
    return window_ != 0 && WaitForFocus(display(), window_) && WaitForTicks(3);
  }
  Display* display() const { return server_.display(); }
  std::filesystem::path Home() const { return directory_.config().parent_path() / "home"; }
  std::filesystem::path Pictures() const { return Home() / "Pictures"; }
  // The names in the pictures folder, hidden ones included.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Pictures())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
  // Empty when the folder holds nothing, or only one whole snapshot of the
  // view; else what it holds.
  std::string NothingOrOneWholeSnapshot() const {
    const std::vector<std::string> names = Names();
    if (names.empty()) return "";
    const Decoded file = DecodePng(ReadFile(Pictures() / names[0]));
    if (names.size() == 1 && names[0][0] != '.' && file.width == 2 * view_size_ - 1 &&
        file.height == 2 * view_size_ - 1) {
      return "";
    }
    std::string held;
    for (const std::string& name : names) held += " " + name;
    return "the pictures folder holds" + held;
  }
  bool WaitForTicks(int ticks) const {
    return WaitForOutlineTicks(display(), window_, Layout{1, view_size_}, ticks);
  }
  bool CaptionStarts(const std::string& prefix) {
    const bool shown =
        WaitFor([&] { return WindowTitle(display(), window_).rfind(prefix, 0) == 0; },
                std::chrono::seconds(120));
    EXPECT_TRUE(shown) << "the caption is \"" << WindowTitle(display(), window_) << "\"";
    return shown;
  }

  XServer server_{true, {}, "4200x4200x24"};
  TestDirectory directory_;
  std::unique_ptr<RunningProgram> lorvex_;
  Window window_ = 0;
  int view_size_ = kViewSize;
};

// A move pressed after S moves the pointer while the snapshot is still
// being encoded: the file is not there yet when the pointer has moved.
TEST_F(LargeSnapshot, KeysActWhileItIsSaved) {
  ASSERT_TRUE(Start());
  MovePointer(display(), {2100, 2100});
  TapKeys(display(), {"s"});
  // The move in a tick after the one that took S.
  ASSERT_TRUE(WaitForTicks(2));
  TapKeys(display(), {"Right"});
  ASSERT_TRUE(WaitFor([&] {
    return PointerPosition(display()) == Point{2101, 2100};
  })) << "the pointer did not move";
  EXPECT_TRUE(Names().empty()) << "the move waited for the snapshot";
  ASSERT_TRUE(CaptionStarts("Lorvex! saved " + Pictures().string() + "/lorvex-"));
  const std::vector<std::string> names = Names();
  ASSERT_EQ(names.size(), 1u);
  const Decoded file = DecodePng(ReadFile(Pictures() / names[0]));
  EXPECT_EQ(file.width, kSide);
  EXPECT_EQ(file.height, kSide);
  EXPECT_TRUE(lorvex_->running());
}

// Esc a tick after S ends Lorvex without waiting for the snapshot, whose
// encoding alone takes seconds: what it leaves is no file, and no hidden
// temporary one either.
TEST_F(LargeSnapshot, EscRightAfterItEndsLorvexAtOnce) {
  ASSERT_TRUE(Start());
  TapKeys(display(), {"s"});
  // Esc in the same tick as S would end Lorvex before S is read.
  ASSERT_TRUE(WaitForTicks(2));
  TapKeys(display(), {"Escape"});
  EXPECT_EQ(lorvex_->WaitForExit(), 0);
  EXPECT_EQ(Names(), std::vector<std::string>{}) << "Lorvex waited for the snapshot to end";
}

// A view whose PNG is far larger than the file size the kill sets, and
// quick to encode.
constexpr int kKilledViewSize = 300;

// Killed while the file is written (beyond the largest file it may write),
// Lorvex leaves nothing in the folder; and a hidden file that a writer now
// dead left there goes at the next start's snapshot, while a live writer's
// stays.
TEST_F(LargeSnapshot, KilledWhileItIsWrittenItLeavesNoFile) {
  const std::string stale = ".lorvex-new." + std::to_string(DeadProcess()) + ".0";
  const std::string live = ".lorvex-new." + std::to_string(getpid()) + ".0";
  WriteFile(Pictures() / stale, "half a picture");
  WriteFile(Pictures() / live, "being written");
  ASSERT_TRUE(Start(kKilledViewSize));
  // The view on noise, not on Lorvex's own window (a picture of that is
  // small): the pointer on the far side of the screen from the window.
  const Rect window = WindowRect(display(), window_);
  MovePointer(display(), {window.x > 2100 ? 600 : 3600, window.y > 2100 ? 600 : 3600});
  ASSERT_TRUE(WaitForTicks(2));
  // The settings file is written already; the snapshot is far larger.
  const rlimit small{64 * 1024, 64 * 1024};
  ASSERT_EQ(prlimit(lorvex_->pid(), RLIMIT_FSIZE, &small, nullptr), 0);
  TapKeys(display(), {"s"});
  ASSERT_TRUE(lorvex_->WaitForExit(std::chrono::seconds(120)).has_value())
      << "not killed; the caption is \"" << WindowTitle(display(), window_)
      << "\", standard error \"" << lorvex_->Stderr() << "\"";
  std::filesystem::remove(Pictures() / stale);
  std::filesystem::remove(Pictures() / live);
  EXPECT_EQ(NothingOrOneWholeSnapshot(), "") << "left by the killed snapshot";

  WriteFile(Pictures() / stale, "half a picture");
  WriteFile(Pictures() / live, "being written");
  lorvex_.reset();
  ASSERT_TRUE(Start(kKilledViewSize));
  TapKeys(display(), {"s"});
  ASSERT_TRUE(CaptionStarts("Lorvex! saved "));
  EXPECT_FALSE(std::filesystem::exists(Pictures() / stale)) << "a dead writer's file stays";
  EXPECT_TRUE(std::filesystem::exists(Pictures() / live)) << "a live writer's file was removed";
}

}  // namespace
}  // namespace lorvex::e2e
