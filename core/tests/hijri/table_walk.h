#pragma once
// The published Umm al-Qura month lengths walked by hand, and the tabular Islamic calendar
// beyond them: the oracle that ICU's calendar must agree with, so that an ICU whose table
// moves fails loudly. Test and benchmark code only.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "conversion/hijri/hijri.h"

namespace kimbet::conversion::hijri::oracle {

// Three hexadecimal digits per year from AH 1300 to 1600; bit k - 1 of a year's number
// (the first digit most significant) set when month k has 30 days, clear for 29.
inline constexpr std::string_view kMonthLengths =
    "5552ab9372b657636cb55aaa95649e"  // 1300-1309
    "95d2ba5b53aab4ba9652e2ad56db5a"  // 1310-1319
    "752f25e8ad16a56ab56b4da9b92b25"  // 1320-1329
    "64ba9b35a6d95d4da5d4aa95536975"  // 1330-1339
    "2f46e96d46a953525d4bd9ba3b4b69"  // 1340-1349
    "b2aa554ada5d2da6d9eaae94d2ac56"  // 1350-1359
    "4aea6d56ad55d4aa9352ba5b53a6b5"  // 1360-1369
    "ea9d52d29a554ad56daea6e4ed1da2"  // 1370-1379
    "aaa95a2da5b9bb27646c95552ab4db"  // 1380-1389
    "aba5b4da9d52aa592d26d8ed2daad5"  // 1390-1399
    "aa5a4b4979372b6975d69d52c9592b"  // 1400-1409
    "25b4db9d55d2da5d4aa9554daad3aa"  // 1410-1419
    "bd2bc4b89a9552d5adb6a6d4dc9d92"  // 1420-1429
    "aa69562ae56d36ab55aaa94d49d95d"  // 1430-1439
    "2ba5b55aad55a9a92e26e55dada6d4"  // 1440-1449
    "6a5b27a4d4ad56db5a754f49e92d26"  // 1450-1459
    "a563566b5baab92b2568ba9b55aada"  // 1460-1469
    "5b4da9b52a9a536276575af26d46a9"  // 1470-1479
    "5552ad4bd9ba574b69b52a9552da5d"  // 1480-1489
    "4daad96b2e95e2ac9692eaad56ad65"  // 1490-1499
    "d4ad1562bc5b53a6b5db2d64d29a55"  // 1500-1509
    "4ad96daea6e8ed1da4d4aa6a2da5b9"  // 1510-1519
    "b72b686d16554ab95b2ba5b5da9d52"  // 1520-1529
    "ca694e46e95d4daad5aaaa4d49b937"  // 1530-1539
    "4b6975d6ad52aa594b2ab55bad95d2"  // 1540-1549
    "dc5d92b25555ab55b4ba97a2745593"  // 1550-1559
    "aab4d69d65d2ba5b4aa954ad15d2dd"  // 1560-1569
    "9da5b45a952d25b8b717656db6aaca"  // 1570-1579
    "a9652b15b2bb5b6daab94d46a8d52d"  // 1580-1589
    "a9d55a755749f13e4aa965566b5baa"  // 1590-1599
    "b94";                            // 1600

// Muharram of AH 1300: 12 November 1882.
inline constexpr std::int64_t kTableStart = 2408762;

inline std::int64_t floor_div(std::int64_t n, std::int64_t d) {
  return n / d - ((n % d != 0) && ((n < 0) != (d < 0)) ? 1 : 0);
}

// The tabular calendar: year 1 begins on 16 July 622 (Julian), 11 leap years in 30.
inline Date arithmetic(std::int64_t julian) {
  const auto first_day = [](std::int64_t year) {
    return 354 * year + floor_div(11 * year + 3, 30) + 1948086;
  };
  std::int64_t year = floor_div(30 * julian - 58442554, 10631);
  if (julian < first_day(year)) --year;
  for (std::int64_t month = 12;; --month) {
    const std::int64_t start = first_day(year) + floor_div(295 * month - 286, 10);
    if (start <= julian) {
      return {year, static_cast<std::uint32_t>(month),
              static_cast<std::uint32_t>(julian - start + 1)};
    }
  }
}

inline constexpr std::size_t kMonths = 12 * kMonthLengths.size() / 3;

// The length of the table's month `index` (0: Muharram of AH 1300), from its digits in place.
inline std::int64_t month_length(std::size_t index) {
  unsigned value = 0;
  for (char c : kMonthLengths.substr(3 * (index / 12), 3))
    value = 16 * value + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
  return (value >> (index % 12)) & 1 ? 30 : 29;
}

inline Date table_date(std::size_t index, std::int64_t day) {
  return {1300 + static_cast<std::int64_t>(index / 12), static_cast<std::uint32_t>(index % 12 + 1),
          static_cast<std::uint32_t>(day)};
}

// The Hijri date of a Julian Day Number: month by month through the table from its first
// day; before and after the table, the tabular calendar.
inline Date walk(std::int64_t julian) {
  if (julian >= kTableStart) {
    std::int64_t start = kTableStart;
    for (std::size_t i = 0; i < kMonths; ++i) {
      const std::int64_t length = month_length(i);
      if (julian < start + length) return table_date(i, julian - start + 1);
      start += length;
    }
  }
  return arithmetic(julian);
}

// walk() of every day from `first` to `last`, going through the table once.
inline std::vector<Date> walk_days(std::int64_t first, std::int64_t last) {
  std::vector<Date> out;
  std::size_t index = 0;
  std::int64_t start = kTableStart;
  for (std::int64_t julian = first; julian <= last; ++julian) {
    while (index < kMonths && julian >= start + month_length(index)) start += month_length(index++);
    out.push_back(julian < kTableStart || index == kMonths ? arithmetic(julian)
                                                           : table_date(index, julian - start + 1));
  }
  return out;
}

}  // namespace kimbet::conversion::hijri::oracle
