#include "consent.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "../harness.h"
#include "view.h"

namespace lorvex::e2e::wayland {
namespace {

// Adwaita's colours on GNOME 43: the suggested action (Share), a switch's
// track that is off, and a plain button (Cancel).
constexpr std::uint32_t kAccent = 0x3584e4;
constexpr std::uint32_t kSwitchOff = 0xe1e1e1;
constexpr std::uint32_t kButton = 0xd9d9d9;
// GNOME 48 (libadwaita 1.7): a header-bar button (Cancel), and the grey
// frame of each monitor's tile (the monitors are tiles below the switch).
constexpr std::uint32_t kButton48 = 0xe6e6e7;
constexpr std::uint32_t kTileFrame = 0xcccccc;
// Share while no monitor is chosen (insensitive).
constexpr std::uint32_t kShareDisabled = 0x97bfef;

bool Near(std::uint32_t a, std::uint32_t b) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
        3) {
      return false;
    }
  }
  return true;
}

// The regions of one colour (4-connected), as bounding boxes with their
// pixel counts.
struct Region {
  Area box;
  int pixels = 0;
  int centre_x() const { return box.x + box.width / 2; }
  int centre_y() const { return box.y + box.height / 2; }
};

std::vector<Region> Regions(const Image& image, std::uint32_t colour) {
  std::vector<char> seen(image.pixels.size(), 0);
  std::vector<Region> regions;
  std::vector<int> stack;
  for (int start = 0; start < static_cast<int>(image.pixels.size()); ++start) {
    if (seen[static_cast<std::size_t>(start)] ||
        !Near(image.pixels[static_cast<std::size_t>(start)], colour)) {
      continue;
    }
    int left = image.width, top = image.height, right = -1, bottom = -1, count = 0;
    stack.assign(1, start);
    seen[static_cast<std::size_t>(start)] = 1;
    while (!stack.empty()) {
      const int at = stack.back();
      stack.pop_back();
      const int x = at % image.width, y = at / image.width;
      ++count;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      for (const auto& [dx, dy] :
           {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= image.width || ny >= image.height) continue;
        const int next = ny * image.width + nx;
        if (seen[static_cast<std::size_t>(next)] ||
            !Near(image.pixels[static_cast<std::size_t>(next)], colour)) {
          continue;
        }
        seen[static_cast<std::size_t>(next)] = 1;
        stack.push_back(next);
      }
    }
    regions.push_back({{left, top, right - left + 1, bottom - top + 1}, count});
  }
  return regions;
}

bool ButtonSized(const Region& r) {
  return r.box.width >= 50 && r.box.width <= 200 && r.box.height >= 24 && r.box.height <= 60 &&
         r.pixels * 10 >= r.box.width * r.box.height * 7;
}

bool SwitchSized(const Region& r) {
  return r.box.width >= 30 && r.box.width <= 70 && r.box.height >= 16 && r.box.height <= 40 &&
         r.box.width > r.box.height;
}

// The dialog's parts: Share (the accent-coloured button), Cancel (the plain
// button on the same row, left of it) and the switch (below them).
struct Dialog {
  std::optional<Region> share, cancel, switch_off;
  bool gnome48 = false;  // libadwaita's header-bar buttons, monitors as tiles
};

Dialog FindDialog(const Image& image) {
  Dialog dialog;
  for (const std::uint32_t colour : {kAccent, kShareDisabled}) {
    for (const Region& r : Regions(image, colour)) {
      if (ButtonSized(r) && (!dialog.share || r.box.y < dialog.share->box.y)) dialog.share = r;
    }
  }
  if (!dialog.share) return dialog;
  for (const std::uint32_t colour : {kButton, kButton48}) {
    for (const Region& r : Regions(image, colour)) {
      if (ButtonSized(r) && std::abs(r.centre_y() - dialog.share->centre_y()) < 5 &&
          r.box.x < dialog.share->box.x) {
        dialog.cancel = r;
        dialog.gnome48 = colour == kButton48;
      }
    }
  }
  for (const Region& r : Regions(image, kSwitchOff)) {
    if (SwitchSized(r) && r.box.y > dialog.share->box.y + dialog.share->box.height) {
      dialog.switch_off = r;
    }
  }
  return dialog;
}

