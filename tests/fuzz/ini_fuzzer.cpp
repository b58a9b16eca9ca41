// libFuzzer target over the ini layer: one write of one key into a real file
// in a directory of its own, then the file's invariants.
//
// Input: section NUL key NUL value NUL flags content. Bit 0 of the flags
// byte: there is no file (the content is ignored). NUL cannot reach the
// layer through the profile functions' C strings, so the names and the value
// hold none; the content may.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ini.h"

namespace {

namespace fs = std::filesystem;

// The texts of the case at hand, shown when an invariant breaks.
std::string shown_before, shown_after;

std::string Escaped(const std::string& text) {
  std::string escaped;
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\r') {
      escaped += "\\r";
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      escaped += hex;
    } else {
      escaped += static_cast<char>(c);
    }
  }
  return escaped;
}

[[noreturn]] void Fail(const char* invariant) {
  std::fprintf(stderr, "invariant broken: %s\nbefore: %s\nafter:  %s\n", invariant,
               Escaped(shown_before).c_str(), Escaped(shown_after).c_str());
  std::abort();
}

void Check(bool holds, const char* invariant) {
  if (!holds) Fail(invariant);
}

const fs::path& Directory() {
  static const fs::path directory = [] {
    const char* base = std::getenv("LORVEX_FUZZ_DIR");
    std::string pattern = (fs::path(base != nullptr ? base : fs::temp_directory_path().c_str()) /
                           "lorvex-fuzz-XXXXXX")
                              .string();
    if (::mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp");
    return fs::path(pattern);
  }();
  return directory;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Listing() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Directory())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The lines of a text with their line ends (CRLF, LF or a lone CR), a
// byte-order mark counted as part of the first line.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find_first_of("\r\n", begin);
    if (end == std::string_view::npos) {
      end = text.size();
    } else {
      end += text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    }
    lines.emplace_back(text.substr(begin, end - begin));
    begin = end;
  }
  return lines;
}

std::string_view WithoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// What reading gives back of a written value: blanks around it dropped, then
// one pair of matching quotes.
std::string ReadBack(std::string_view value) {
  value = Trimmed(value);
  if (value.size() >= 2 && value.front() == value.back() &&
      (value.front() == '"' || value.front() == '\'')) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

// Every (section, key) name pair the text could be asked for.
std::vector<std::pair<std::string, std::string>> Names(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> names;
  std::string section;
  for (const std::string& line : Lines(text)) {
    const std::string_view body = Trimmed(WithoutLineEnd(line));
    if (body.empty() || body.front() == ';') continue;
    if (body.front() == '[') {
      section = std::string(Trimmed(body.substr(1, body.find(']') - 1)));
    } else if (body.find('=') != std::string_view::npos) {
      names.emplace_back(section, std::string(Trimmed(body.substr(0, body.find('=')))));
    }
    if (names.size() >= 64) break;
  }
  return names;
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
           return lower(x) == lower(y);
         });
}

// The old lines are all in the new text, byte for byte and in order; what
// the new text has more is the written key's line (and a new section's
// header), and the old last line may have gained a line end.
void CheckLinesKept(const std::string& before, const std::string& after, bool replaced) {
  std::vector<std::string> old_lines = Lines(before);
  const std::vector<std::string> new_lines = Lines(after);
  if (replaced) {
    Check(old_lines.size() == new_lines.size(), "a replaced key keeps the line count");
    std::size_t changed = 0;
    for (std::size_t i = 0; i < old_lines.size(); ++i) {
      if (old_lines[i] == new_lines[i]) continue;
      ++changed;
      Check(old_lines[i].substr(WithoutLineEnd(old_lines[i]).size()) ==
                new_lines[i].substr(WithoutLineEnd(new_lines[i]).size()),
            "a replaced line keeps its line end");
    }
    Check(changed <= 1, "only the written key's line changes");
    return;
  }
  Check(new_lines.size() >= old_lines.size() + 1 && new_lines.size() <= old_lines.size() + 2,
        "a new key adds its line (and a section header)");
  std::size_t o = 0, n = 0, added = 0;
  while (n < new_lines.size()) {
    if (o < old_lines.size() && old_lines[o] == new_lines[n]) {
      ++o, ++n;
    } else if (o + 1 == old_lines.size() && WithoutLineEnd(old_lines[o]) == old_lines[o] &&
               new_lines[n].compare(0, old_lines[o].size(), old_lines[o]) == 0 &&
               WithoutLineEnd(new_lines[n]) == old_lines[o]) {
      ++o, ++n;  // the last line gained a line end: a line was added after it
    } else {
      ++added, ++n;
    }
  }
  Check(o == old_lines.size(), "every old line is kept, in order");
  Check(added == new_lines.size() - old_lines.size(), "only the new lines are new");
}

void Run(std::string_view section, std::string_view key, std::string_view value, bool no_file,
         std::string_view content) {
  const fs::path file = Directory() / "Lorvex.ini";
  std::error_code ignored;
  fs::remove(file, ignored);
  if (!no_file) std::ofstream(file, std::ios::binary) << content;
  const std::string before = no_file ? std::string() : std::string(content);
  const std::vector<std::string> listing = Listing();

  const bool written = lorvex::ini::WriteString(section, key, value, file.string());
  const std::string after = ReadAll(file);
  shown_before = before;
  shown_after = after;
  Check(Listing() == (written ? std::vector<std::string>{"Lorvex.ini"} : listing),
        "no stray files");
  if (!written) {
    Check(after == before, "a failed write changes nothing");
    return;
  }
  const std::optional<std::string> read = lorvex::ini::FindValue(after, section, key);
  Check(read && *read == ReadBack(value), "a successful write reads back");
  std::vector<char> buffer(value.size() + 2);
  const std::int32_t count = lorvex::ini::GetString(
      section, key,
      "\x01"
      "absent",
      buffer.data(), static_cast<std::int32_t>(buffer.size()), file.string());
  Check(std::string(buffer.data(), static_cast<std::size_t>(count)) == ReadBack(value),
        "the profile function reads the written value back");

  const bool replaced = lorvex::ini::FindValue(before, section, key).has_value();
  const bool bom = before.starts_with("\xEF\xBB\xBF");
  Check(after.starts_with("\xEF\xBB\xBF") == bom || (before.empty() && !bom),
        "a byte-order mark stays");
  const std::size_t skip = bom ? 3 : 0;
  CheckLinesKept(before.substr(skip), after.substr(skip), replaced);
  for (const auto& [s, k] : Names(before + "\n" + after)) {
    if (SameName(Trimmed(s), Trimmed(section)) && SameName(Trimmed(k), Trimmed(key))) continue;
    Check(lorvex::ini::FindValue(before, s, k) == lorvex::ini::FindValue(after, s, k),
          "every other key reads as before");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view fields[3];
  std::size_t at = 0;
  for (std::string_view& field : fields) {
    const std::size_t nul = input.find('\0', at);
    if (nul == std::string_view::npos) return 0;
    field = input.substr(at, nul - at);
    at = nul + 1;
  }
  if (at >= input.size()) return 0;
  const bool no_file = (input[at] & 1) != 0;
  Run(fields[0], fields[1], fields[2], no_file, input.substr(at + 1));
  return 0;
}
