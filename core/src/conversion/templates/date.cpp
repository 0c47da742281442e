/*
 * Writes the date line in three steps: read_day checks the front matter text and splits it into
 * numbers, format_date moves them into the wanted calendar and era, and replace_all fills the
 * pattern. with_digits runs last over the finished line, so figures typed in the pattern itself
 * change as well.
 */
#include "conversion/templates/date.h"

#include <charconv>
#include <cstddef>
#include <cstdint>

#include <fmt/format.h>

#include "conversion/hijri/hijri.h"
#include "support/unicode.h"
#include "support/utf8.h"

namespace kimbet::conversion::templates {
namespace {

struct Day {
  std::int32_t year;
  std::uint32_t month;
  std::uint32_t day;
};

// Decimal digits, led by at most one "+", that fit N.
template <class N>
std::optional<N> number(std::string_view part) {
  // std::from_chars takes no plus sign, so it is dropped here. It would take a minus sign for a
  // signed type; the digit loop below refuses that, so no part reads as negative.
  if (!part.empty() && part.front() == '+') part.remove_prefix(1);
  if (part.empty()) return std::nullopt;
  for (char c : part) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  N out{};
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), out);
  if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
  return out;
}

std::optional<Day> read_day(std::string_view text) {
  text = support::unicode::trim(text);
  // The quotes need not match, and white space inside them stays, so a quoted date with a leading
  // space does not read.
  const auto quote = [](char c) { return c == '\'' || c == '"'; };
  while (!text.empty() && quote(text.front())) text.remove_prefix(1);
  while (!text.empty() && quote(text.back())) text.remove_suffix(1);
  if (text.size() < 10) return std::nullopt;
  // A byte of the form 10xxxxxx continues a UTF-8 character, so the cut at 10 bytes would split
  // it.
  if (text.size() > 10 && (static_cast<unsigned char>(text[10]) & 0xC0) == 0x80) {
    return std::nullopt;
  }
  // "2024-03-05T10:00" is cut to "2024-03-05" and reads; "2024-3-5T10:00" is cut to "2024-3-5T1",
  // whose day "5T1" is refused.
  text = text.substr(0, 10);
  std::array<std::string_view, 3> parts;  // what follows a third "-" is ignored
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto dash = text.find('-');
    // Only the last part may lack a dash after it; it then takes the rest of the text.
    if (dash == std::string_view::npos && i + 1 < parts.size()) return std::nullopt;
    parts[i] = text.substr(0, dash);
    if (dash != std::string_view::npos) text.remove_prefix(dash + 1);
  }
  const auto year = number<std::int32_t>(parts[0]);
  const auto month = number<std::uint32_t>(parts[1]);
  const auto day = number<std::uint32_t>(parts[2]);
  if (!year || !month || !day) return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
  return Day{*year, *month, *day};
}

// The search resumes after the inserted text, so a replacement that contains `from` is not
// expanded again. `from` must not be empty, as it would match without end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Each ASCII digit as the digit of that numbering system (U+0660, U+06F0, U+0E50 onwards).
std::string with_digits(const std::string& line, std::string_view digits) {
  char32_t zero = 0;
  if (digits == "arab") zero = 0x0660;
  if (digits == "arabext") zero = 0x06F0;
  if (digits == "thai") zero = 0x0E50;
  // "latn" and every name not listed above leave the line as it is.
  if (zero == 0) return line;
  std::string out;
  out.reserve(line.size() * 2);
  // Going byte by byte works because no byte of a multi-byte UTF-8 character falls in the ASCII
  // range.
  for (char c : line) {
    if (c >= '0' && c <= '9')
      support::utf8::append(out, zero + static_cast<char32_t>(c - '0'));
    else
      out += c;
  }
  return out;
}

}  // namespace

std::optional<std::string> format_date(const std::optional<DateStyle>& style,
                                       std::optional<std::string_view> date,
                                       const DateRules& rules) {
  if (!style || !date) return std::nullopt;
  const auto read = read_day(*date);
  if (!read) return std::nullopt;
  const bool hijri = rules.calendar == "islamic-umalqura";
  std::int64_t year = read->year;
  std::uint32_t month = read->month;
  std::uint32_t day = read->day;
  std::optional<std::string_view> name;
  if (hijri) {
    const auto converted = hijri::umm_al_qura(read->year, read->month, read->day);
    if (!converted) return std::nullopt;
    year = converted->year;
    month = converted->month;
    day = converted->day;
    // The style's own names only decide whether a name is used here; the text comes from
    // HIJRI_MONTHS. With fewer names than the month's number, the number is written.
    if (style->months.size() >= month) name = HIJRI_MONTHS[month - 1];
  } else {
    // At most one of the three applies, so a Buddhist style under the Buddhist calendar is shifted
    // once. 2024 becomes 2567 in the Buddhist era and 113 in Roc; 1900 becomes -11 in Roc.
    if (style->era == Era::Buddhist) year += 543;
    if (style->era == Era::Roc) year -= 1911;
    if (style->era == Era::Gregorian && rules.calendar == "buddhist") year += 543;
    if (style->months.size() >= month) name = style->months[month - 1];
  }
  std::string line = rules.day_first && style->day_first ? *style->day_first : style->format;
  replace_all(line, "{dd}", fmt::format("{:02}", day));
  replace_all(line, "{d}", fmt::format("{}", day));
  replace_all(line, "{mm}", fmt::format("{:02}", month));
  // Filled before {m} and {yyyy}, so a month name holding one of those would have it replaced too.
  replace_all(line, "{month}", name ? std::string(*name) : fmt::format("{}", month));
  replace_all(line, "{m}", fmt::format("{}", month));
  replace_all(line, "{yyyy}", fmt::format("{}", year));
  // The mark goes after whatever the pattern ends with, and with_digits leaves it alone.
  if (hijri) line += " \u0647\u0640";
  return with_digits(line, rules.digits);
}

}  // namespace kimbet::conversion::templates
