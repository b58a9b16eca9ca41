// The error report as a dialog shows it. Standard error keeps the whole text;
// a dialog must fit the screen, so a long value is shortened there.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lorvex {

// `report` with every quoted value (`= "..."`) longer than `longest`
// characters cut to `longest`: its start, "...", its end.
std::string ShortenValues(std::string_view report, std::size_t longest);

// `text` broken into lines of at most `columns` characters: at blanks where
// it can, inside a word longer than a line where it must.
std::string WrapText(std::string_view text, std::size_t columns);

}  // namespace lorvex
