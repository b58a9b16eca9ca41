// Reading and editing initialization-file text. Edits touch only the bytes
// of the one line they change or add, so a user's layout, comments and line
// ends survive every start of the program.
#include "platform/ini.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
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
// line begins (equal to `end` for a last line without a line end). CRLF, LF
// and a lone CR each end a line.
struct Line {
  std::size_t begin;
  std::size_t end;
  std::size_t next;
};

std::size_t FirstLineBegin(std::string_view content) {
  return content.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
}

// Where memchr found a byte, counted from `data`.
std::size_t OffsetOf(const void* found, const char* data) {
  return static_cast<std::size_t>(static_cast<const char*>(found) - data);
}

// The line that starts at `begin` (< content.size()), its end found with
// memchr, so that a long line costs no more than a pass over its bytes.
Line LineAt(std::string_view content, std::size_t begin) {
  const char* const data = content.data();
  const std::size_t size = content.size();
  const void* newline = std::memchr(data + begin, '\n', size - begin);
  const std::size_t lf = newline != nullptr ? OffsetOf(newline, data) : size;
  const void* cr = std::memchr(data + begin, '\r', lf - begin);
  const std::size_t end = cr != nullptr ? OffsetOf(cr, data) : lf;
  std::size_t next = end;
  if (next < size) next += data[next] == '\r' && next + 1 < size && data[next + 1] == '\n' ? 2 : 1;
  return {begin, end, next};
}

// The first line at or after `begin` (a line start) whose first non-blank
// character is `[`, or content.size(). Until the section is found only such
// lines matter, and memchr passes over all the others (blank lines,
// comments, other keys) at the speed of memory.
std::size_t NextBracketLine(std::string_view content, std::size_t begin) {
  const char* const data = content.data();
  for (std::size_t from = begin; from < content.size();) {
    const void* found = std::memchr(data + from, '[', content.size() - from);
    if (found == nullptr) break;
    const std::size_t bracket = OffsetOf(found, data);
    std::size_t line = bracket;
    while (line > begin && IsBlank(data[line - 1])) --line;
    if (line == begin || IsLineEnd(data[line - 1])) return line;
    from = bracket + 1;
  }
  return content.size();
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
// Only these lines are kept, so that a long file costs no memory beyond its
// text.
struct Location {
  std::optional<Line> section;  // header line of the first match
  Line last_entry{};            // last entry line of it, or its header
  std::optional<Line> key;      // first matching key line in it
  std::optional<std::string_view> value;
};

Location Locate(std::string_view content, std::string_view section, std::string_view key) {
  Location where;
  section = Trim(section);
  key = Trim(key);
  for (std::size_t begin = FirstLineBegin(content); begin < content.size();) {
    if (!where.section) {
      begin = NextBracketLine(content, begin);
      if (begin == content.size()) break;
    }
    const Line line = LineAt(content, begin);
    begin = line.next;
    const Parsed parsed = Parse(content.substr(line.begin, line.end - line.begin));
    if (parsed.kind == Kind::kSection) {
      if (where.section) break;
      if (SameName(parsed.name, section)) where.section = where.last_entry = line;
    } else if (where.section && parsed.kind == Kind::kEntry) {
      where.last_entry = line;
      if (parsed.has_equals && SameName(parsed.name, key)) {
        // The first key wins; nothing after it matters.
        where.key = line;
        where.value = parsed.value;
        break;
      }
    }
  }
  return where;
}

std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && value.front() == value.back() &&
      (value.front() == '"' || value.front() == '\'')) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

// A text without any line end takes the system's own: Windows' editors and
// tools expect CRLF there.
#ifdef _WIN32
constexpr std::string_view kSystemLineEnd = "\r\n";
#else
constexpr std::string_view kSystemLineEnd = "\n";
#endif

