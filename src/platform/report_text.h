// The error report as a dialog shows it. Standard error keeps the whole text;
// a dialog must fit the screen, so a long value is shortened there.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace lorvex {

// `text` with every byte that is not part of a well-formed UTF-8 sequence
// replaced by U+FFFD: a name from the file system may be any bytes, and a
// caption or a dialog takes only valid text.
std::string ValidUtf8(std::string_view text);

enum class TextUnit { kCharacters, kBytes };

// `text` (valid UTF-8) no longer than `longest` in `unit`: when it is
// longer, its start, "...", its end, cut between characters. With no room
// for the ellipsis (`longest` 3 or less) a text counted in characters stays
// whole, one counted in bytes is cut at the end.
std::string ShortenMiddle(std::string_view text, std::size_t longest,
                          TextUnit unit = TextUnit::kCharacters);

// `report` with every quoted value (`= "..."`) longer than `longest`
// characters cut to `longest`: its start, "...", its end. The text is UTF-8;
// characters are counted and cut whole, never inside one.
std::string ShortenValues(std::string_view report, std::size_t longest);

// `text` broken into lines of at most `columns` characters: at blanks where
// it can, inside a word longer than a line where it must.
std::string WrapText(std::string_view text, std::size_t columns);

// The same by display width: lines no wider than `width` as `width_of`
// measures a piece of the UTF-8 text; a character is never split, and a
// line holds at least one.
std::string WrapToWidth(std::string_view text, int width,
                        const std::function<int(std::string_view)>& width_of);

}  // namespace lorvex
