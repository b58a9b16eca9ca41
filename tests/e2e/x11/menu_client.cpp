// Another program for the end-to-end tests: an ordinary managed X window that
// records every button press it receives ("press <button> <x> <y>", root
// coordinates), one line each, in a file. With "menu", a right button press
// opens a menu the way toolkits do: an override-redirect window that grabs
// the keyboard; Up and Down pick an item, Return chooses it ("chose <n>"),
// Escape closes it ("chose 0"). With "drag", it also records the pointer's
// motion ("motion <x> <y> <left button down: 1 or 0>") and button releases
// ("release <button> <x> <y>").
//   menu_client <record file> <x> <y> <width> <height> [menu | drag]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr int kItems = 3;
constexpr int kItemHeight = 20;
constexpr int kMenuWidth = 120;

FILE* record = nullptr;

void Note(const char* text) {
  std::fprintf(record, "%s\n", text);
  std::fflush(record);
}

struct Menu {
  Display* display = nullptr;
  Window window = 0;
  GC gc = nullptr;
  int selected = 0;  // 1..kItems while open, 0 when closed

  void Draw() const {
    for (int item = 1; item <= kItems; ++item) {
      XSetForeground(display, gc, item == selected ? 0x3050C0 : 0xE0E0E0);
      XFillRectangle(display, window, gc, 0, (item - 1) * kItemHeight, kMenuWidth, kItemHeight);
    }
    XFlush(display);
  }

  // Toolkits retry a refused grab for a while: another client may hold the
  // keyboard for a moment.
  bool Grab() const {
    for (int attempt = 0; attempt < 200; ++attempt) {
      if (XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime) ==
          GrabSuccess) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  void Open(int x, int y) {
    XMoveWindow(display, window, x + 4, y + 4);
    XMapRaised(display, window);
    XSync(display, False);
    if (!Grab()) Note("grab refused");
    selected = 1;
    // Named once it holds the keyboard, so a test that sees it may type.
    XStoreName(display, window, "menu");
    Draw();
  }

  void Close(int chosen) {
    XUngrabKeyboard(display, CurrentTime);
    XStoreName(display, window, "");
    XUnmapWindow(display, window);
    // Noted only once the server has let go of the keyboard, so a test that
    // sees the note and types reaches the window with the focus, not the menu.
    XSync(display, False);
    selected = 0;
    char text[32];
    std::snprintf(text, sizeof text, "chose %d", chosen);
    Note(text);
  }

  void Key(XKeyEvent& event) {
    const KeySym keysym = XLookupKeysym(&event, 0);
    if (keysym == XK_Down && selected < kItems) ++selected;
    if (keysym == XK_Up && selected > 1) --selected;
    if (keysym == XK_Return || keysym == XK_KP_Enter) {
      Close(selected);
      return;
    }
    if (keysym == XK_Escape) {
      Close(0);
      return;
    }
    Draw();
  }
};

Window MakeTarget(Display* display, int x, int y, int width, int height, bool drag) {
  XSetWindowAttributes attributes{};
  attributes.background_pixel = 0x808080;
  attributes.event_mask = ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
  if (drag) attributes.event_mask |= PointerMotionMask;
  const Window target =
      XCreateWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                    static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWBackPixel | CWEventMask, &attributes);
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = x;
  hints.y = y;
  hints.width = width;
  hints.height = height;
  XSetWMNormalHints(display, target, &hints);
  XWMHints wm{};
  wm.flags = InputHint;
  wm.input = True;
  XSetWMHints(display, target, &wm);
  XStoreName(display, target, "menu client");
  XMapWindow(display, target);
  return target;
}

Window MakeMenuWindow(Display* display) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = 0xE0E0E0;
  attributes.event_mask = KeyPressMask | ExposureMask;
  return XCreateWindow(display, DefaultRootWindow(display), 0, 0, kMenuWidth, kItems * kItemHeight,
                       1, CopyFromParent, InputOutput, CopyFromParent,
                       CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 && argc != 7) return 2;
  const bool with_menu = argc == 7 && std::strcmp(argv[6], "menu") == 0;
  const bool drag = argc == 7 && std::strcmp(argv[6], "drag") == 0;
  record = std::fopen(argv[1], "a");
  Display* display = XOpenDisplay(nullptr);
  if (record == nullptr || display == nullptr) return 2;
  const Window target = MakeTarget(display, std::atoi(argv[2]), std::atoi(argv[3]),
                                   std::atoi(argv[4]), std::atoi(argv[5]), drag);
  Menu menu;
  menu.display = display;
  menu.window = MakeMenuWindow(display);
  menu.gc = XCreateGC(display, menu.window, 0, nullptr);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify && event.xmap.window == target) Note("ready");
    if (event.type == ButtonPress && event.xbutton.window == target) {
      char text[64];
      std::snprintf(text, sizeof text, "press %u %d %d", event.xbutton.button, event.xbutton.x_root,
                    event.xbutton.y_root);
      Note(text);
      if (with_menu && event.xbutton.button == 3 && menu.selected == 0) {
        menu.Open(event.xbutton.x_root, event.xbutton.y_root);
      }
    }
    if (drag && event.type == MotionNotify && event.xmotion.window == target) {
      char text[64];
      std::snprintf(text, sizeof text, "motion %d %d %d", event.xmotion.x_root,
                    event.xmotion.y_root, (event.xmotion.state & Button1Mask) != 0 ? 1 : 0);
      Note(text);
    }
    if (drag && event.type == ButtonRelease && event.xbutton.window == target) {
      char text[64];
      std::snprintf(text, sizeof text, "release %u %d %d", event.xbutton.button,
                    event.xbutton.x_root, event.xbutton.y_root);
      Note(text);
    }
    if (event.type == KeyPress && menu.selected != 0) menu.Key(event.xkey);
    if (event.type == Expose && event.xexpose.window == menu.window && menu.selected != 0) {
      menu.Draw();
    }
  }
}