// The file's own line end: that of its first line that has one (the
// system's for a text without any).
std::string_view LineEndOf(std::string_view content) {
  const std::size_t at = content.find_first_of("\r\n");
  if (at == std::string_view::npos) return kSystemLineEnd;
  if (content[at] == '\n') return "\n";
  return at + 1 < content.size() && content[at + 1] == '\n' ? "\r\n" : "\r";
}

bool HasLineEnd(std::string_view text) {
  return std::find_if(text.begin(), text.end(), IsLineEnd) != text.end();
}

std::string Entry(std::string_view key, std::string_view value) {
  return std::string(key) + "=" + std::string(value);
}

// `content` with `length` bytes at `at` replaced by `insert`, built in one
// allocation: a long file is copied once, never twice.
std::string Spliced(std::string_view content, std::size_t at, std::size_t length,
                    std::string_view insert) {
  std::string result;
  result.reserve(content.size() - length + insert.size());
  result.append(content.substr(0, at));
  result.append(insert);
  result.append(content.substr(at + length));
  return result;
}

// One change of the text: `length` bytes at `at` become `insert`.
struct Edit {
  std::size_t at;
  std::size_t length;
  std::string insert;
};

Edit EditFor(std::string_view content, std::string_view section, std::string_view key,
             std::string_view value) {
  const Location where = Locate(content, section, key);
  const std::string_view line_end = LineEndOf(content);
  if (where.key) {
    const Line& line = *where.key;
    return {line.begin, line.end - line.begin, Entry(key, value)};
  }
  std::string added;
  std::size_t at = content.size();
  if (where.section) {
    at = where.last_entry.next;
    // The section's last line was the file's last, without a line end.
    if (where.last_entry.next == where.last_entry.end) added = line_end;
  } else {
    if (!content.empty() && content != kByteOrderMark && !IsLineEnd(content.back())) {
      added = line_end;
    }
    added += "[" + std::string(section) + "]" + std::string(line_end);
  }
  added += Entry(key, value) + std::string(line_end);
  // A lone CR before a line that is blank with LF would read as one CRLF
  // and swallow that line: the added line then ends with CRLF.
  if (line_end == "\r" && at < content.size() && content[at] == '\n') added += '\n';
  return {at, 0, added};
}

// The file's text, read into one buffer that every call reuses: a long
// file's memory is touched once per process, not once per call (fresh pages
// are what costs most).
std::string& FileText() {
  static std::string text;
  return text;
}

// The writes of one file that have not reached it yet, in their order.
struct PendingWrite {
  std::string section;
  std::string key;
  std::string value;
};

struct Pending {
  std::string path;
  std::vector<PendingWrite> writes;
};

Pending& Queue() {
  static Pending pending;
  return pending;
}

// Room for the file and every line the writes may add, taken before the
// read: the edits then never move a long file to a larger buffer.
void ReserveFor(const std::string& path, const std::vector<PendingWrite>& writes,
                std::string& text) {
  std::size_t added = 0;
  for (const PendingWrite& write : writes) {
    added += write.section.size() + write.key.size() + write.value.size() + 8;
  }
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  text.clear();
  // Usually no more than the reads have left it (their files plus a page).
  if (!error && size < SIZE_MAX - added) text.reserve(static_cast<std::size_t>(size) + added);
}

// One read, every write applied in order to the text in memory, one
// replacement of the file.
bool Commit(const std::string& path, const std::vector<PendingWrite>& writes, std::string* why) {
  std::string& text = FileText();
  ReserveFor(path, writes, text);
  const files::ReadResult read = files::ReadWholeFile(path, text);
  if (read != files::ReadResult::kRead && read != files::ReadResult::kAbsent) {
    files::ProbeFile(path, why);
    return false;
  }
  bool changed = false;
  for (const PendingWrite& write : writes) {
    const Edit edit = EditFor(text, write.section, write.key, write.value);
    if (std::string_view(text).substr(edit.at, edit.length) == edit.insert) continue;
    text.replace(edit.at, edit.length, edit.insert);
    changed = true;
  }
  // The same bytes again: the file is not rewritten (a long file costs a
  // full write and a flush to disk), but the answer is the one a write
  // would give.
  if (!changed) return files::MayReplace(path, why);
  return files::ReplaceFileAtomically(path, {text}, why);
}

