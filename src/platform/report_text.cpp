// Shortening and wrapping the error report for a dialog.
#include "platform/report_text.h"

namespace lorvex {
namespace {

constexpr std::string_view kEllipsis = "...";

// The quote that closes a value starting at `from`: one followed by a blank,
// a closing bracket or punctuation, or the end of the text.
std::size_t ClosingQuote(std::string_view report, std::size_t from) {
  for (std::size_t at = report.find('"', from); at != std::string_view::npos;
       at = report.find('"', at + 1)) {
    if (at + 1 == report.size() ||
        std::string_view(" ).,;").find(report[at + 1]) != std::string_view::npos) {
      return at;
    }
  }
  return report.size();
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The byte position after the first `count` characters of `text`.
std::size_t Characters(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (; at < text.size() && count > 0; --count) {
    ++at;
    while (at < text.size() && IsContinuation(text[at])) ++at;
  }
  return at;
}

std::size_t CountCharacters(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += !IsContinuation(c);
  return count;
}

}  // namespace

std::string ShortenValues(std::string_view report, std::size_t longest) {
  constexpr std::string_view kOpening = "= \"";
  std::string shortened;
  std::size_t at = 0;
  for (std::size_t open = report.find(kOpening); open != std::string_view::npos;
       open = report.find(kOpening, at)) {
    const std::size_t begin = open + kOpening.size();
    const std::size_t end = ClosingQuote(report, begin);
    shortened.append(report.substr(at, begin - at));
    const std::string_view value = report.substr(begin, end - begin);
    const std::size_t characters = CountCharacters(value);
    if (characters > longest && longest > kEllipsis.size()) {
      const std::size_t kept = longest - kEllipsis.size();
      shortened.append(value.substr(0, Characters(value, kept - kept / 2)));
      shortened.append(kEllipsis);
      shortened.append(value.substr(Characters(value, characters - kept / 2)));
    } else {
      shortened.append(value);
    }
    at = end;
  }
  shortened.append(report.substr(at));
  return shortened;
}

std::string WrapText(std::string_view text, std::size_t columns) {
  const int width = static_cast<int>(columns == 0 ? 1 : columns);
  return WrapToWidth(
      text, width, [](std::string_view piece) { return static_cast<int>(CountCharacters(piece)); });
}

std::string WrapToWidth(std::string_view text, int width,
                        const std::function<int(std::string_view)>& width_of) {
  std::string wrapped;
  std::string line;
  const auto end_line = [&] {
    wrapped += line;
    wrapped += '\n';
    line.clear();
  };
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '\n') {
      end_line();
      ++at;
      continue;
    }
    std::size_t end = text.find_first_of(" \n", at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(at, end - at);
    if (!line.empty() && width_of(line + ' ' + std::string(word)) > width) {
      end_line();
    } else if (!line.empty()) {
      line += ' ';
    }
    // A word wider than a line: as many whole characters as fit, at least one.
    while (width_of(line + std::string(word)) > width) {
      std::size_t fits = Characters(word, 1);
      for (std::size_t next = fits; next < word.size();) {
        next = fits + Characters(word.substr(fits), 1);
        if (width_of(line + std::string(word.substr(0, next))) > width) break;
        fits = next;
      }
      line.append(word.substr(0, fits));
      word.remove_prefix(fits);
      if (word.empty()) break;
      end_line();
    }
    line.append(word);
    at = end < text.size() && text[end] == ' ' ? end + 1 : end;
  }
  wrapped += line;
  return wrapped;
}

}  // namespace lorvex
