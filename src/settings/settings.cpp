// LoadSettings and SaveSettings: the three settings read from "Lorvex.ini",
// then written straight back in the system's own form.
#include <string>

#include "platform/places.h"
#include "platform/runtime.h"
#include "platform/toolkit.h"
#include "window/frmMain.h"

namespace lorvex {
namespace {

constexpr const char* kSection = "System";
constexpr const char* kFileName = "Lorvex.ini";

// Beside the executable for portable use: when a settings file is there, or
// this user may create one there. An installed copy sits in a folder only an
// administrator may write; its settings go to the user's own settings folder
// instead of never being saved.
std::string SettingsFolder() {
  const std::string beside = App::Path();
  if (places::Exists(frmMain::DirYenSet(beside) + kFileName) || places::CanCreateFilesIn(beside)) {
    return beside;
  }
  const std::string user = places::UserSettingsFolder();
  return user.empty() ? beside : user;
}

// Names the file, section and key in an error report, e.g.
// `/home/me/.config/lorvex/Lorvex.ini: [System] ZoomRate`.
std::string SettingSubject(const std::string& ini_file, const char* key) {
  return ini_file + ": [" + kSection + "] " + key;
}

}  // namespace

void frmMain::LoadSettings() {
  IniFile = DirYenSet(SettingsFolder()) + kFileName;
  // Each field is stored as soon as it converts; a failure stops here.
  IntervalTime = TextToInt32(GetProFile(kSection, "IntervalTime", "100", IniFile),
                             SettingSubject(IniFile, "IntervalTime"));
  ZoomRate = TextToInt16(GetProFile(kSection, "ZoomRate", "8", IniFile),
                         SettingSubject(IniFile, "ZoomRate"));
  ViewSize = TextToInt16(GetProFile(kSection, "ViewSize", "16", IniFile),
                         SettingSubject(IniFile, "ViewSize"));
}

void frmMain::SaveSettings() {
  // A file that cannot be written is no failure: the program runs on with
  // what it read.
  PutProFile(kSection, "IntervalTime", NumberToText(IntervalTime), IniFile);
  PutProFile(kSection, "ZoomRate", NumberToText(ZoomRate), IniFile);
  PutProFile(kSection, "ViewSize", NumberToText(ViewSize), IniFile);
}

}  // namespace lorvex