void FlushAtExit() { Flush(); }

}  // namespace

std::optional<std::string> FindValue(std::string_view content, std::string_view section,
                                     std::string_view key) {
  const Location where = Locate(content, section, key);
  if (!where.value) return std::nullopt;
  return std::string(Unquote(*where.value));
}

bool IsWritableEntry(std::string_view section, std::string_view key, std::string_view value) {
  const std::string_view name = Trim(key);
  return !HasLineEnd(section) && section.find(']') == std::string_view::npos && !HasLineEnd(key) &&
         !name.empty() && name.find('=') == std::string_view::npos && name.front() != '[' &&
         name.front() != ';' && !HasLineEnd(value);
}

std::string WithValue(std::string_view content, std::string_view section, std::string_view key,
                      std::string_view value) {
  const Edit edit = EditFor(content, section, key, value);
  return Spliced(content, edit.at, edit.length, edit.insert);
}

std::int32_t GetString(std::string_view section, std::string_view key,
                       std::string_view default_value, char* buffer, std::int32_t size,
                       std::string_view path, files::ReadResult* read) {
  if (buffer == nullptr || size <= 0) return 0;
  // A read sees every write made before it.
  Flush();
  std::string& content = FileText();
  const files::ReadResult result = files::ReadWholeFile(std::string(path), content);
  if (read != nullptr) *read = result;
  // A view into the file's text, not a copy: a long value costs no more.
  std::optional<std::string_view> value;
  if (result == files::ReadResult::kRead) value = Locate(content, section, key).value;
  if (value) {
    value = Unquote(*value);
  } else {
    // As Windows does: trailing blanks of a default do not count.
    while (!default_value.empty() && IsBlank(default_value.back())) default_value.remove_suffix(1);
    value = default_value;
  }
  const std::size_t count = std::min(value->size(), static_cast<std::size_t>(size) - 1);
  std::memcpy(buffer, value->data(), count);
  buffer[count] = '\0';
  return static_cast<std::int32_t>(count);
}

bool WriteString(std::string_view section, std::string_view key, std::string_view value,
                 std::string_view path) {
  return QueueString(section, key, value, path) && Flush(path);
}

bool QueueString(std::string_view section, std::string_view key, std::string_view value,
                 std::string_view path, std::string* why) {
  const std::string native(path);
  if (native.empty() || !IsWritableEntry(section, key, value)) {
    if (why != nullptr)
      *why = native.empty() ? "there is no file name" : "the entry is not writable";
    return false;
  }
  Pending& pending = Queue();
  if (!pending.writes.empty() && pending.path != native) Flush();
  // Judged as the write itself would be: a file this process may read (or
  // none yet) that it may replace.
  const files::ReadResult state = files::ProbeFile(native, why);
  if (state != files::ReadResult::kRead && state != files::ReadResult::kAbsent) return false;
  if (!files::MayReplace(native, why)) return false;
  static const bool flushed_at_exit = std::atexit(FlushAtExit) == 0;
  (void)flushed_at_exit;
  pending.path = native;
  pending.writes.push_back({std::string(section), std::string(key), std::string(value)});
  return true;
}

bool Flush(std::string_view path, std::string* why) {
  Pending& pending = Queue();
  if (pending.writes.empty() || (!path.empty() && path != pending.path)) return true;
  const std::string file = std::move(pending.path);
  const std::vector<PendingWrite> writes = std::move(pending.writes);
  pending.path.clear();
  pending.writes.clear();
  return Commit(file, writes, why);
}

}  // namespace lorvex::ini
