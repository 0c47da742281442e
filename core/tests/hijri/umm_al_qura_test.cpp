#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/hijri/hijri.h"
#include "table_walk.h"

namespace kimbet::conversion::hijri {
namespace {

struct Gregorian {
  std::int32_t year;
  std::uint32_t month;
  std::uint32_t day;
};

TEST(JulianDay, CountsTheProlepticGregorianCalendarIn64Bits) {
  EXPECT_EQ(julian_day(1882, 11, 12), 2408762);
  EXPECT_EQ(julian_day(2000, 1, 1), 2451545);
  EXPECT_EQ(julian_day(1582, 10, 15), 2299161);  // Gregorian also before the reform
  EXPECT_EQ(julian_day(1582, 10, 4), 2299150);
  EXPECT_EQ(julian_day(-4713, 11, 24), 0);
  EXPECT_EQ(julian_day(2024, 2, 30), julian_day(2024, 3, 1));
  constexpr auto kLast = std::numeric_limits<std::int32_t>::max();
  constexpr auto kFirst = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(julian_day(kLast - 1, 12, 31) + 1, julian_day(kLast, 1, 1));
  EXPECT_EQ(julian_day(kFirst, 12, 31) + 1, julian_day(kFirst + 1, 1, 1));
}

TEST(UmmAlQura, GivesTheDatedDaysOfThePublishedCalendar) {
  const struct {
    Gregorian day;
    Date hijri;
  } cases[] = {
      {{1882, 11, 12}, {1300, 1, 1}},    // the table's first day
      {{1882, 11, 11}, {1299, 12, 29}},  // before it: the tabular calendar
      {{2023, 7, 19}, {1445, 1, 1}},    {{2024, 3, 11}, {1445, 9, 1}},
      {{2024, 4, 10}, {1445, 10, 1}},   {{2024, 6, 7}, {1445, 12, 1}},
      {{2024, 7, 7}, {1446, 1, 1}},     {{2000, 1, 1}, {1420, 9, 24}},
      {{1900, 1, 1}, {1317, 8, 29}},    {{2174, 11, 25}, {1600, 12, 30}},  // the table's last day
      {{2174, 11, 26}, {1601, 1, 1}},   {{2024, 2, 30}, {1445, 8, 20}},    // counts on into March
      {{2024, 3, 1}, {1445, 8, 20}},    {{2024, 2, 31}, {1445, 8, 21}},
      {{1800, 1, 1}, {1214, 8, 4}},
  };
  for (const auto& [day, hijri] : cases) {
    SCOPED_TRACE(::testing::Message() << day.year << "-" << day.month << "-" << day.day);
    EXPECT_EQ(umm_al_qura(day.year, day.month, day.day), hijri);
    EXPECT_EQ(oracle::walk(julian_day(day.year, day.month, day.day)), hijri);
  }
}

std::uint32_t days_in(std::int32_t year, std::uint32_t month) {
  const std::int64_t next =
      month == 12 ? julian_day(year + 1, 1, 1) : julian_day(year, month + 1, 1);
  return static_cast<std::uint32_t>(next - julian_day(year, month, 1));
}

// Every day from 1800 to 2300: the whole published table and years of the tabular calendar
// on both sides.
TEST(UmmAlQura, AgreesWithTheTableWalkDayByDay) {
  const std::int64_t first = julian_day(1800, 1, 1);
  const std::vector<Date> walked = oracle::walk_days(first, julian_day(2300, 12, 31));
  int disagreements = 0;
  for (std::int32_t year = 1800; year <= 2300; ++year) {
    for (std::uint32_t month = 1; month <= 12; ++month) {
      for (std::uint32_t day = 1; day <= days_in(year, month); ++day) {
        const auto julian = static_cast<std::size_t>(julian_day(year, month, day) - first);
        if (umm_al_qura(year, month, day) == walked.at(julian)) continue;
        if (++disagreements <= 5) ADD_FAILURE() << year << "-" << month << "-" << day;
      }
    }
  }
  EXPECT_EQ(disagreements, 0);
  // The walk across the table gives what the walk of each day gives.
  for (std::size_t i = 0; i < walked.size(); i += 997) {
    EXPECT_EQ(walked[i], oracle::walk(first + static_cast<std::int64_t>(i)));
  }
}

// Far from the table the tabular calendar alone decides: sampled years from 0 to 999,999
// (the largest a date line can write), at the ends and the middle of the year.
TEST(UmmAlQura, AgreesWithTheTabularCalendarInFarYears) {
  for (std::int32_t year = 0; year <= 999'999; year += 49'999) {
    for (const Gregorian day :
         {Gregorian{year, 1, 1}, Gregorian{year, 6, 30}, Gregorian{year, 12, 31}}) {
      SCOPED_TRACE(::testing::Message() << day.year << "-" << day.month << "-" << day.day);
      ASSERT_EQ(umm_al_qura(day.year, day.month, day.day),
                oracle::walk(julian_day(day.year, day.month, day.day)));
    }
  }
  EXPECT_EQ(umm_al_qura(999'999, 12, 31), oracle::walk(julian_day(999'999, 12, 31)));
}

TEST(UmmAlQura, GivesNoneBeyondTheCalendarsReach) {
  EXPECT_EQ(umm_al_qura(std::numeric_limits<std::int32_t>::max(), 12, 31), std::nullopt);
  EXPECT_EQ(umm_al_qura(std::numeric_limits<std::int32_t>::min(), 1, 1), std::nullopt);
  EXPECT_NE(umm_al_qura(5'000'000, 1, 1), std::nullopt);
}

}  // namespace
}  // namespace kimbet::conversion::hijri
