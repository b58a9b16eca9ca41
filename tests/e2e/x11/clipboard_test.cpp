// The copy and snapshot keys on X: the text and the picture in CLIPBOARD as
// other clients read them, the text handed to a clipboard manager at the end,
// the snapshot's file, and the keys found by their place on a layout without
// Latin letters.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../harness.h"
#include "../picture.h"
#include "../selection.h"
#include "../snapshot_file.h"

namespace lorvex::e2e {
namespace {

class Clipboard : public ::testing::Test {
 protected:
  Clipboard() = default;
  // A server started with `options`, a desktop of `colour_at`, and a view
  // of `layout`.
  Clipboard(const std::vector<std::string>& options, const std::string& screen,
            std::function<std::uint32_t(int, int)> colour_at, Layout layout)
      : server_(true, options, screen), colour_at_(std::move(colour_at)), layout_(layout) {}

  bool Start(const std::vector<std::string>& environment = {}) {
    if (!server_.ok()) return false;
    PaintRoot(display(), colour_at_);
    WriteFile(directory_.app() / "Lorvex.ini",
              Lines({"[System]", "IntervalTime=20", "ZoomRate=" + std::to_string(layout_.zoom),
                     "ViewSize=" + std::to_string(layout_.view_size)},
                    "\n"));
    lorvex_ =
        std::make_unique<RunningProgram>(X11Program(), directory_, server_.name(), environment);
    window_ = WaitForWindow(display(), "Lorvex!");
    EXPECT_NE(window_, 0u) << lorvex_->Stderr();
    return window_ != 0 && WaitForFocus(display(), window_) &&
           viewer().MovePointerAndSettle(kPoint);
  }
  Display* display() const { return server_.display(); }
  Viewer viewer() const { return Viewer(display(), window_, layout_); }
  // Taps the keys and waits for the caption that tells of the copy.
  bool Copy(const std::vector<std::string>& keys, const std::string& text) {
    TapKeys(display(), keys);
    return CaptionTells(text);
  }
  bool CaptionTells(const std::string& text) {
    const std::string caption = "Lorvex! copied " + text;
    const bool shown = WaitFor([&] { return WindowTitle(display(), window_) == caption; });
    EXPECT_TRUE(shown) << "the caption is \"" << WindowTitle(display(), window_) << "\"";
    return shown;
  }
  void ExpectSelectionsHold(const std::string& text) {
    for (const char* selection : {"CLIPBOARD", "PRIMARY"}) {
      for (const char* target : {"UTF8_STRING", "STRING", "TEXT"}) {
        SCOPED_TRACE(std::string(selection) + " as " + target);
        const auto value = ReadSelection(server_.name(), selection, target);
        ASSERT_TRUE(value.has_value()) << "refused";
        EXPECT_EQ(value->bytes, text);
        EXPECT_EQ(value->type, std::string(target) == "UTF8_STRING" ? "UTF8_STRING" : "STRING");
      }
      const auto offered = SelectionTargets(server_.name(), selection);
      for (const char* target : {"TARGETS", "UTF8_STRING", "STRING", "TEXT"}) {
        EXPECT_NE(std::find(offered.begin(), offered.end(), target), offered.end())
            << selection << " does not offer " << target;
      }
    }
  }

  static constexpr Point kPoint{700, 550};
  XServer server_;
  std::function<std::uint32_t(int, int)> colour_at_ = PatternAt;
  Layout layout_{4, 8};
  TestDirectory directory_;
  std::unique_ptr<RunningProgram> lorvex_;
  Window window_ = 0;
};

TEST_F(Clipboard, ColourAndPositionAreTextForEveryOtherClient) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Copy({"c"}, Hex(PatternAt(kPoint.x, kPoint.y))));
  ExpectSelectionsHold(Hex(PatternAt(kPoint.x, kPoint.y)));
  ASSERT_TRUE(Copy({"p"}, "700, 550"));
  ExpectSelectionsHold("700, 550");
  // Shift does not change the key.
  ASSERT_TRUE(viewer().MovePointerAndSettle({701, 550}));
  ASSERT_TRUE(Copy({"Shift_L", "c"}, Hex(PatternAt(701, 550))));
  ExpectSelectionsHold(Hex(PatternAt(701, 550)));
}

