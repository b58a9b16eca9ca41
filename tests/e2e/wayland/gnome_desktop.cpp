/*
 * Runs Lorvex on a headless GNOME session and reads back what it does. The constructor ties screen
 * repaints to the pattern windows. Start launches Lorvex, answers the consent dialog and then
 * calls Locate, which builds a View of Lorvex's picture. Input goes through the session and is
 * checked against the pointer the screen reports. Stop runs first in each start: it drops the
 * program and its view, then waits until the window over the pattern is gone.
 */
#include "gnome_desktop.h"

#include <X11/Xlib.h>

#include <algorithm>

#include "program.h"

namespace lorvex::e2e::wayland {
namespace {

// An unknown name records a non-fatal failure and still returns NoSymbol's value, so the caller
// sends that key anyway.
std::uint32_t Keysym(const std::string& name) {
  const KeySym keysym = XStringToKeysym(name.c_str());
  EXPECT_NE(keysym, static_cast<KeySym>(NoSymbol)) << "no keysym named " << name;
  return static_cast<std::uint32_t>(keysym);
}

// Gives one 1024x768 monitor for each monitor asked for; for example, 2 gives two entries.
SessionOptions Monitors(const DesktopOptions& options) {
  SessionOptions session;
  session.monitors.assign(static_cast<std::size_t>(options.monitors), "1024x768");
  return session;
}

}  // namespace

// session_ is declared before screen_ and windows_, so it is built before they take it in this
// list.
GnomeDesktop::GnomeDesktop(SessionOptions options)
    : session_(std::move(options)), screen_(session_), windows_(session_) {
  // A repaint the screen asks for reaches the pattern windows through windows_.Repaint.
  screen_.SetRepaint([this] { windows_.Repaint(); });
  // The titles Lorvex gives show in its protocol log.
  environment_.push_back("WAYLAND_DEBUG=client");
}

GnomeDesktop::GnomeDesktop(const DesktopOptions& options) : GnomeDesktop(Monitors(options)) {}

// The desktop is as wide as its rightmost monitor edge reaches; monitors at x 0 and 1024, each
// 1024 wide, give 2048.
int GnomeDesktop::width() const {
  int right = 0;
  for (const Monitor& m : session_.monitors()) right = std::max(right, m.x + m.width);
  return right;
}

int GnomeDesktop::height() const {
  int bottom = 0;
  for (const Monitor& m : session_.monitors()) bottom = std::max(bottom, m.y + m.height);
  return bottom;
}

std::filesystem::path GnomeDesktop::SettingsPath() const { return SettingsFile(directory_); }

std::vector<std::string> GnomeDesktop::ProgramEnvironment() const {
  std::vector<std::string> environment = wayland::ProgramEnvironment(session_, directory_);
  environment.insert(environment.end(), environment_.begin(), environment_.end());
  return environment;
}

bool GnomeDesktop::Start(Layout layout, Answer answer,
                         const std::vector<std::string>& extra_environment, bool find_picture) {
  // The previous run and its view are dropped first, and layout_ is kept so that Locate can use it
  // later.
  Stop();
  layout_ = layout;
  if (!ok()) return false;
  std::vector<std::string> environment = ProgramEnvironment();
  environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
  // Each start here is a first start, with the dialog, also where the
  // portal keeps a restore token (remote desktop version 2).
  ForgetRestoreToken(directory_);
  running_ = std::make_unique<RunningProgram>(LauncherProgram(), directory_, "", environment);
  // An empty answer means the dialog was answered as asked; anything else is the reason it failed.
  const std::string answered =
      AnswerConsentDialog(session_, screen_, answer, FailureShot("consent"));
  EXPECT_EQ(answered, "") << "standard error:\n"
                          << running_->Stderr().substr(0, 4000) << "\n"
                          << session_.Logs();
  // The result is false only when the dialog failed; a cancel, or a start without find_picture,
  // ends here as success.
  if (!answered.empty() || answer == Answer::kCancel || !find_picture) return answered.empty();
  return Locate();
}

bool GnomeDesktop::Locate() {
  view_ = std::make_unique<View>(screen_, layout_);
  // The pointer is moved to a fixed spot before the View searches for the picture.
  const Point first{700, 600};
  if (!MovePointer(first)) return false;
  std::string why;
  const bool found = view_->Locate(first, why, FailureShot("view"));
  EXPECT_TRUE(found) << why << "\nstandard error:\n" << running_->Stderr().substr(0, 4000);
  return found;
}

int GnomeDesktop::StartRefused() {
  Stop();
  running_ =
      std::make_unique<RunningProgram>(LauncherProgram(), directory_, "", ProgramEnvironment());
  // A refused start must end without the dialog being shown; -1 stands for no exit status.
  const std::optional<int> status = running_->WaitForExit();
  EXPECT_FALSE(ConsentDialogShown(screen_.Shot())) << "the desktop was asked all the same";
  return status.value_or(-1);
}

std::optional<int> GnomeDesktop::WaitForExit() {
  return running_ ? running_->WaitForExit() : std::nullopt;
}

std::string GnomeDesktop::Stderr() const { return running_ ? running_->Stderr() : std::string(); }

void GnomeDesktop::Stop() {
  if (!running_) return;
  running_.reset();
  view_.reset();
  Image last;
  // Keeps taking screenshots until the pattern shows no window over it; the last one is saved if
  // the window stays.
  const bool gone = WaitFor([&] {
    last = screen_.Shot();
    return OverPattern(last).width == 0;
  });
  if (!gone) last.Save(FailureShot("stayed"));
  EXPECT_TRUE(gone) << "the window stayed after the program ended (" << FailureShot("stayed")
                    << "); the harness's streams: " << screen_.Describe() << "; mutter "
                    << (session_.CompositorRunning() ? "runs" : "ended");
}

void GnomeDesktop::Key(const std::string& keysym, bool down) { session_.Key(Keysym(keysym), down); }

void GnomeDesktop::TapKeys(const std::vector<std::string>& keysyms) {
  std::vector<std::uint32_t> codes;
  for (const std::string& name : keysyms) codes.push_back(Keysym(name));
  session_.TapKeys(codes);
}

bool GnomeDesktop::MovePointer(Point to) {
  EXPECT_TRUE(session_.MovePointer(to.x, to.y));
  const bool there = WaitFor([&] { return screen_.Pointer() == to; });
  EXPECT_TRUE(there) << "the pointer went to " << Text(screen_.Pointer()) << ", not " << Text(to);
  return there;
}

bool GnomeDesktop::PutPointer(Point to) {
  if (!MovePointer(to)) return false;
  // Without a view, moving the pointer is enough. With one, it waits for two ticks with the
  // pointer held at the target, moving it back if it drifted.
  return !view_ || WaitFor([&] {
    if (screen_.Pointer() != to && !MovePointer(to)) return false;
    return view_->WaitForTicks(2) && screen_.Pointer() == to;
  });
}

std::string GnomeDesktop::OthersSawPointerAt(Point at) {
  windows_.Update();
  if (windows_.pointer() == at) return {};
  return "the pattern window saw the pointer at " + Text(windows_.pointer());
}

std::string GnomeDesktop::WaitForDesktop(Point pointer, std::optional<Point> mark) {
  return view_ ? view_->WaitForDesktop(pointer, mark) : "no picture found";
}

std::optional<std::uint32_t> GnomeDesktop::OutlineColour() {
  return view_ ? view_->OutlineColour(screen_.Shot()) : std::nullopt;
}

bool GnomeDesktop::WaitForTicks(int ticks) { return view_ && view_->WaitForTicks(ticks); }

Point GnomeDesktop::AwayFromWindow() {
  const Area w = view_ ? view_->window() : Area{};
  // Picks the quarter of the screen on the side away from the window's centre. For a width of 2048
  // and a centre x of 300, x becomes 1536.
  const int x = w.x + w.width / 2 < width() / 2 ? width() * 3 / 4 : width() / 4;
  const int y = w.y + w.height / 2 < height() / 2 ? height() * 3 / 4 : height() / 4;
  return {x, y};
}

std::vector<std::uint32_t> GnomeDesktop::ScreenPixels(Rect area) {
  const Image shot = screen_.Shot();
  std::vector<std::uint32_t> pixels;
  for (int y = area.y; y < area.y + area.height; ++y) {
    for (int x = area.x; x < area.x + area.width; ++x) {
      const bool on = x >= 0 && y >= 0 && x < shot.width && y < shot.height;
      // Points outside the shot give 0, and the alpha byte is masked off.
      pixels.push_back(on ? shot.at(x, y) & 0xFFFFFFu : 0);
    }
  }
  return pixels;
}

std::optional<std::string> GnomeDesktop::PasteFrom(bool primary, const std::string& type) const {
  return WlPaste(primary, type, directory_.log(), session_.x_display(), session_.Environment());
}

std::string GnomeDesktop::Paste(const std::string& type) {
  // "text" becomes an empty type, so PasteFrom asks for text. A failed paste reads as "(type
  // refused)".
  return PasteFrom(false, type == "text" ? std::string() : type).value_or("(" + type + " refused)");
}

std::filesystem::path GnomeDesktop::pictures() const {
  return directory_.config().parent_path() / "home" / "Pictures";
}

// The session clears the user's folders: the pictures folder is HOME's.
std::optional<std::filesystem::path> GnomeDesktop::UsePicturesFolder() {
  std::filesystem::create_directories(pictures());
  // The HOME line is appended to environment_, so it applies to every later start; each call adds
  // another one.
  environment_.push_back("HOME=" + pictures().parent_path().string());
  return pictures();
}

}  // namespace lorvex::e2e::wayland
