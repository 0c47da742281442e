#pragma once
// The date line of an export: the front matter's "date" written as the template's date style
// writes dates, in the calendar and with the digits of the document's language. Patterns
// hold "{yyyy}" (the year, a minus sign if negative), "{mm}" and "{m}" (the month with and
// without a leading zero), "{month}" (its name, or its number), "{dd}" and "{d}" (the day);
// all other text is copied.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/templates/template.h"

namespace kimbet::conversion::templates {

// The Arabic names of the Hijri months, Muharram first.
inline constexpr std::array<std::string_view, 12> HIJRI_MONTHS = {
    "محرم", "صفر",   "ربيع الأول", "ربيع الآخر", "جمادى الأولى", "جمادى الآخرة",
    "رجب",  "شعبان", "رمضان",      "شوال",       "ذو القعدة",    "ذو الحجة",
};

// What the date line takes from the language's typography rules (these defaults without).
struct DateRules {
  std::string_view calendar = "gregory";  // "gregory", "buddhist", "islamic-umalqura"
  std::string_view digits = "latn";       // "latn", "arab", "arabext", "thai"
  bool day_first = false;
};

// The line, or none without a style, without a date or for a date that does not read: after
// trimming white space and then quote marks from both ends, the first 10 bytes must read
// year-month-day (each part digits, led by at most one "+"; the year within 32 bits signed,
// month and day unsigned; month 1 to 12, day 1 to 31) and an 11th byte may not fall inside a
// character. A day past its month's end is written as given (and counts on in Umm al-Qura).
std::optional<std::string> format_date(const std::optional<DateStyle>& style,
                                       std::optional<std::string_view> date,
                                       const DateRules& rules);

}  // namespace kimbet::conversion::templates