// Alt and C together copy and make no right click; Alt alone still clicks.
// The recorder's grey window lies under the pointer, so the view shows it
// (and C copies its colour) once a tick has drawn it: the keys wait for that.
TEST_F(Clipboard, AltWithCopyIsACopyAndNoRightClick) {
  ASSERT_TRUE(Start());
  ClickRecorder recorder(display(), {kPoint.x - 50, kPoint.y - 50, 100, 100});
  constexpr std::uint32_t kRecorderGrey = 0x808080;
  ASSERT_TRUE(WaitFor([&] { return viewer().ShowsOnly(kRecorderGrey); }))
      << "the view does not show the recorder's window";
  // The rule is for Alt going down in the same tick as C: the program is
  // stopped while both are typed, so no tick can fall between them.
  lorvex_->Pause();
  TapKeys(display(), {"Alt_L", "c"});
  lorvex_->Resume();
  ASSERT_TRUE(CaptionTells("#808080"));
  ExpectSelectionsHold("#808080");
  ASSERT_TRUE(viewer().WaitForTicks(5));
  recorder.Update();
  EXPECT_EQ(recorder.presses(3), 0) << "Alt with C clicked right";
  TapKeys(display(), {"Alt_L"});
  EXPECT_TRUE(WaitFor([&] {
    recorder.Update();
    return recorder.presses(3) == 1;
  })) << "Alt alone no longer clicks right";
}

// After the program has ended, a clipboard manager holds the copied text.
TEST_F(Clipboard, ACopyOutlivesTheProgramWhereAClipboardManagerRuns) {
  ClipboardManager manager(server_.name());
  ASSERT_TRUE(manager.ready()) << "the stand-in did not get CLIPBOARD_MANAGER";
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Copy({"c"}, Hex(PatternAt(kPoint.x, kPoint.y))));
  TapKeys(display(), {"Escape"});
  EXPECT_EQ(lorvex_->WaitForExit(), 0);
  EXPECT_EQ(manager.saves(), 1);
  const auto value = ReadSelection(server_.name(), "CLIPBOARD", "UTF8_STRING");
  ASSERT_TRUE(value.has_value()) << "nobody holds the clipboard";
  EXPECT_EQ(value->bytes, Hex(PatternAt(kPoint.x, kPoint.y)));
}

// The resident memory of a running process in KiB; 0 once it has ended.
long ResidentKiB(int pid) {
  const std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
  const std::size_t at = status.find("VmRSS:");
  return at == std::string::npos ? 0 : std::stol(status.substr(at + 6));
}

// A manager that floods Lorvex with requests while it runs and never answers
// at its end does not keep it running: Lorvex ends while the flood goes on,
// and its memory does not grow with the flood, neither while it runs nor at
// its end.
TEST_F(Clipboard, AFloodingClipboardManagerDoesNotHoldTheEnd) {
  FloodingClipboardManager manager(server_.name());
  ASSERT_TRUE(manager.ready()) << "the stand-in did not get CLIPBOARD_MANAGER";
  // A sanitized Lorvex keeps what it frees in a quarantine of up to 256 MB
  // for a while; without one its memory is what it holds.
  std::vector<std::string> environment;
  if (const char* options = std::getenv("ASAN_OPTIONS")) {
    environment.push_back(std::string("ASAN_OPTIONS=") + options +
                          ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0");
  }
  ASSERT_TRUE(Start(environment));
  ASSERT_TRUE(Copy({"c"}, Hex(PatternAt(kPoint.x, kPoint.y))));
  const long at_start = ResidentKiB(lorvex_->pid());
  long most = at_start;
  auto most_until = [&](const std::function<bool()>& done) {
    return WaitFor([&] {
      most = std::max(most, ResidentKiB(lorvex_->pid()));
      return done();
    });
  };
  const long flooded = manager.requests() + 200000;
  ASSERT_TRUE(most_until([&] { return manager.requests() >= flooded; })) << "no flood";
  TapKeys(display(), {"Escape"});
  const bool asked = most_until([&] { return manager.asked(); });
  EXPECT_TRUE(asked) << "Lorvex did not ask the manager: Esc was not read";
  if (asked) {
    EXPECT_TRUE(most_until([&] { return !lorvex_->running(); }))
        << "Lorvex still runs while the manager floods it";
    EXPECT_EQ(lorvex_->WaitForExit(std::chrono::milliseconds(0)), 0);
  }
  // Growth in step with the flood is hundreds of megabytes in seconds.
  EXPECT_LT(most - at_start, 64 * 1024) << "from " << at_start << " KiB to " << most << " KiB";
}

// Without a manager the text goes with the program, and it ends at once.
TEST_F(Clipboard, WithoutAClipboardManagerTheProgramEndsAtOnce) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Copy({"c"}, Hex(PatternAt(kPoint.x, kPoint.y))));
  TapKeys(display(), {"Escape"});
  EXPECT_EQ(lorvex_->WaitForExit(), 0);
  EXPECT_FALSE(ReadSelection(server_.name(), "CLIPBOARD", "UTF8_STRING").has_value());
}

