// The initialization-file layer: the results of the Windows profile
// functions (GetPrivateProfileStringA, WritePrivateProfileStringA) where
// those functions do not exist. Standard library only; the file itself is
// reached through platform/files.h.
//
// The format as read here:
// - `[Name]` starts a section; blanks inside the brackets do not count.
// - `Key=Value` lines belong to the section above them; blanks around the key
//   and the value do not count, the value may hold `=`, and one pair of
//   matching quotes ("..." or '...') around it is dropped.
// - Section and key names match without regard to ASCII case; the first
//   matching section and the first matching key in it win.
// - Lines starting with `;` are comments. CRLF, LF and a lone CR each end a
//   line, anywhere in the file; a last line without a line end is a line like
//   any other; a UTF-8 byte-order mark is skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace lorvex::ini {

// The value of `key` in `section` of the file text `content`, or nothing.
std::optional<std::string> FindValue(std::string_view content, std::string_view section,
                                     std::string_view key);

// Whether `section`, `key` and `value` can be written without changing the
// meaning of other lines: no line end anywhere, no `]` in the section name,
// a non-empty key without `=` that does not look like a section or comment.
bool IsWritableEntry(std::string_view section, std::string_view key, std::string_view value);

// `content` with `key` in `section` set to `value` as a `Key=Value` line:
// - an existing key line is replaced where it stands (keeping its line end);
// - a new key goes after the last entry of the section, before any blank or
//   comment lines that end it;
// - a new section goes at the end of the text.
// Every other byte stays as it was. A new line ends with the text's own line
// end (that of its first line that has one; for a text without any, CRLF
// on Windows and LF elsewhere); a
// last line without a line end gets one only when a line is added after it.
std::string WithValue(std::string_view content, std::string_view section, std::string_view key,
                      std::string_view value);

// GetPrivateProfileStringA: copies the value, or `default_value` (less its
// trailing blanks) when the file, section or key is absent, into `buffer`:
// at most size - 1 bytes, then a NUL. Returns the count before the NUL.
// `read`, when given, tells what became of reading the file.
std::int32_t GetString(std::string_view section, std::string_view key,
                       std::string_view default_value, char* buffer, std::int32_t size,
                       std::string_view path, files::ReadResult* read = nullptr);

// WritePrivateProfileStringA: creates the file, the section or the key as
// needed, or replaces the key's value. False, with the file unchanged, when
// it cannot be written or the entry is not writable (see IsWritableEntry).
// Written at once: QueueString then Flush.
bool WriteString(std::string_view section, std::string_view key, std::string_view value,
                 std::string_view path);

// The write of WriteString, kept pending with the others of the same file so
// that they reach it together: one read, one new file holding them all, one
// replacement, so a crash or a full disk leaves the old file or the new one
// whole. Returns what WriteString would, judged now; the file is read only
// when they are flushed. Pending writes of another file are flushed first.
// `why`, when given, gets the reason of a false.
bool QueueString(std::string_view section, std::string_view key, std::string_view value,
                 std::string_view path, std::string* why = nullptr);

// Commits the pending writes of `path` (of any file when `path` is empty).
// True when there were none or they all reached the file; false, with the
// file unchanged, otherwise, with the reason in `why` when given. Every read
// through GetString flushes first, and so does the end of the process.
bool Flush(std::string_view path = {}, std::string* why = nullptr);

}  // namespace lorvex::ini
