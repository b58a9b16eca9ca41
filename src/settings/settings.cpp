// LoadSettings and SaveSettings: every setting read from "Lorvex.ini" at
// start, and the three the layout takes written straight back in the
// system's own form (the keys' changes are written back by write_back.cpp).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/api.h"
#include "platform/places.h"
#include "platform/runtime.h"
#include "platform/toolkit.h"
#include "settings/section.h"
#include "window/frmMain.h"

namespace lorvex {
namespace {

constexpr const char* kFileName = "Lorvex.ini";

// Beside the executable for portable use: when a settings file is there, or
// this user may create one there. An installed copy sits in a folder only an
// administrator may write; its settings go to the user's own settings folder
// instead of never being saved. When the executable's folder is unknown the
// user's folder serves, never the current directory; empty when there is
// none either.
std::string SettingsFolder() {
  const std::string beside = App::Path();
  if (!beside.empty() && (places::Exists(frmMain::DirYenSet(beside) + kFileName) ||
                          places::CanCreateFilesIn(beside))) {
    return beside;
  }
  const std::string user = places::UserSettingsFolder();
  if (beside.empty()) {
    const std::string where = user.empty() ? std::string("nowhere: Lorvex uses the defaults")
                                           : frmMain::DirYenSet(user) + kFileName;
    std::fprintf(stderr,
                 "Lorvex: the folder of the executable cannot be found; the settings file is %s\n",
                 where.c_str());
    std::fflush(stderr);
  }
  return user.empty() ? beside : user;
}

// The most that GetProFile's buffer gives back of a value.
constexpr std::string::size_type kReadBufferValue = 254;

const char* DefaultOf(const std::string& key) {
  if (key == "IntervalTime") return "100";
  if (key == "ZoomRate") return "8";
  if (key == "ViewSize") return "16";
  return "0";
}

// Names the file, section and key in an error report, e.g.
// `/home/me/.config/lorvex/Lorvex.ini: [System] ZoomRate`.
std::string Subject(const std::string& ini_file, const std::string& key) {
  return ini_file + ": [" + kSection + "] " + key;
}

// The value of a setting, whole. GetProFile gives at most 254 bytes of it;
// a longer value (a run of leading zeros, say) is read again with room
// enough, so that it is judged, reported and written back as the user wrote
// it, never cut to a different number.
std::string WholeSetting(const char* key, const std::string& ini_file) {
  std::string value = frmMain::GetProFile(kSection, key, DefaultOf(key), ini_file);
  if (value.size() < kReadBufferValue) return value;
  // A value is never longer than its file: one more read with that much room
  // (each read parses the whole file, so growing step by step would cost a
  // parse per step).
  std::error_code error;
  const auto file_size = std::filesystem::file_size(ini_file, error);
  const std::int32_t whole =
      error ? 4096
            : static_cast<std::int32_t>(std::clamp<std::uintmax_t>(file_size + 2, 4096, 1u << 28));
  for (std::int32_t size = whole; value.size() >= kReadBufferValue; size *= 4) {
    // The buffer becomes the value: a long one is held once, not twice.
    value.clear();
    value.shrink_to_fit();
    value.assign(static_cast<std::size_t>(size), ' ');
    const std::int32_t count = api::GetPrivateProfileStringA(kSection, key, DefaultOf(key),
                                                             value.data(), size, ini_file.c_str());
    // Cut at the first NUL as NullCut does, without its 16-bit position.
    value.resize(static_cast<std::size_t>(count));
    value.resize(std::min(value.size(), value.find('\0')));
    // The last try holds 256 MiB; anything longer is judged on what came back.
    if (count < size - 1 || size >= (1 << 28)) break;
  }
  return value;
}

// An on-off setting: a whole number as the others are, 1 for on and any
// other number for off (only `1` ever turned one on, so every file that
// worked before works the same). A text that is no number ends the start.
bool SwitchSetting(const char* key, const std::string& ini_file) {
  const std::string text = WholeSetting(key, ini_file);
  try {
    return TextToInt16(text, Subject(ini_file, key)) == 1;
  } catch (const RuntimeError& error) {
    if (error.number() != kTypeMismatch) throw;
    throw RuntimeError(
        kTypeMismatch, error.description(),
        Subject(ini_file, key) + " = \"" + text + "\" is not a whole number (1 for on, 0 for off)");
  }
}

}  // namespace

std::string frmMain::SettingText(const std::string& key) const {
  return WholeSetting(key.c_str(), IniFile);
}

std::string frmMain::SettingSubject(const std::string& key) const { return Subject(IniFile, key); }

void frmMain::LoadSettings() {
  const std::string folder = SettingsFolder();
  // No folder, no file: the defaults, and nothing is written.
  IniFile = folder.empty() ? std::string() : DirYenSet(folder) + kFileName;
  // Each field is stored as soon as it converts; a failure stops here.
  IntervalTime = TextToInt32(WholeSetting("IntervalTime", IniFile), SettingSubject("IntervalTime"));
  ZoomRate = TextToInt16(WholeSetting("ZoomRate", IniFile), SettingSubject("ZoomRate"));
  ViewSize = TextToInt16(WholeSetting("ViewSize", IniFile), SettingSubject("ViewSize"));
  // The optional two, read at start with the rest so that a bad one ends the
  // start before anything is written; neither is written back here.
  Precision.readout = SwitchSetting("Readout", IniFile);
  View.grid = SwitchSetting("Grid", IniFile);
  View.saved_grid = View.grid;
}

void frmMain::SaveSettings() {
  // A file that cannot be written is no failure: the program runs on with
  // what it read.
  PutProFile(kSection, "IntervalTime", NumberToText(IntervalTime), IniFile);
  PutProFile(kSection, "ZoomRate", NumberToText(ZoomRate), IniFile);
  PutProFile(kSection, "ViewSize", NumberToText(ViewSize), IniFile);
  // What the keys' write-back compares with: the values as the file holds
  // them now, or, where it could not be written, as it was read.
  View.saved_zoom_rate = ZoomRate;
  View.saved_view_size = ViewSize;
}

}  // namespace lorvex