// On a Russian layout the keys in the places of R, C, P, G, [, M and W act
// as those keys do, as Windows' virtual-key codes make them.
TEST_F(Clipboard, KeysActByTheirPlaceOnALayoutWithoutLatinLetters) {
  ASSERT_TRUE(Start());
  const struct {
    KeySym latin, cyrillic;
  } kPlaces[7] = {{XK_r, XK_Cyrillic_ka},           {XK_c, XK_Cyrillic_es},
                  {XK_p, XK_Cyrillic_ze},           {XK_g, XK_Cyrillic_pe},
                  {XK_bracketleft, XK_Cyrillic_ha}, {XK_m, XK_Cyrillic_softsign},
                  {XK_w, XK_Cyrillic_tse}};
  KeyCode codes[7] = {};
  for (int i = 0; i < 7; ++i) {
    codes[i] = XKeysymToKeycode(display(), kPlaces[i].latin);
    ASSERT_NE(codes[i], 0);
    KeySym only[2] = {kPlaces[i].cyrillic, kPlaces[i].cyrillic + 0x20};  // lower and upper case
    XChangeKeyboardMapping(display(), codes[i], 2, only, 1);
  }
  XSync(display(), False);
  ASSERT_TRUE(viewer().WaitForTicks(3));
  // By key code: this connection's own idea of the keysyms is the old one.
  auto tap = [&](KeyCode code) {
    XTestFakeKeyEvent(display(), code, True, CurrentTime);
    XTestFakeKeyEvent(display(), code, False, CurrentTime);
    XSync(display(), False);
  };
  tap(codes[1]);
  ASSERT_TRUE(CaptionTells(Hex(PatternAt(kPoint.x, kPoint.y))));
  tap(codes[2]);
  ASSERT_TRUE(CaptionTells("700, 550"));
  tap(codes[0]);
  const std::string readout = "Lorvex! 700, 550 " + Hex(PatternAt(kPoint.x, kPoint.y));
  EXPECT_TRUE(WaitFor([&] { return WindowTitle(display(), window_) == readout; }))
      << WindowTitle(display(), window_);
  tap(codes[3]);
  EXPECT_TRUE(WaitFor([&] { return WindowTitle(display(), window_) == "Lorvex! grid on"; }))
      << WindowTitle(display(), window_);
  tap(codes[4]);
  EXPECT_TRUE(WaitFor([&] {
    return WindowTitle(display(), window_) == "Lorvex! zoom 4, 13 x 13 pixels";
  })) << WindowTitle(display(), window_);
  tap(codes[5]);
  EXPECT_TRUE(WaitFor([&] { return WindowTitle(display(), window_) == readout + "  0, 0  1 x 1"; }))
      << WindowTitle(display(), window_);
  tap(codes[6]);
  EXPECT_TRUE(CaptionTells("1 x 1"));
}

