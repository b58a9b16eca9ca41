// The view's settings written back while Lorvex runs, at most once a second,
// and when it ends: only the values the keys changed, so that a value the
// user edited in the file meanwhile stays as the user left it. The file is
// read again and replaced once, with all the changed values together.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/ini.h"
#include "platform/runtime.h"
#include "settings/section.h"
#include "window/frmMain.h"

namespace lorvex {
namespace {

constexpr std::int32_t kSaveEveryMilliseconds = 1000;

struct Entry {
  const char* key;
  std::string value;
};

}  // namespace

bool frmMain::ViewSettingsChanged() const {
  return ZoomRate != View.saved_zoom_rate || ViewSize != View.saved_view_size ||
         (View.grid_pressed && View.grid != View.saved_grid);
}

bool frmMain::SaveViewSettings(std::string& why) {
  // No settings file at all (start-up said so): there is nothing to keep.
  if (IniFile.empty()) return true;
  std::vector<Entry> changed;
  if (ZoomRate != View.saved_zoom_rate) changed.push_back({"ZoomRate", NumberToText(ZoomRate)});
  if (ViewSize != View.saved_view_size) changed.push_back({"ViewSize", NumberToText(ViewSize)});
  if (View.grid_pressed && View.grid != View.saved_grid) {
    changed.push_back({"Grid", View.grid ? "1" : "0"});
  }
  if (changed.empty()) return true;
  bool queued = true;
  for (const Entry& entry : changed) {
    if (!ini::QueueString(kSection, entry.key, entry.value, IniFile, &why)) {
      queued = false;
      break;
    }
  }
  // Flushed even after a refusal, so that nothing stays pending for a later
  // read or the exit to write behind this try's back.
  std::string flush_why;
  const bool written = ini::Flush(IniFile, &flush_why);
  if (!queued) return false;
  if (!written) {
    why = flush_why;
    return false;
  }
  View.saved_zoom_rate = ZoomRate;
  View.saved_view_size = ViewSize;
  View.saved_grid = View.grid;
  return true;
}

void frmMain::WriteBackSettings() {
  const std::int32_t interval = IntervalTime > 0 ? IntervalTime : 1;
  if (View.since_saved < kSaveEveryMilliseconds) {
    View.since_saved = View.since_saved > kSaveEveryMilliseconds - interval
                           ? kSaveEveryMilliseconds
                           : View.since_saved + interval;
  }
  if (View.since_saved >= kSaveEveryMilliseconds) SaveChangedSettings();
}

// A failure is told once, on standard error and in the caption, with the
// file and the reason; the values stay unsaved, so the next second and the
// end try again. Told again only after a write-back has succeeded in between.
void frmMain::SaveChangedSettings() {
  if (!ViewSettingsChanged()) return;
  View.since_saved = 0;
  std::string why;
  if (SaveViewSettings(why)) {
    View.save_failure_told = false;
    return;
  }
  if (View.save_failure_told) return;
  View.save_failure_told = true;
  std::fprintf(stderr,
               "Lorvex: the settings could not be written to %s (%s); Lorvex tries again each "
               "second and when it ends\n",
               IniFile.c_str(), why.c_str());
  std::fflush(stderr);
  TellNote("settings not saved to ", IniFile, " (" + why + ")");
}

}  // namespace lorvex
