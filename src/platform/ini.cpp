// Reading and editing initialization-file text. Edits touch only the bytes
// of the one line they change or add, so a user's layout, comments and line
// ends survive every start of the program.
#include "platform/ini.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/files.h"

namespace lorvex::ini {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

// One line of the text: its bytes without the line end, and where the next
// line begins (equal to `end` for a last line without a line end).
struct Line {
  std::size_t begin;
  std::size_t end;
  std::size_t next;
};

std::vector<Line> SplitLines(std::string_view content) {
  std::vector<Line> lines;
  std::size_t begin = content.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  while (begin < content.size()) {
    std::size_t next = content.find('\n', begin);
    next = next == std::string_view::npos ? content.size() : next + 1;
    std::size_t end = next;
    while (end > begin && IsLineEnd(content[end - 1])) --end;
    lines.push_back({begin, end, next});
    begin = next;
  }
  return lines;
}

enum class Kind { kBlank, kComment, kSection, kEntry };

struct Parsed {
  Kind kind = Kind::kBlank;
  std::string_view name;
  std::string_view value;
  bool has_equals = false;
};

Parsed Parse(std::string_view text) {
  Parsed parsed;
  text = Trim(text);
  if (text.empty()) return parsed;
  if (text.front() == ';') {
    parsed.kind = Kind::kComment;
  } else if (text.front() == '[') {
    parsed.kind = Kind::kSection;
    parsed.name = Trim(text.substr(1, text.find(']') - 1));
  } else {
    parsed.kind = Kind::kEntry;
    const std::size_t equals = text.find('=');
    parsed.has_equals = equals != std::string_view::npos;
    parsed.name = Trim(text.substr(0, equals));
    if (parsed.has_equals) parsed.value = Trim(text.substr(equals + 1));
  }
  return parsed;
}

// Where a key is, or where it would go.
struct Location {
  std::vector<Line> lines;
  std::optional<std::size_t> section;  // header line of the first match
  std::size_t last_entry = 0;          // last entry line of it, or its header
  std::optional<std::size_t> key;      // first matching key line in it
  std::optional<std::string_view> value;
};

Location Locate(std::string_view content, std::string_view section, std::string_view key) {
  Location where;
  where.lines = SplitLines(content);
  section = Trim(section);
  key = Trim(key);
  for (std::size_t i = 0; i < where.lines.size(); ++i) {
    const Line& line = where.lines[i];
    const Parsed parsed = Parse(content.substr(line.begin, line.end - line.begin));
    if (parsed.kind == Kind::kSection) {
      if (where.section) break;
      if (SameName(parsed.name, section)) where.section = where.last_entry = i;
    } else if (where.section && parsed.kind == Kind::kEntry) {
      where.last_entry = i;
      if (!where.key && parsed.has_equals && SameName(parsed.name, key)) {
        where.key = i;
        where.value = parsed.value;
      }
    }
  }
  return where;
}

std::string Unquote(std::string_view value) {
  if (value.size() >= 2 && value.front() == value.back() &&
      (value.front() == '"' || value.front() == '\'')) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

std::string_view LineEndOf(std::string_view content) {
  const std::size_t newline = content.find('\n');
  if (newline != std::string_view::npos && newline > 0 && content[newline - 1] == '\r') {
    return "\r\n";
  }
  return "\n";
}

bool HasLineEnd(std::string_view text) {
  return std::find_if(text.begin(), text.end(), IsLineEnd) != text.end();
}

std::string Entry(std::string_view key, std::string_view value) {
  return std::string(key) + "=" + std::string(value);
}

}  // namespace

std::optional<std::string> FindValue(std::string_view content, std::string_view section,
                                     std::string_view key) {
  const Location where = Locate(content, section, key);
  if (!where.value) return std::nullopt;
  return Unquote(*where.value);
}

bool IsWritableEntry(std::string_view section, std::string_view key, std::string_view value) {
  const std::string_view name = Trim(key);
  return !HasLineEnd(section) && section.find(']') == std::string_view::npos && !HasLineEnd(key) &&
         !name.empty() && name.find('=') == std::string_view::npos && name.front() != '[' &&
         name.front() != ';' && !HasLineEnd(value);
}

std::string WithValue(std::string_view content, std::string_view section, std::string_view key,
                      std::string_view value) {
  const Location where = Locate(content, section, key);
  const std::string_view line_end = LineEndOf(content);
  std::string result(content);
  if (where.key) {
    const Line& line = where.lines[*where.key];
    return result.replace(line.begin, line.end - line.begin, Entry(key, value));
  }
  if (where.section) {
    const Line& line = where.lines[where.last_entry];
    std::string added = Entry(key, value) + std::string(line_end);
    // The section's last line was the file's last, without a line end.
    if (line.next == line.end) added.insert(0, line_end);
    return result.insert(line.next, added);
  }
  if (!result.empty() && result != kByteOrderMark && !IsLineEnd(result.back())) {
    result += line_end;
  }
  return result + "[" + std::string(section) + "]" + std::string(line_end) + Entry(key, value) +
         std::string(line_end);
}

std::int32_t GetString(std::string_view section, std::string_view key,
                       std::string_view default_value, char* buffer, std::int32_t size,
                       std::string_view path) {
  if (buffer == nullptr || size <= 0) return 0;
  std::string content;
  std::optional<std::string> value;
  if (files::ReadWholeFile(std::string(path), content) == files::ReadResult::kRead) {
    value = FindValue(content, section, key);
  }
  if (!value) {
    // As Windows does: trailing blanks of a default do not count.
    while (!default_value.empty() && IsBlank(default_value.back())) default_value.remove_suffix(1);
    value = std::string(default_value);
  }
  const std::size_t count = std::min(value->size(), static_cast<std::size_t>(size) - 1);
  std::memcpy(buffer, value->data(), count);
  buffer[count] = '\0';
  return static_cast<std::int32_t>(count);
}

bool WriteString(std::string_view section, std::string_view key, std::string_view value,
                 std::string_view path) {
  const std::string native(path);
  if (native.empty() || !IsWritableEntry(section, key, value)) return false;
  std::string content;
  if (files::ReadWholeFile(native, content) == files::ReadResult::kFailed) return false;
  return files::ReplaceFileAtomically(native, WithValue(content, section, key, value));
}

}  // namespace lorvex::ini