// ---- Snapshot -------------------------------------------------------------------------

class Snapshot : public Clipboard {
 protected:
  using Clipboard::Clipboard;
  std::filesystem::path Home() const { return directory_.config().parent_path() / "home"; }
  std::filesystem::path Pictures() const { return Home() / "Pictures"; }
  std::vector<std::filesystem::path> Files() const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(Pictures())) {
      files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
  }
  bool CaptionStarts(const std::string& prefix) {
    const bool shown =
        WaitFor([&] { return WindowTitle(display(), window_).rfind(prefix, 0) == 0; });
    EXPECT_TRUE(shown) << "the caption is \"" << WindowTitle(display(), window_) << "\"";
    return shown;
  }
};

// S with the grid on: the file decodes to the view as the window shows it,
// pixel for pixel (the outline in one colour where the window's has moved
// on), and the clipboard's image/png, read by another client, is that file.
// A name taken gets -2; nothing is left but the pictures.
TEST_F(Snapshot, TheFileAndTheClipboardImageEqualTheView) {
  std::filesystem::create_directories(Pictures());
  ASSERT_TRUE(Start({"HOME=" + Home().string()}));
  TapKeys(display(), {"g"});
  ASSERT_TRUE(CaptionStarts("Lorvex! grid on"));
  TapKeys(display(), {"s"});
  ASSERT_TRUE(CaptionStarts("Lorvex! saved " + Pictures().string() + "/lorvex-"));
  const std::vector<std::filesystem::path> files = Files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(WindowTitle(display(), window_), "Lorvex! saved " + files[0].string());
  const std::string png = ReadFile(files[0]);
  const Decoded file = DecodePng(png);
  const Layout layout{4, 8};
  const std::vector<std::uint32_t> shown = viewer().GrabPicture();
  EXPECT_EQ(SnapshotDifference(layout, file,
                               [&](int x, int y) {
                                 return shown[static_cast<std::size_t>(y * layout.inner() + x)];
                               }),
            "");
  EXPECT_GT(GridLinePixels(layout, file), layout.inner()) << "no grid in the picture";
  const auto offered = SelectionTargets(server_.name(), "CLIPBOARD");
  EXPECT_NE(std::find(offered.begin(), offered.end(), "image/png"), offered.end());
  const auto image = ReadSelection(server_.name(), "CLIPBOARD", "image/png");
  ASSERT_TRUE(image.has_value()) << "image/png refused";
  EXPECT_EQ(image->type, "image/png");
  EXPECT_EQ(image->bytes, png);

  // Every name the next seconds could give is taken.
  TakeTheNextNames(Pictures());
  const std::size_t before = Files().size();
  TapKeys(display(), {"s"});
  // The temporary file shows for a moment; then only the new name is left.
  auto ours = [&] {
    std::vector<std::string> names;
    for (const auto& path : Files()) {
      if (path != files[0] && ReadFile(path) != "theirs") names.push_back(path.filename());
    }
    return names;
  };
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<std::string> names = ours();
    return names.size() == 1 && names[0].size() > 6 &&
           names[0].substr(names[0].size() - 6) == "-2.png";
  })) << (ours().empty() ? std::string("no new file") : ours()[0]);
  EXPECT_EQ(Files().size(), before + 1);
  EXPECT_EQ(ReadFile(files[0]), png) << "the first file was overwritten";
}

// A pictures folder that takes no file costs only the file: the caption and
// standard error say so, the clipboard still gets the image, Lorvex runs on.
TEST_F(Snapshot, AFolderThatTakesNoFileCostsOnlyTheFile) {
  // /proc/self takes no new file, even from root.
  ASSERT_TRUE(Start({"HOME=/proc/self"}));
  TapKeys(display(), {"s"});
  ASSERT_TRUE(CaptionStarts("Lorvex! snapshot not saved (/proc/self/lorvex-"));
  EXPECT_NE(lorvex_->Stderr().find("Lorvex: the snapshot could not be saved: /proc/self/lorvex-"),
            std::string::npos)
      << lorvex_->Stderr();
  const auto image = ReadSelection(server_.name(), "CLIPBOARD", "image/png");
  ASSERT_TRUE(image.has_value()) << "image/png refused";
  EXPECT_EQ(DecodePng(image->bytes).width, (Layout{4, 8}.inner()));
  ASSERT_TRUE(viewer().WaitForTicks(3));
  EXPECT_TRUE(lorvex_->running());
}

