// The view's settings written back while Lorvex runs: only the values the
// keys changed, so that a value the user edited in the file meanwhile stays
// as the user left it. The file is read again and replaced once, with all
// the changed values together.
#include <string>
#include <vector>

#include "platform/ini.h"
#include "platform/runtime.h"
#include "window/frmMain.h"

namespace lorvex {
namespace {

constexpr const char* kSection = "System";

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

}  // namespace lorvex
