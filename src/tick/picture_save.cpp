// The save of a picture, in two halves: the work (PNG, the clipboard's DIB,
// the file) on the background thread with data of its own, then the
// clipboard and the caption back in a tick.
#include "tick/tick.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <utility>

#include "platform/api.h"
#include "platform/background.h"
#include "platform/files.h"
#include "platform/places.h"
#include "platform/png.h"
#include "window/frmMain.h"

namespace lorvex {
namespace {

void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A packed device-independent bitmap: the header, then 32-bit rows from the
// bottom up.
std::string Dib(const Picture& picture) {
  std::string dib;
  dib.reserve(40 + picture.rgb.size() * 4);
  PutLittleEndian(dib, 40, 4);
  PutLittleEndian(dib, static_cast<std::uint32_t>(picture.width), 4);
  PutLittleEndian(dib, static_cast<std::uint32_t>(picture.height), 4);
  PutLittleEndian(dib, 1, 2);   // planes
  PutLittleEndian(dib, 32, 2);  // bits a pixel
  PutLittleEndian(dib, 0, 4);   // BI_RGB
  PutLittleEndian(dib, static_cast<std::uint32_t>(picture.rgb.size() * 4), 4);
  for (int i = 0; i < 4; ++i) PutLittleEndian(dib, 0, 4);
  for (std::int32_t y = picture.height - 1; y >= 0; --y) {
    for (std::int32_t x = 0; x < picture.width; ++x) {
      // Blue, green, red, then a byte left 0.
      PutLittleEndian(
          dib,
          picture.rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                      static_cast<std::size_t>(x)],
          4);
    }
  }
  return dib;
}

// "lorvex-YYYYMMDD-HHMMSS" in local time, when the key was pressed.
std::string BaseName() {
  const std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);
  char name[64] = "lorvex";
  if (local != nullptr) std::strftime(name, sizeof name, "lorvex-%Y%m%d-%H%M%S", local);
  return name;
}

// What the work found, for the tick that tells of it.
struct Saved {
  bool encoded = false;
  std::string png, dib;
  std::string path;  // empty: not saved, `why` says why
  std::string why;
};

// The file in `folder` under the first free name: `saved.path`, or the
// reason it is not saved in `saved.why`.
void SaveFile(const std::string& folder, const std::string& base, Saved& saved) {
  if (folder.empty()) {
    saved.why = "there is no pictures folder";
    return;
  }
  const std::string first = frmMain::DirYenSet(folder) + base;
  // A taken name gets -2, -3 and so on; the count ends somewhere all the same.
  auto path_for = [&](int n) {
    return first + (n == 1 ? std::string() : "-" + std::to_string(n)) + ".png";
  };
  std::string path, why;
  switch (files::WriteNewFile(folder, saved.png, path_for, 1000, path, why)) {
    case files::NewFile::kWritten:
      saved.path = path;
      return;
    case files::NewFile::kTaken:
      saved.why = first + ".png: every name to -1000 is taken";
      return;
    case files::NewFile::kFailed:
      saved.why = path + ": " + why;
      return;
  }
}

bool CopyPicture(frmMain& form, const Saved& saved) {
  if (api::OpenClipboard(form.hWnd()) == 0) return false;
  bool copied = false;
  if (api::EmptyClipboard() != 0) {
    const bool as_dib = api::SetClipboardData(api::CF_DIB, saved.dib.data(), saved.dib.size()) != 0;
    const std::uint32_t png_format = api::RegisterClipboardFormatA("PNG");
    const bool as_png = png_format != 0 &&
                        api::SetClipboardData(png_format, saved.png.data(), saved.png.size()) != 0;
    copied = as_dib || as_png;
  }
  api::CloseClipboard();
  return copied;
}

void Report(const std::string& line) {
  std::fprintf(stderr, "Lorvex: %s\n", line.c_str());
  std::fflush(stderr);
}

void Tell(frmMain& form, const Saved& saved, const std::string& what, const std::string& saved_as) {
  if (!saved.encoded) {
    Report("the " + what + " could not be made: the PNG encoder failed");
    form.TellNote(what + " failed: PNG encoder");
    return;
  }
  // The caption keeps the file's name whole and shortens its folder where
  // there is no room for all of it.
  std::string before, path;
  if (saved.path.empty()) {
    Report("the " + what + " could not be saved: " + saved.why);
    before = what + " not saved (" + saved.why + ")";
  } else {
    before = saved_as;
    path = saved.path;
  }
  std::string after;
  if (!CopyPicture(form, saved)) {
    Report("the " + what + " could not be put on the clipboard: another program holds it");
    after = ", not copied";
  }
  form.TellNote(before, path, after);
}

}  // namespace

void SavePicture(frmMain& form, Picture picture, const std::string& what,
                 const std::string& saved_as) {
  if (picture.rgb.empty()) return;
  // The folder and the name are found here, where the rest of the system
  // runs; the work gets them as text.
  auto saved = std::make_shared<Saved>();
  background::Start(
      [saved, picture = std::move(picture), folder = places::PicturesFolder(), base = BaseName()] {
        saved->encoded = png::Encode(picture.rgb.data(), picture.width, picture.height, saved->png);
        if (!saved->encoded) return;
        saved->dib = Dib(picture);
        SaveFile(folder, base, *saved);
      },
      [&form, saved, what, saved_as] { Tell(form, *saved, what, saved_as); });
}

void FinishSaves() { background::Finish(); }

}  // namespace lorvex
