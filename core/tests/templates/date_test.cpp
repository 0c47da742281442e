// Date lines: the placeholders, eras, calendars and digits, and the dates that give none.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/templates/catalogue.h"
#include "conversion/templates/date.h"
#include "conversion/templates/look.h"

namespace kimbet::conversion::templates {
namespace {

const std::optional<DateStyle>& style_of(const char* id) {
  const Template* found = find(id);
  EXPECT_NE(found, nullptr) << id;
  // Static, because the function returns a reference. It also keeps an unknown id from crashing
  // the cases that use it.
  static const std::optional<DateStyle> kNone;
  return found ? found->date : kNone;
}

// The defaults: as the cases show, they write Gregorian dates in Latin digits with the ordinary
// pattern.
constexpr DateRules kLatin;
constexpr DateRules kDayFirst{"gregory", "latn", true};
constexpr DateRules kArabicIndic{"gregory", "arab", false};
constexpr DateRules kUmmAlQura{"islamic-umalqura", "arab", false};
constexpr DateRules kBuddhist{"buddhist", "latn", false};

TEST(DateLine, WritesEachPatternInItsEraCalendarAndDigits) {
  // Twelve useless names and an era that would subtract 1911, to show that neither is used once
  // the calendar is Umm al-Qura: the month comes out as "رمضان" and the year as 1445.
  DateStyle hijri_names{"{d} {month} {yyyy}", {}, std::vector<std::string>(12, "x"), Era::Roc};
  // A copy, so the shared catalogue record keeps its era. Without one, the Buddhist year has to
  // come from the rules alone.
  DateStyle thai_without_era = *style_of("thai-official");
  thai_without_era.era = Era::Gregorian;
  const struct {
    // Eras shift the year: Buddhist gives 2024 + 543 = 2567, Roc gives 2024 - 1911 = 113, and year
    // 100 under Roc goes negative, to -1811. An era in the style and a Buddhist calendar in the
    // rules don't add up: the shift is made once, and Roc wins over the calendar.
    std::optional<DateStyle> style;
    // Spaces and quotes around the text are dropped first, then only ten bytes count. From
    // "+2024-+3-11" that leaves "+2024-+3-1", hence day 1. A fourth part is ignored, as in
    // "2024-3-1-9", and a plus sign before a number is accepted.
    const char* date;
    // Digits change only in the numbers that replace placeholders, not in the pattern's own text
    // or in month names. A digit system that isn't supported, such as "deva" here, falls back to
    // Latin digits.
    DateRules rules;
    // A month list without twelve names is not used, so "{month}" writes the number, 3 for March.
    // Inserted names are not read again: "Jan{d}" stays as it is. In "{m}{{d}}" only the inner
    // "{d}" is replaced, giving "1{5}".
    const char* line;
  } cases[] = {
      {style_of("abnt"), "2024-03-11", kLatin, "11 de março de 2024"},
      {style_of("gost"), "2024-03-11", kLatin, "11.03.2024"},
      {style_of("korea-official"), "2024-03-11", kLatin, "2024. 3. 11."},
      {style_of("thai-official"), "2024-03-11", kLatin, "11 มีนาคม 2567"},
      {thai_without_era, "2024-03-11", kBuddhist, "11 มีนาคม 2567"},
      {style_of("thai-official"), "2024-03-11", kBuddhist, "11 มีนาคม 2567"},  // added once
      {style_of("taiwan-report"), "2024-03-11", kLatin, "中華民國113年3月11日"},
      {style_of("taiwan-report"), "2024-03-11", kBuddhist, "中華民國113年3月11日"},
      {style_of("apa-7"), "2024-03-11", kLatin, "March 11, 2024"},
      {style_of("apa-7"), "2024-03-11", kDayFirst, "11 March 2024"},
      {style_of("gost"), "2024-03-11", kDayFirst, "11.03.2024"},  // no day-first pattern
      {style_of("vietnam-nd30"), "2024-03-11", kLatin, "ngày 11 tháng 3 năm 2024"},
      {style_of("vietnam-nd30"), "2026-02-03", kLatin, "ngày 03 tháng 02 năm 2026"},
      {style_of("arabic-letter"), "2024-03-11", kLatin, "11/3/2024"},
      {style_of("arabic-letter"), "2024-03-11", kArabicIndic, "١١/٣/٢٠٢٤"},
      {style_of("arabic-letter"), "2024-03-11", {"gregory", "arabext", false}, "۱۱/۳/۲۰۲۴"},
      {style_of("arabic-letter"), "2024-03-11", {"gregory", "thai", false}, "๑๑/๓/๒๐๒๔"},
      {style_of("arabic-letter"), "2024-03-11", {"gregory", "deva", false}, "11/3/2024"},
      {style_of("arabic-letter"), "2024-03-11", kUmmAlQura, "١/٩/١٤٤٥ هـ"},
      {hijri_names, "2024-03-11", kUmmAlQura, "١ رمضان ١٤٤٥ هـ"},  // the era is ignored
      {DateStyle{"{month}", {}, std::vector<std::string>(8, "x")}, "2024-03-11", kUmmAlQura,
       "٩ هـ"},
      {DateStyle{"{month} {m}", {}, {"a", "b"}}, "2024-03-11", kLatin, "3 3"},
      {DateStyle{"{mm}|{m}|{dd}|{d}|{d}", {}, {}}, "0100-01-02", kLatin, "01|1|02|2|2"},
      {DateStyle{"{yyyy}", {}, {}, Era::Roc}, "0100-01-02", kLatin, "-1811"},
      {DateStyle{"{yyyy}/{month}", {}, {"Jan{d}"}}, "2024-01-05", kArabicIndic, "٢٠٢٤/Jan{d}"},
      {DateStyle{"{m}{{d}}", {}, {}}, "2024-01-05", kLatin, "1{5}"},
      {DateStyle{}, "2024-01-05", kLatin, ""},
      // What the date text may carry around it, and what follows its tenth byte.
      {style_of("gost"), " \t'\"2024-03-11\"'\u3000", kLatin, "11.03.2024"},
      {style_of("gost"), "2024-03-11T09:30", kLatin, "11.03.2024"},
      {style_of("gost"), "2024-03-11 Monday", kLatin, "11.03.2024"},
      {style_of("gost"), "2024-03-11é", kLatin, "11.03.2024"},
      {style_of("gost"), "+2024-3-11", kLatin, "11.03.2024"},
      {style_of("gost"), "+2024-+3-11", kLatin, "01.03.2024"},  // ten bytes: day "1"
      {style_of("gost"), "2024-3-1-9", kLatin, "01.03.2024"},
      {style_of("gost"), "0000-001-1", kLatin, "01.01.0"},
      // A day past its month's end is written as given, and counts on in Umm al-Qura.
      {style_of("arabic-letter"), "2024-02-31", kLatin, "31/2/2024"},
      {style_of("arabic-letter"), "2024-02-31", kUmmAlQura, "٢١/٨/١٤٤٥ هـ"},
      {style_of("arabic-letter"), "2023-02-29", kUmmAlQura, "٩/٨/١٤٤٤ هـ"},
  };
  for (const auto& [style, date, rules, line] : cases) {
    SCOPED_TRACE(date);
    // 31 February 2024 counts on to 2 March in Umm al-Qura, which is why the case expects
    // 21/8/1445, while the Gregorian line keeps the 31.
    EXPECT_EQ(format_date(style, date, rules), line);
  }
}

TEST(DateLine, GivesNoneForWhatDoesNotRead) {
  const auto& style = style_of("gost");
  // A missing style or a missing date gives no line at all, unlike the empty pattern above, which
  // gives an empty one.
  EXPECT_EQ(format_date(std::nullopt, "2024-03-11", kLatin), std::nullopt);
  EXPECT_EQ(format_date(style, std::nullopt, kLatin), std::nullopt);
  // Fewer than ten bytes after trimming is refused, so "2024-3-11" fails where "+2024-3-11" was
  // read. Longer texts fail when their first ten bytes don't hold three parts: "99999999-1" has
  // two, and "0000002024-3-11" is cut to its year alone. Months run from 1 to 12 and days from 1
  // to 31, whatever the month.
  for (const std::string& date : std::vector<std::string>{
           "",
           "2024-3-11",
           "11.03.2024",
           "2024-03-1",
           "  2024-3-1  ",
           "'2024-3-1'",
           "2024-03-1é",   // the eleventh byte inside a character
           "-2024-03-11",  // no negative year
           "2024--3-11",
           "2024-03--1",
           "2024-+-3-11",
           "++2024-3-11",
           "2024-0x-11",
           "2024 03 11",
           "2024_03_11",
           "20240311xx",
           "2024-03-",
           "-03-11-2024",
           "2024-00-11",
           "2024-13-11",
           "2024-03-00",
           "2024-03-32",
           "2024-99-99",
           "4294967296-1",
           "99999999-1",
           "2024-3-+-1",
           "0000002024-3-11",
           "１２３４-03-11",  // digits beyond ASCII
           std::string(65536, ' '),
           std::string("2024-03-11").insert(4, 1, '\0'),
       }) {
    SCOPED_TRACE(date);
    EXPECT_EQ(format_date(style, date, kLatin), std::nullopt);
    // The same refusals hold in the other calendar, so a bad date can't slip through by way of the
    // conversion.
    EXPECT_EQ(format_date(style, date, kUmmAlQura), std::nullopt);
  }
}

// The date line of every built-in template for 2026-10-08, through the look of a document
// in the template's own language, in Egyptian Arabic (Arabic-Indic digits), Persian
// (extended digits), Saudi Arabic (Umm al-Qura, AH 1448-04-27), Thai (the Buddhist year) and
// British English (day first).
TEST(DateLine, WritesEachBuiltInStyleInEachLanguagesWay) {
  const struct {
    const char* id;
    // In the order of the tags below. Thai adds 543 to get 2569, but "thai-official" already has
    // that year and "taiwan-report" keeps 2026 - 1911 = 115. In Saudi Arabic the Hijri month name
    // replaces the template's own, and numeric patterns keep their padding, as in ٠٤. British
    // English changes only "apa-7" and "business-memo".
    std::array<const char*, 6> lines;
  } cases[] = {
      {"abnt",
       {"8 de outubro de 2026", "٨ de outubro de ٢٠٢٦", "۸ de outubro de ۲۰۲۶",
        "٢٧ de ربيع الآخر de ١٤٤٨ هـ", "8 de outubro de 2569", "8 de outubro de 2026"}},
      {"gost",
       {"08.10.2026", "٠٨.١٠.٢٠٢٦", "۰۸.۱۰.۲۰۲۶", "٢٧.٠٤.١٤٤٨ هـ", "08.10.2569", "08.10.2026"}},
      {"korea-official",
       {"2026. 10. 8.", "٢٠٢٦. ١٠. ٨.", "۲۰۲۶. ۱۰. ۸.", "١٤٤٨. ٤. ٢٧. هـ", "2569. 10. 8.",
        "2026. 10. 8."}},
      {"korea-report",
       {"2026. 10. 8.", "٢٠٢٦. ١٠. ٨.", "۲۰۲۶. ۱۰. ۸.", "١٤٤٨. ٤. ٢٧. هـ", "2569. 10. 8.",
        "2026. 10. 8."}},
      {"thai-official",
       {"8 ตุลาคม 2569", "٨ ตุลาคม ٢٥٦٩", "۸ ตุลาคม ۲۵۶۹", "٢٧ ربيع الآخر ١٤٤٨ هـ", "8 ตุลาคม 2569",
        "8 ตุลาคม 2569"}},
      {"vietnam-nd30",
       {"ngày 08 tháng 10 năm 2026", "ngày ٠٨ tháng ١٠ năm ٢٠٢٦", "ngày ۰۸ tháng ۱۰ năm ۲۰۲۶",
        "ngày ٢٧ tháng ربيع الآخر năm ١٤٤٨ هـ", "ngày 08 tháng 10 năm 2569",
        "ngày 08 tháng 10 năm 2026"}},
      {"turkey-official",
       {"08.10.2026", "٠٨.١٠.٢٠٢٦", "۰۸.۱۰.۲۰۲۶", "٢٧.٠٤.١٤٤٨ هـ", "08.10.2569", "08.10.2026"}},
      {"indonesia-skripsi",
       {"8 Oktober 2026", "٨ Oktober ٢٠٢٦", "۸ Oktober ۲۰۲۶", "٢٧ ربيع الآخر ١٤٤٨ هـ",
        "8 Oktober 2569", "8 Oktober 2026"}},
      {"malaysia-thesis",
       {"08/10/2026", "٠٨/١٠/٢٠٢٦", "۰۸/۱۰/۲۰۲۶", "٢٧/٠٤/١٤٤٨ هـ", "08/10/2569", "08/10/2026"}},
      {"din-5008",
       {"08.10.2026", "٠٨.١٠.٢٠٢٦", "۰۸.۱۰.۲۰۲۶", "٢٧.٠٤.١٤٤٨ هـ", "08.10.2569", "08.10.2026"}},
      {"france-admin",
       {"8 octobre 2026", "٨ octobre ٢٠٢٦", "۸ octobre ۲۰۲۶", "٢٧ ربيع الآخر ١٤٤٨ هـ",
        "8 octobre 2569", "8 octobre 2026"}},
      {"spain-academic",
       {"8 de octubre de 2026", "٨ de octubre de ٢٠٢٦", "۸ de octubre de ۲۰۲۶",
        "٢٧ de ربيع الآخر de ١٤٤٨ هـ", "8 de octubre de 2569", "8 de octubre de 2026"}},
      {"japan-report",
       {"2026年10月8日", "٢٠٢٦年١٠月٨日", "۲۰۲۶年۱۰月۸日", "١٤٤٨年٤月٢٧日 هـ", "2569年10月8日",
        "2026年10月8日"}},
      {"china-gbt9704",
       {"2026年10月8日", "٢٠٢٦年١٠月٨日", "۲۰۲۶年۱۰月۸日", "١٤٤٨年٤月٢٧日 هـ", "2569年10月8日",
        "2026年10月8日"}},
      {"taiwan-report",
       {"中華民國115年10月8日", "中華民國١١٥年١٠月٨日", "中華民國۱۱۵年۱۰月۸日",
        "中華民國١٤٤٨年٤月٢٧日 هـ", "中華民國115年10月8日", "中華民國115年10月8日"}},
      {"arabic-letter",
       {"8/10/2026", "٨/١٠/٢٠٢٦", "۸/۱۰/۲۰۲۶", "٢٧/٤/١٤٤٨ هـ", "8/10/2569", "8/10/2026"}},
      {"apa-7",
       {"October 8, 2026", "October ٨, ٢٠٢٦", "October ۸, ۲۰۲۶", "ربيع الآخر ٢٧, ١٤٤٨ هـ",
        "October 8, 2569", "8 October 2026"}},
      {"business-memo",
       {"October 8, 2026", "October ٨, ٢٠٢٦", "October ۸, ۲۰۲۶", "ربيع الآخر ٢٧, ١٤٤٨ هـ",
        "October 8, 2569", "8 October 2026"}},
  };
  for (const auto& [id, lines] : cases) {
    const Template* chosen = find(id);
    // Fatal, because the record is dereferenced from the next line on.
    ASSERT_NE(chosen, nullptr) << id;
    // The first tag is the template's own language; its index must match that of the expected
    // line.
    const std::array<std::string, 6> tags = {chosen->lang, "ar-EG", "fa", "ar-SA", "th", "en-GB"};
    for (std::size_t i = 0; i < tags.size(); ++i) {
      SCOPED_TRACE(std::string(id) + " for " + tags[i]);
      // The template stays the same while the tag changes, so every difference between the six
      // lines comes from the document's language.
      const Look look = Look::create(tags[i], chosen, "2026-10-08");
      EXPECT_EQ(look.date, lines[i]);
      // Alignment and italics must come from the template's date style in all six languages; only
      // the text may vary.
      EXPECT_EQ(look.date_align, chosen->date->align);
      EXPECT_EQ(look.date_italic, chosen->date->italic);
    }
  }
}

}  // namespace
}  // namespace kimbet::conversion::templates
