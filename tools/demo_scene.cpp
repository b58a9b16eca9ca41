// The desktop of the README's picture and of the headless demo: a small
// dialog ("Save changes?") with the project's icon, a few lines of
// anti-aliased text (DejaVu Sans through Xft) and buttons with a one-pixel
// border, on a plain desktop colour. Everything sits at fixed places, so
// every run draws the same pixels.
//
//   demo_scene show      sets the desktop colour, opens the dialog, prints
//                        "point <x> <y>" once it is drawn (the pixel to point
//                        at, in the dialog: the left edge of the S of the Save
//                        button, 12 pixels right of its border), and runs
//                        until killed
//   demo_scene outline <ticks>
//                        prints the colour of Lorvex's outline after that
//                        many ticks, as #RRGGBB (the program's fixed sequence)
//   demo_scene pixel <x> <y>
//                        prints the root window's pixel there, as #RRGGBB
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/runtime.h"
#include "platform/toolkit.h"

namespace {

const std::uint32_t kIconData[] = {
#include "lorvex-icon-argb.inc"
};

constexpr int kDialogX = 24, kDialogY = 40, kDialogWidth = 360, kDialogHeight = 150;
constexpr unsigned long kDesktop = 0x2E5E8C, kFace = 0xF0F0F0, kButton = 0xFCFCFC,
                        kBorder = 0x8C8C8C, kDefaultBorder = 0x2868C0;

struct Button {
  int x, y, width, height;
  const char* label;
  unsigned long border;
};
constexpr Button kButtons[] = {
    {128, 112, 84, 26, "Don't Save", kBorder},
    {222, 112, 62, 26, "Cancel", kBorder},
    {294, 112, 52, 26, "Save", kDefaultBorder},
};
constexpr const Button& kPointed = kButtons[2];
constexpr int kLabelBaseline = 18;  // below the button's top

struct Point {
  int x, y;
};

int Fail(const char* what) {
  std::fprintf(stderr, "demo_scene: %s\n", what);
  return 1;
}

void PrintColour(unsigned long rgb) {
  std::printf("#%02X%02X%02X\n", static_cast<unsigned>((rgb >> 16) & 0xFF),
              static_cast<unsigned>((rgb >> 8) & 0xFF), static_cast<unsigned>(rgb & 0xFF));
}

// The outline's colour after `ticks` ticks: each tick draws three numbers
// from the fixed sequence, red, green and blue, each times 255 and rounded.
int Outline(int ticks) {
  lorvex::RandomizeToFixedState();
  std::int16_t rgb[3] = {};
  for (int tick = 0; tick < ticks; ++tick) {
    for (std::int16_t& channel : rgb) {
      channel = lorvex::RoundToInt16(lorvex::CheckedSingle(lorvex::Rnd(1) * 255.0f));
    }
  }
  PrintColour(static_cast<unsigned long>((rgb[0] << 16) | (rgb[1] << 8) | rgb[2]));
  return 0;
}

int Pixel(Display* display, int x, int y) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return Fail("cannot read the pixel");
  PrintColour(XGetPixel(image, 0, 0) & 0xFFFFFF);
  XDestroyImage(image);
  return 0;
}

struct Scene {
  Display* display;
  Window window;
  GC gc;
  XftDraw* draw;
  XftFont* font;
  XftFont* small;
  XftColor ink, quiet;

  void Fill(unsigned long colour, int x, int y, int width, int height) const {
    XSetForeground(display, gc, colour);
    XFillRectangle(display, window, gc, x, y, static_cast<unsigned>(width),
                   static_cast<unsigned>(height));
  }

  int TextWidth(XftFont* face, const char* text) const {
    XGlyphInfo extents;
    XftTextExtentsUtf8(display, face, reinterpret_cast<const FcChar8*>(text),
                       static_cast<int>(std::strlen(text)), &extents);
    return extents.xOff;
  }

  void Text(XftFont* face, const XftColor& colour, int x, int baseline, const char* text) const {
    XftDrawStringUtf8(draw, &colour, face, x, baseline, reinterpret_cast<const FcChar8*>(text),
                      static_cast<int>(std::strlen(text)));
  }

