// The caption's note: what a key just did, told for a moment in place of the
// readout. Every key that tells something tells it here, so a new note
// replaces the one before.
#include <cstring>
#include <string>
#include <string_view>

#include "platform/places.h"
#include "platform/report_text.h"
#include "window/frmMain.h"

namespace lorvex {
namespace {

// How long the caption tells of a copy or a change.
constexpr std::int32_t kNoteShownMilliseconds = 1500;

// `text` (valid UTF-8) cut at its end to at most `room` bytes, between
// characters.
std::string CutEnd(const std::string& text, std::size_t room) {
  if (text.size() <= room) return text;
  while (room > 0 && (static_cast<unsigned char>(text[room]) & 0xC0) == 0x80) --room;
  return text.substr(0, room);
}

// `/` separates folders on every system; Windows also takes its own `\`.
constexpr std::string_view kSeparators =
    places::kPathSeparator == '/' ? std::string_view("/") : std::string_view("/\\");

bool IsSeparator(char c) { return kSeparators.find(c) != std::string_view::npos; }

// The note for `before`, `path` and `after` in at most `room` bytes of
// valid UTF-8. The file's name is what the user looks for: the folder gives
// way first (shortened in the middle, as the error report does), then the
// text after the name, and the name itself only when nothing else is left.
std::string NoteText(std::string_view before, std::string_view path, std::string_view after,
                     std::size_t room) {
  const std::string head = ValidUtf8(before), whole = ValidUtf8(path), tail = ValidUtf8(after);
  if (head.size() + whole.size() + tail.size() <= room) return head + whole + tail;
  std::size_t name_at = whole.size();
  while (name_at > 0 && !IsSeparator(whole[name_at - 1])) --name_at;
  const std::string folder = whole.substr(0, name_at), name = whole.substr(name_at);
  const std::size_t fixed = head.size() + name.size() + tail.size();
  if (fixed + 3 < room) {
    return head + ShortenMiddle(folder, room - fixed, TextUnit::kBytes) + name + tail;
  }
  const std::string shown = head + (folder.empty() ? "" : "...") + name;
  if (shown.size() <= room) return shown + CutEnd(tail, room - shown.size());
  if (head.size() >= room) return CutEnd(head, room);
  return head + ShortenMiddle(whole, room - head.size(), TextUnit::kBytes);
}

}  // namespace

void frmMain::TellNote(std::string_view before, std::string_view path, std::string_view after) {
  const std::string note = NoteText(before, path, after, sizeof Note.text - 1);
  std::memcpy(Note.text, note.data(), note.size());
  Note.text[note.size()] = '\0';
  const std::int32_t interval = IntervalTime > 0 ? IntervalTime : 1;
  Note.ticks_left = (kNoteShownMilliseconds + interval - 1) / interval;
}

}  // namespace lorvex