// Clicks a widget once it shows that the pointer is over it (GTK draws the
// hover): a click that comes before the toolkit has seen the pointer enter
// can be lost. `probe` is a point of the widget that the hover recolours.
void Click(Session& session, Screen& screen, const Region& widget, Point probe) {
  const Image before = screen.Shot();
  // GNOME 48: a second, nearby move after a pause, so that the toolkit has
  // surely seen the pointer arrive before the button.
  session.MovePointer(widget.centre_x() - 1, widget.centre_y());
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  screen.Shot();
  session.MovePointer(widget.centre_x(), widget.centre_y());
  WaitFor(
      [&] {
        const Image now = screen.Shot();
        return !now.pixels.empty() && !before.pixels.empty() &&
               now.at(probe.x, probe.y) != before.at(probe.x, probe.y);
      },
      std::chrono::seconds(5));
  screen.Shot();
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  session.PointerButton(BTN_LEFT, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  session.PointerButton(BTN_LEFT, false);
}

Point ButtonProbe(const Region& r) { return {r.box.x + 4, r.centre_y()}; }

// The monitor list sits above the switch's row, a row per monitor, 55
// pixels apart; a chosen monitor's row shows a dark check mark at its right,
// above the switch's right half.
Point MonitorRow(const Region& switch_off, int monitors, int row) {
  return {switch_off.centre_x() + 15, switch_off.centre_y() - 86 - 55 * (monitors - 1 - row)};
}

// GNOME 48: each monitor a tile below the switch, framed in grey; a
// chosen tile has an accent outline just outside the frame.
std::vector<Region> Tiles(const Image& image, const Region& switch_off) {
  std::vector<Region> tiles;
  for (const Region& r : Regions(image, kTileFrame)) {
    if (r.box.y > switch_off.box.y + switch_off.box.height && r.box.width >= 80 &&
        r.box.width <= 320 && r.box.height >= 60 && r.box.height <= 240 &&
        r.pixels * 5 < r.box.width * r.box.height) {
      tiles.push_back(r);
    }
  }
  std::sort(tiles.begin(), tiles.end(),
            [](const Region& a, const Region& b) { return a.box.x < b.box.x; });
  return tiles;
}

bool TileChosen(const Image& image, const Region& frame) {
  for (int y = frame.box.y - 4; y < frame.box.y; ++y) {
    if (y >= 0 && Near(image.at(frame.centre_x(), y), kAccent)) return true;
  }
  return false;
}

bool RowChosen(const Image& image, Point mark) {
  int dark = 0;
  for (int y = mark.y - 8; y <= mark.y + 8; ++y) {
    for (int x = mark.x - 8; x <= mark.x + 8; ++x) {
      if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
      const std::uint32_t p = image.at(x, y);
      dark += ((p >> 16) & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100;
    }
  }
  return dark >= 5;
}

}  // namespace

bool ConsentDialogShown(const Image& image) {
  const Dialog dialog = FindDialog(image);
  return dialog.share && dialog.cancel;
}

std::string AnswerConsentDialog(Session& session, Screen& screen, Answer answer,
                                const std::string& failure_shot) {
  Image image;
  Dialog dialog;
  auto fail = [&](const std::string& what) {
    image.Save(failure_shot);
    // The frames each monitor's stream sent: a monitor whose stream went
    // still shows no hover and no change after a click.
    return what + " (screenshot: " + failure_shot + "; " + screen.Describe() + ")";
  };
  if (!WaitFor([&] {
        image = screen.Shot();
        dialog = FindDialog(image);
        return dialog.share && dialog.cancel && dialog.switch_off;
      })) {
    if (image.pixels.empty())
      return "the harness's screen cast sent no frame: " + screen.Describe();
    return fail("no consent dialog with Share, Cancel and a switch on the screen");
  }
  if (answer == Answer::kCancel) {
    Click(session, screen, *dialog.cancel, ButtonProbe(*dialog.cancel));
  } else {
    // Every monitor: the dialog chooses only the first by itself.
    const int monitors = static_cast<int>(session.monitors().size());
    const std::vector<Region> tiles = Tiles(image, *dialog.switch_off);
    for (std::size_t t = 0; t < tiles.size(); ++t) {
      if (TileChosen(image, tiles[t])) continue;
      const Region& tile = tiles[t];
      Click(session, screen, tile, {tile.box.x + 8, tile.centre_y()});
      if (!WaitFor([&] {
            image = screen.Shot();
            if (image.pixels.empty()) return false;
            const std::vector<Region> now = Tiles(image, *dialog.switch_off);
            return now.size() > t && TileChosen(image, now[t]);
          })) {
        return fail("monitor tile " + std::to_string(t + 1) + " of the dialog was not chosen");
      }
    }
    for (int row = 0; !dialog.gnome48 && row < monitors; ++row) {
      const Point mark = MonitorRow(*dialog.switch_off, monitors, row);
      if (RowChosen(image, mark)) continue;
      const Region widget{{mark.x - 300, mark.y - 20, 320, 40}, 0};
      Click(session, screen, widget, {mark.x - 280, mark.y});
      if (!WaitFor([&] {
            image = screen.Shot();
            return !image.pixels.empty() && RowChosen(image, mark);
          })) {
        return fail("monitor " + std::to_string(row + 1) + " of the dialog's list was not chosen");
      }
    }
    {
      const Region off = *dialog.switch_off;
      Click(session, screen, off, {off.box.x + off.box.width - 6, off.centre_y()});
      // On, the track is the accent colour (lighter while the pointer is
      // over it) where it was grey, left of the knob.
      if (!WaitFor([&] {
            image = screen.Shot();
            if (image.pixels.empty()) return false;
            const std::uint32_t track = image.at(off.box.x + 6, off.centre_y());
            const int red = static_cast<int>(track >> 16), blue = static_cast<int>(track & 0xFF);
            return blue - red > 60;
          })) {
        return fail("the switch \"Allow remote interaction\" did not turn on");
      }
    }
    Click(session, screen, *dialog.share, ButtonProbe(*dialog.share));
  }
  if (!WaitFor([&] {
        image = screen.Shot();
        return !ConsentDialogShown(image);
      })) {
    return fail("the consent dialog stayed after the click");
  }
  return "";
}

}  // namespace lorvex::e2e::wayland
