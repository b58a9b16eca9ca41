// Reading the user's folders file. The file is a shell fragment (the tool
// that writes it escapes for a shell, and scripts source it), so a value is
// read as a shell reads a double-quoted word, restricted to what the format
// allows; a line that is not of that form names nothing.
#include "platform/posix/user_dirs.h"

#include <optional>

namespace lorvex::places {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The value of one `"..."` word that makes up all of `quoted`: escapes
// undone; nothing when the quotes do not close it exactly, or when it holds
// what the format does not allow unescaped (`$` other than a leading `$HOME`,
// a backquote).
std::optional<std::string> Unquoted(std::string_view quoted, std::string_view home) {
  if (quoted.size() < 2 || quoted.front() != '"') return std::nullopt;
  quoted.remove_prefix(1);
  std::string value;
  constexpr std::string_view kHome = "$HOME";
  if (quoted.substr(0, kHome.size()) == kHome) {
    const std::string_view rest = quoted.substr(kHome.size());
    // `$HOMEX` is another variable; `$HOME` ends at `/` or the closing quote.
    if (rest.empty() || (rest.front() != '/' && rest.front() != '"')) return std::nullopt;
    if (home.empty()) return std::nullopt;
    value = home;
    quoted = rest;
  }
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    const char c = quoted[i];
    if (c == '"') {
      // The closing quote ends the line (blanks were trimmed).
      if (i + 1 != quoted.size()) return std::nullopt;
      return value;
    }
    if (c == '$' || c == '`') return std::nullopt;
    if (c == '\\' && i + 1 < quoted.size()) {
      const char next = quoted[i + 1];
      // In double quotes a backslash escapes only these; before anything
      // else it is itself.
      if (next == '"' || next == '\\' || next == '$' || next == '`') {
        value += next;
        ++i;
        continue;
      }
    }
    value += c;
  }
  return std::nullopt;  // no closing quote
}

}  // namespace

std::string UserDirIn(std::string_view content, std::string_view name, std::string_view home) {
  const std::string key = "XDG_" + std::string(name) + "_DIR=";
  std::string found;
  while (!content.empty()) {
    const std::size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = TrimBlanks(line);
    if (line.substr(0, key.size()) != key) continue;
    const std::optional<std::string> value = Unquoted(line.substr(key.size()), home);
    if (!value || value->empty() || value->front() != '/') continue;
    found = *value;
  }
  while (found.size() > 1 && found.back() == '/') found.pop_back();
  return found;
}

}  // namespace lorvex::places