// A desktop of colours that look random, so that a picture of it hardly
// compresses.
std::uint32_t Noise(int x, int y) {
  std::uint32_t h =
      static_cast<std::uint32_t>(x) * 0x9E3779B1u + static_cast<std::uint32_t>(y) * 0x85EBCA77u;
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h & 0xFFFFFF;
}

// A server whose largest request is 4 MiB (Xvfb's least), and a view of noise
// whose PNG is larger: the pointer on the side of the wide screen that the
// window leaves free, so that the view shows only noise.
class LargePicture : public Snapshot {
 protected:
  LargePicture() : Snapshot({"-maxbigreqsize", "1"}, "4400x1500x24", Noise, Layout{1, 700}) {}
  bool PointAwayFromTheWindow() {
    const Rect window = WindowRect(display(), window_);
    const bool left_free = window.x > 1500;
    return viewer().MovePointerAndSettle({left_free ? 740 : 3660, 750});
  }
};

// A picture larger than the server's largest request goes by INCR to every
// reader: several at once, one that takes its time over each piece, and
// ones that vanish before or during the transfer, which costs the others
// nothing and Lorvex no report.
TEST_F(LargePicture, GoesToEveryReaderInPieces) {
  std::filesystem::create_directories(Pictures());
  ASSERT_TRUE(Start({"HOME=" + Home().string()}));
  ASSERT_TRUE(PointAwayFromTheWindow());
  TapKeys(display(), {"s"});
  ASSERT_TRUE(CaptionStarts("Lorvex! saved "));
  EXPECT_EQ(WindowTitle(display(), window_).find("not copied"), std::string::npos);
  const std::vector<std::filesystem::path> files = Files();
  ASSERT_EQ(files.size(), 1u);
  const std::string png = ReadFile(files[0]);
  ASSERT_GT(png.size(), 4u << 20) << "the picture fits one request";
  using std::chrono::milliseconds;
  const struct {
    const char* name;
    Reading how;
    bool whole;
  } kReaders[] = {
      {"quick", {}, true},
      {"quick", {}, true},
      {"quick", {}, true},
      {"slow", {milliseconds(100)}, true},
      {"vanishing at the first piece", {milliseconds(0), 0}, false},
      {"vanishing midway", {milliseconds(0), 3}, false},
  };
  std::vector<std::future<std::optional<SelectionValue>>> reads;
  for (const auto& reader : kReaders) {
    reads.push_back(std::async(std::launch::async, [&] {
      return ReadSelection(server_.name(), "CLIPBOARD", "image/png", reader.how);
    }));
  }
  for (std::size_t i = 0; i < reads.size(); ++i) {
    SCOPED_TRACE(kReaders[i].name);
    const std::optional<SelectionValue> value = reads[i].get();
    if (!kReaders[i].whole) continue;
    ASSERT_TRUE(value.has_value()) << "refused, or a property that does not exist";
    EXPECT_TRUE(value->in_pieces);
    EXPECT_EQ(value->type, "image/png");
    EXPECT_TRUE(value->bytes == png) << value->bytes.size() << " bytes of " << png.size();
  }
  // Still served, in full, after them all.
  const auto again = ReadSelection(server_.name(), "CLIPBOARD", "image/png");
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(again->bytes == png) << again->bytes.size() << " bytes of " << png.size();
  ASSERT_TRUE(viewer().WaitForTicks(3));
  EXPECT_EQ(lorvex_->Stderr(), "");
  // A request that names Lorvex's own window as the requestor gets no
  // transfer there, and the window keeps the keys.
  Display* d = display();
  XConvertSelection(d, XInternAtom(d, "CLIPBOARD", False), XInternAtom(d, "image/png", False),
                    XInternAtom(d, "_LORVEX_TEST_TAKEN", False), window_, CurrentTime);
  XSync(d, False);
  ASSERT_TRUE(ReadSelection(server_.name(), "CLIPBOARD", "TARGETS").has_value());
  TapKeys(d, {"p"});
  EXPECT_TRUE(CaptionStarts("Lorvex! copied "));
}

