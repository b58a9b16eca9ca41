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
    if (value.size() > longest && longest > kEllipsis.size()) {
      const std::size_t kept = longest - kEllipsis.size();
      shortened.append(value.substr(0, kept - kept / 2));
      shortened.append(kEllipsis);
      shortened.append(value.substr(value.size() - kept / 2));
    } else {
      shortened.append(value);
    }
    at = end;
  }
  shortened.append(report.substr(at));
  return shortened;
}

std::string WrapText(std::string_view text, std::size_t columns) {
  if (columns == 0) columns = 1;
  std::string wrapped;
  std::size_t line = 0;  // characters on the current line
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '\n') {
      wrapped += '\n';
      line = 0;
      ++at;
      continue;
    }
    std::size_t end = text.find_first_of(" \n", at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(at, end - at);
    if (line > 0 && line + 1 + word.size() > columns) {
      wrapped += '\n';
      line = 0;
    } else if (line > 0) {
      wrapped += ' ';
      ++line;
    }
    while (word.size() > columns - line) {
      wrapped.append(word.substr(0, columns - line));
      wrapped += '\n';
      word.remove_prefix(columns - line);
      line = 0;
    }
    wrapped.append(word);
    line += word.size();
    at = end < text.size() && text[end] == ' ' ? end + 1 : end;
  }
  return wrapped;
}

}  // namespace lorvex