  // The 32-pixel icon over the dialog's face (its alpha blended by hand).
  void Icon(int left, int top) const {
    const std::uint32_t* pixels = kIconData + 2;  // the 32x32 image comes first
    for (int row = 0; row < 32; ++row) {
      for (int column = 0; column < 32; ++column) {
        const std::uint32_t argb = pixels[row * 32 + column];
        const std::uint32_t alpha = argb >> 24;
        std::uint32_t rgb = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
          const std::uint32_t over = (argb >> shift) & 0xFF;
          const std::uint32_t under = static_cast<std::uint32_t>(kFace >> shift) & 0xFF;
          rgb |= ((over * alpha + under * (255 - alpha) + 127) / 255) << shift;
        }
        Fill(rgb, left + column, top + row, 1, 1);
      }
    }
  }

  // The first pixel of ink from the left in the Save label's row 7 above
  // its baseline: an anti-aliased edge of the S.
  Point GlyphEdge() const {
    const int row = kPointed.y + kLabelBaseline - 7;
    XImage* image = XGetImage(display, window, kPointed.x + 1, row,
                              static_cast<unsigned>(kPointed.width - 2), 1, AllPlanes, ZPixmap);
    Point edge{kPointed.x + 1, row};
    for (int column = 0; column < kPointed.width - 2; ++column) {
      if ((XGetPixel(image, column, 0) & 0xFFFFFF) != kButton) {
        edge.x += column;
        break;
      }
    }
    XDestroyImage(image);
    return edge;
  }

  void Draw() const {
    Fill(kFace, 0, 0, kDialogWidth, kDialogHeight);
    Icon(20, 20);
    Text(font, ink, 68, 32, "Save the changes to \u201Cnotes.txt\u201D");
    Text(font, ink, 68, 52, "before closing?");
    Text(small, quiet, 68, 84, "If you close without saving, your changes are lost.");
    for (const Button& button : kButtons) {
      Fill(button.border, button.x, button.y, button.width, button.height);
      Fill(kButton, button.x + 1, button.y + 1, button.width - 2, button.height - 2);
      const int width = TextWidth(font, button.label);
      Text(font, ink, button.x + (button.width - width) / 2, button.y + kLabelBaseline,
           button.label);
    }
    XSync(display, False);
  }
};

XftFont* OpenFont(Display* display, const char* pattern) {
  XftFont* font = XftFontOpenName(display, DefaultScreen(display), pattern);
  FcChar8* family = nullptr;
  if (font == nullptr ||
      FcPatternGetString(font->pattern, FC_FAMILY, 0, &family) != FcResultMatch ||
      std::strcmp(reinterpret_cast<const char*>(family), "DejaVu Sans") != 0) {
    return nullptr;
  }
  return font;
}

int Show(Display* display) {
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  XSetWindowBackground(display, root, kDesktop);
  XClearWindow(display, root);

  Scene scene{};
  scene.display = display;
  scene.font = OpenFont(display, "DejaVu Sans:pixelsize=13:antialias=true");
  scene.small = OpenFont(display, "DejaVu Sans:pixelsize=11:antialias=true");
  if (scene.font == nullptr || scene.small == nullptr) {
    return Fail("the font DejaVu Sans is missing: install fonts-dejavu-core");
  }
  XSetWindowAttributes attributes{};
  attributes.background_pixel = kFace;
  attributes.event_mask = ExposureMask | StructureNotifyMask;
  scene.window = XCreateWindow(display, root, kDialogX, kDialogY, kDialogWidth, kDialogHeight, 0,
                               CopyFromParent, InputOutput, CopyFromParent,
                               CWBackPixel | CWEventMask, &attributes);
  XStoreName(display, scene.window, "Save changes?");
  // A fixed place and size, which the window manager keeps.
  XSizeHints hints{};
  hints.flags = USPosition | PPosition | PMinSize | PMaxSize;
  hints.x = kDialogX;
  hints.y = kDialogY;
  hints.min_width = hints.max_width = kDialogWidth;
  hints.min_height = hints.max_height = kDialogHeight;
  XSetWMNormalHints(display, scene.window, &hints);
  scene.gc = XCreateGC(display, scene.window, 0, nullptr);
  Visual* visual = DefaultVisual(display, screen);
  const Colormap colormap = DefaultColormap(display, screen);
  scene.draw = XftDrawCreate(display, scene.window, visual, colormap);
  XftColorAllocName(display, visual, colormap, "#202020", &scene.ink);
  XftColorAllocName(display, visual, colormap, "#5A5A5A", &scene.quiet);
  XMapWindow(display, scene.window);

  bool announced = false;
  for (XEvent event;;) {
    XNextEvent(display, &event);
    if (event.type != Expose || event.xexpose.count != 0) continue;
    scene.Draw();
    if (!announced) {
      const Point edge = scene.GlyphEdge();
      std::printf("point %d %d\n", edge.x, edge.y);
      std::fflush(stdout);
      announced = true;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "outline" && argc == 3) return Outline(std::atoi(argv[2]));
  if ((command == "show" && argc == 2) || (command == "pixel" && argc == 4)) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return Fail("cannot open the display");
    if (command == "pixel") return Pixel(display, std::atoi(argv[2]), std::atoi(argv[3]));
    return Show(display);
  }
  return Fail("usage: demo_scene show | outline <ticks> | pixel <x> <y>");
}
