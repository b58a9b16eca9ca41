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

// The length of the well-formed UTF-8 sequence at the start of `text`, or
// 0 when its first byte starts none (overlong forms, surrogates and code
// points beyond U+10FFFF are not UTF-8).
std::size_t SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char least = 0x80, most = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) least = 0xA0;
    if (lead == 0xED) most = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) least = 0x90;
    if (lead == 0xF4) most = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < least || byte(1) > most) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!IsContinuation(text[i])) return 0;
  }
  return length;
}

// Where a cut at or before byte `at` of valid UTF-8 keeps every character whole.
std::size_t BackToCharacter(std::string_view text, std::size_t at) {
  if (at >= text.size()) return text.size();
  while (at > 0 && IsContinuation(text[at])) --at;
  return at;
}

}  // namespace

std::string ValidUtf8(std::string_view text) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string valid;
  valid.reserve(text.size());
  while (!text.empty()) {
    const std::size_t length = SequenceLength(text);
    if (length == 0) {
      valid.append(kReplacement);
      text.remove_prefix(1);
    } else {
      valid.append(text.substr(0, length));
      text.remove_prefix(length);
    }
  }
  return valid;
}

std::string ShortenMiddle(std::string_view text, std::size_t longest, TextUnit unit) {
  if (unit == TextUnit::kCharacters) {
    const std::size_t characters = CountCharacters(text);
    if (characters <= longest || longest <= kEllipsis.size()) return std::string(text);
    const std::size_t kept = longest - kEllipsis.size();
    return std::string(text.substr(0, Characters(text, kept - kept / 2))) + std::string(kEllipsis) +
           std::string(text.substr(Characters(text, characters - kept / 2)));
  }
  if (text.size() <= longest) return std::string(text);
  if (longest <= kEllipsis.size())
    return std::string(text.substr(0, BackToCharacter(text, longest)));
  const std::size_t kept = longest - kEllipsis.size();
  std::size_t tail = text.size() - kept / 2;
  while (tail < text.size() && IsContinuation(text[tail])) ++tail;
  return std::string(text.substr(0, BackToCharacter(text, kept - kept / 2))) +
         std::string(kEllipsis) + std::string(text.substr(tail));
}

std::string ShortenValues(std::string_view report, std::size_t longest) {
  constexpr std::string_view kOpening = "= \"";
  std::string shortened;
  std::size_t at = 0;
  for (std::size_t open = report.find(kOpening); open != std::string_view::npos;
       open = report.find(kOpening, at)) {
    const std::size_t begin = open + kOpening.size();
    const std::size_t end = ClosingQuote(report, begin);
    shortened.append(report.substr(at, begin - at));
    shortened.append(ShortenMiddle(report.substr(begin, end - begin), longest));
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
