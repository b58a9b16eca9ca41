// frmMain: the system's only window, its controls, its state and its
// procedures. The procedures live beside their subsystem: Form_Load and
// Form_Unload in window/, TMC_Timer in tick/, the settings procedures in
// settings/.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/toolkit.h"
#include "window/form_state.h"

namespace lorvex {

// Whether Form_Load's layout takes these two settings: its 16-bit steps
// without overflow, no negative size, and a picture the backends make.
bool LaysOut(std::int64_t zoom_rate, std::int64_t view_size);

class frmMain : public Form {
 public:
  frmMain() : Form(TMC, VIEW, BOX) {}

  // The window definition the toolkit builds frmMain from.
  static const WindowDefinition& Definition();

  // Event handlers.
  void Form_Load();
  void TMC_Timer();
  // When the message loop has ended (Esc or the window closed).
  void Form_Unload();

  // Settings.
  void LoadSettings();
  void SaveSettings();
  // The view keys' changes: whether any is not in the file yet, and the
  // changed values written back in one replacement of the file. False, with
  // the reason in `why` and the values still unsaved, when it failed.
  bool ViewSettingsChanged() const;
  bool SaveViewSettings(std::string& why);
  // Once a tick: the changed values written back when a second has passed
  // since the last write-back.
  void WriteBackSettings();
  // The changed values written back now; a failure is told once.
  void SaveChangedSettings();
  // A setting's text as the file holds it (its default when absent), whole.
  std::string SettingText(const std::string& key) const;
  // Names a setting in an error report: `file: [Section] key`.
  std::string SettingSubject(const std::string& key) const;
  static std::string GetProFile(const std::string& strGroup, const std::string& strKey,
                                const std::string& strDefault, const std::string& strFile);
  static std::int16_t PutProFile(const std::string& strGroup, const std::string& strKey,
                                 const std::string& strData, const std::string& strFile);
  static std::string DirYenSet(const std::string& Directory);
  static std::string NullCut(const std::string& lString);

  // Controls.
  Timer TMC;
  PictureBox VIEW;
  Shape BOX;

  // Start-up steps 3 to 12: BOX, VIEW and the window sized from the settings.
  void LayOut();
  // A failure of the layout or the timer, said in terms of the settings.
  [[noreturn]] void RaiseLayoutRefused(const class RuntimeError& error);
  [[noreturn]] void RaiseIntervalRefused(const class RuntimeError& error);

  // Main window state.
  Handle DesktopDC = 0;
  std::int32_t IntervalTime = 0;
  std::int16_t ZoomRate = 0;
  std::int16_t ViewSize = 0;
  std::string IniFile;

  // The caption tells `before`, then `path`, a file's path, then `after`
  // for about 1.5 s. The file's name is always kept whole, its folder
  // shortened in the middle where the caption has no room for all of it.
  // Bytes that are not UTF-8 read as U+FFFD.
  void TellNote(std::string_view before, std::string_view path = {}, std::string_view after = {});
  // Lets go of the button a drag holds; the program never ends with it down.
  void ReleaseHeldButton();

  // The readout, copy and drag keys.
  PrecisionState Precision;
  // The zoom, view size, grid and snapshot keys.
  ViewKeysState View;
  // The mark, its size copy and its region.
  MarkState Mark;
  // What the caption tells for a moment.
  NoteState Note;
};

}  // namespace lorvex
