/*
 * Turns a Gregorian date into an Umm al-Qura one by way of the Julian Day Number, computed here in
 * 64-bit integers. The number is set on a private clone of one shared ICU calendar, which then
 * yields the Hijri fields. A day out of range gives no date, while an ICU failure ends in the
 * fatal handler.
 */
#include "conversion/hijri/hijri.h"

#include <memory>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/utypes.h>

#include "support/fatal.h"

namespace kimbet::conversion::hijri {
namespace {

// The days ICU's calendars reach.
constexpr std::int64_t kFirstDay = -0x7F000000;
constexpr std::int64_t kLastDay = 0x7F000000;

constexpr std::string_view kBroken = "the Umm al-Qura calendar of ICU does not answer";

void check(UErrorCode status) {
  if (U_FAILURE(status)) support::fatal(kBroken, u_errorName(status));
}

// Built once; each call works on a clone, since a Calendar is not to be shared.
const icu::Calendar& prototype() {
  static const std::unique_ptr<icu::Calendar> calendar = [] {
    UErrorCode status = U_ZERO_ERROR;
    // createInstance takes ownership of the zone, and getGMT's belongs to ICU, hence the clone.
    std::unique_ptr<icu::Calendar> made(icu::Calendar::createInstance(
        icu::TimeZone::getGMT()->clone(), icu::Locale("en@calendar=islamic-umalqura"), status));
    check(status);
    // ICU may fall back to another calendar without reporting failure, so the type is compared
    // too.
    if (std::string_view(made->getType()) != "islamic-umalqura") {
      support::fatal(kBroken, made->getType());
    }
    return made;
  }();
  return *calendar;
}

}  // namespace

std::int64_t julian_day(std::int32_t year, std::uint32_t month, std::uint32_t day) {
  // Years are counted from March, which puts the leap day last: January and February give a = 1
  // and join the year before. For 2000-01-01, y = 6799 and m = 10, and the sum below is 2451545.
  const std::int64_t a = (14 - static_cast<std::int64_t>(month)) / 12;
  const std::int64_t y = static_cast<std::int64_t>(year) + 4800 - a;
  const std::int64_t m = static_cast<std::int64_t>(month) + 12 * a - 3;
  const auto floor_div = [](std::int64_t n, std::int64_t d) {
    return n / d - ((n % d != 0) && ((n < 0) != (d < 0)) ? 1 : 0);
  };
  return static_cast<std::int64_t>(day) + floor_div(153 * m + 2, 5) + 365 * y + floor_div(y, 4) -
         floor_div(y, 100) + floor_div(y, 400) - 32045;
}

std::optional<Date> umm_al_qura(std::int32_t year, std::uint32_t month, std::uint32_t day) {
  const std::int64_t julian = julian_day(year, month, day);
  if (julian < kFirstDay || julian > kLastDay) return std::nullopt;
  const std::unique_ptr<icu::Calendar> calendar(prototype().clone());
  if (!calendar) support::fatal(kBroken, "no calendar");
  calendar->clear();
  // The range check above keeps this cast to 32 bits from losing anything.
  calendar->set(UCAL_JULIAN_DAY, static_cast<std::int32_t>(julian));
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t hijri_year = calendar->get(UCAL_EXTENDED_YEAR, status);
  const std::int32_t hijri_month = calendar->get(UCAL_MONTH, status);
  const std::int32_t hijri_day = calendar->get(UCAL_DATE, status);
  check(status);
  // ICU counts months from 0.
  return Date{hijri_year, static_cast<std::uint32_t>(hijri_month + 1),
              static_cast<std::uint32_t>(hijri_day)};
}

}  // namespace kimbet::conversion::hijri