// The user's folders file names, with escaped quotes, a folder inside a long
// one whose name is not UTF-8: the snapshot goes there, and _NET_WM_NAME
// keeps the file's name (the folder shortened in the middle) as valid UTF-8.
TEST_F(Snapshot, AnEscapedLongOddFolderFromTheUsersFoldersFile) {
  const std::string odd = std::string(170, 'p') + "-Bilder-\xFF\xFE";
  const std::filesystem::path pictures = Home() / odd / "My \"Pics\"";
  std::filesystem::create_directories(pictures);
  std::filesystem::create_directories(directory_.config());
  WriteFile(directory_.config() / "user-dirs.dirs",
            "XDG_PICTURES_DIR=\"$HOME/" + odd + "/My \\\"Pics\\\"\"\n");
  ASSERT_TRUE(Start({"HOME=" + Home().string()}));
  TapKeys(display(), {"s"});
  ASSERT_TRUE(CaptionStarts("Lorvex! saved /"));
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(pictures)) {
    files.push_back(entry.path());
  }
  ASSERT_EQ(files.size(), 1u) << WindowTitle(display(), window_);
  const std::string title = WindowTitle(display(), window_);
  const std::string tail =
      "-Bilder-\xEF\xBF\xBD\xEF\xBF\xBD/My \"Pics\"/" + files[0].filename().string();
  ASSERT_GE(title.size(), tail.size());
  EXPECT_EQ(title.substr(title.size() - tail.size()), tail) << title;
  EXPECT_NE(title.find("..."), std::string::npos) << title;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Any client can make the owner's answers fail: a requestor that destroys
// its window before the answer comes is not news, and another failure is
// told once and counted, so that the session's log does not fill up.
TEST_F(Clipboard, FailedAnswersToOtherClientsDoNotFloodStandardError) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Copy({"c"}, Hex(PatternAt(kPoint.x, kPoint.y))));
  Display* d = display();
  const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  const Atom multiple = XInternAtom(d, "MULTIPLE", False);
  const Atom property = XInternAtom(d, "_LORVEX_TEST_ANSWER", False);
  constexpr int kVanished = 2000;
  for (int i = 0; i < kVanished; ++i) {
    const Window gone = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(d, clipboard, XInternAtom(d, "UTF8_STRING", False), property, gone,
                      CurrentTime);
    XDestroyWindow(d, gone);
  }
  // MULTIPLE names its own properties: one that is no atom fails the answer.
  const Window asker = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  const Atom pair[2] = {XInternAtom(d, "TARGETS", False), 0x3FFFFFF0};
  constexpr int kBroken = 50;
  for (int i = 0; i < kBroken; ++i) {
    XChangeProperty(d, asker, property, XInternAtom(d, "ATOM_PAIR", False), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(pair), 2);
    XConvertSelection(d, clipboard, multiple, property, asker, CurrentTime);
  }
  XSync(d, False);
  // Answered in turn: once this one is, all before it are.
  ASSERT_TRUE(ReadSelection(server_.name(), "CLIPBOARD", "UTF8_STRING").has_value());
  TapKeys(d, {"Escape"});
  EXPECT_EQ(lorvex_->WaitForExit(), 0);
  const std::string err = lorvex_->Stderr();
  EXPECT_EQ(Count(err, "BadWindow"), 0u) << err.substr(0, 2000);
  EXPECT_EQ(Count(err, "\n"), 2u) << err.substr(0, 2000);
  EXPECT_EQ(Count(err, "X protocol error ignored: BadAtom"), 1u) << err;
  EXPECT_EQ(Count(err, "ignored " + std::to_string(kBroken) + " times in all: BadAtom"), 1u) << err;
}

}  // namespace
}  // namespace lorvex::e2e
