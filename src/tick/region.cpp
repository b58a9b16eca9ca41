// S with a mark set: the rectangle between the mark and the pointer as it is
// on the screen, one screen pixel a picture pixel (no zoom, outline or
// grid), saved and copied as the view's snapshot is.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/api.h"
#include "platform/backend.h"
#include "platform/picture_rule.h"
#include "platform/runtime.h"
#include "tick/tick.h"
#include "window/frmMain.h"

namespace lorvex {
namespace {

void Refuse(frmMain& form, const std::string& why) {
  std::fprintf(stderr, "Lorvex: the region was not saved: %s\n", why.c_str());
  std::fflush(stderr);
  form.TellNote("region not saved (" + why + ")");
}

}  // namespace

void SaveRegion(frmMain& form, api::POINTAPI point) {
  const api::POINTAPI mark = form.Mark.at;
  // Cut to the desktop first, so that nothing outside it is ever read: a
  // monitor may have gone since the mark was set.
  const long long screen_left = api::GetSystemMetrics(api::SM_XVIRTUALSCREEN);
  const long long screen_top = api::GetSystemMetrics(api::SM_YVIRTUALSCREEN);
  const long long left = std::max<long long>(std::min(mark.x, point.x), screen_left);
  const long long top = std::max<long long>(std::min(mark.y, point.y), screen_top);
  const long long right =
      std::min<long long>(std::max(mark.x, point.x) + 1LL,
                          screen_left + api::GetSystemMetrics(api::SM_CXVIRTUALSCREEN));
  const long long bottom = std::min<long long>(
      std::max(mark.y, point.y) + 1LL, screen_top + api::GetSystemMetrics(api::SM_CYVIRTUALSCREEN));
  if (right <= left || bottom <= top) {
    Refuse(form, "it lies beyond the desktop");
    return;
  }
  const long long width = right - left;
  const long long height = bottom - top;
  const std::string size = NumberToText(width) + " x " + NumberToText(height);
  // The rule's own largest picture and the machine's memory: the region is
  // held and encoded here, never shown in a window's buffer (which may be
  // smaller, as Wayland's is).
  PictureRoom room = backend::PictureRoomOf();
  room.most_bytes = kMostPictureBytes;
  if (!PictureFits(width, height, room)) {
    Refuse(form, size + " pixels is more than a picture may hold");
    return;
  }
  Picture picture;
  picture.width = static_cast<std::int32_t>(width);
  picture.height = static_cast<std::int32_t>(height);
  picture.rgb.resize(static_cast<std::size_t>(width * height));
  if (api::BitBlt(picture.rgb.data(), static_cast<std::int32_t>(width),
                  static_cast<std::int32_t>(height), form.DesktopDC,
                  static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                  api::SRCCOPY) == 0) {
    Refuse(form, "the screen could not be read");
    return;
  }
  SavePicture(form, std::move(picture), "region", "saved region " + size + " as ");
}

}  // namespace lorvex
