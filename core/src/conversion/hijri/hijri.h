#pragma once
// The Hijri date of a Gregorian day as Saudi Arabia's Umm al-Qura calendar fixes it (the
// published month lengths of AH 1300 to 1600, the tabular Islamic calendar outside them),
// through ICU's "islamic-umalqura" calendar.

#include <cstdint>
#include <optional>

namespace kimbet::conversion::hijri {

struct Date {
  std::int64_t year;
  std::uint32_t month;  // 1 (Muharram) to 12
  std::uint32_t day;    // 1 to 30
  friend bool operator==(const Date&, const Date&) = default;
};

// The Julian Day Number of a day of the proleptic Gregorian calendar (never the Julian one,
// also before 1582). A day past its month's end counts on into the next month.
std::int64_t julian_day(std::int32_t year, std::uint32_t month, std::uint32_t day);

// The Umm al-Qura date of that Gregorian day, for month 1 to 12 and day 1 to 31 (a day past
// its month's end counts on: 30 February is 1 or 2 March). None only for a day beyond the
// calendar's reach of some five million years either side of now. Broken ICU data stops the
// program.
std::optional<Date> umm_al_qura(std::int32_t year, std::uint32_t month, std::uint32_t day);

}  // namespace kimbet::conversion::hijri
