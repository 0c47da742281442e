/*
 * Maps a template's JSON onto Template through constexpr field tables, one for each kind of
 * record, with the smaller shapes nested in the larger ones. decode parses the text and lets
 * json::read fill the record from kTemplate, so a new key needs a member and a table row but no
 * reading code. Fonts::over serves a later stage, when a look lays one source of fonts over
 * another.
 */
#include "conversion/templates/template.h"

#include "conversion/templates/fields.h"
#include "json/reader.h"

namespace kimbet::conversion::templates {
namespace {

using fields::Exact;
using fields::Fixed;
using fields::strict;
using json::Boolean;
using json::Float;
using json::List;
using json::Nested;
using json::Optional;
using json::Pair;
using json::String;
using json::U32;

// The name arrays are passed to Exact by reference as template arguments, which needs static
// storage, so they cannot move into a function.
constexpr std::array<std::string_view, 5> kAligns = {"start", "center", "end", "justify",
                                                     "outside"};
constexpr std::array<std::string_view, 2> kPapers = {"a4", "letter"};
constexpr std::array<std::string_view, 2> kEdges = {"top", "bottom"};
constexpr std::array<std::string_view, 3> kEras = {"gregorian", "buddhist", "roc"};

using AlignName = Exact<Align, kAligns>;

// Every key of every record may be left out.
template <auto member, class C>
constexpr json::Field key(std::string_view name) {
  // A missing key is thus no error anywhere in a template, not even "id".
  return json::field<member, C>(name, json::Presence::Defaulted);
}

// The quoted names are the spellings used in the template texts. Since strict refuses unknown
// keys, renaming one here without changing the texts makes decoding fail, and TEMPLATES then stops
// the program.
constexpr json::Field kFontsFields[] = {
    key<&Fonts::latin, Optional<String>>("latin"),
    key<&Fonts::east_asia, Optional<String>>("eastAsia"),
    key<&Fonts::complex, Optional<String>>("complex"),
};
constexpr json::Shape kFonts = strict("struct Fonts", kFontsFields);

// This table's shape is defined after the unnamed namespace, because the defaults decoder uses it
// as well.
constexpr json::Field kFontSetFields[] = {
    key<&FontSet::body, Nested<Fonts, kFonts>>("body"),
    key<&FontSet::heading, Nested<Fonts, kFonts>>("heading"),
    key<&FontSet::title, Nested<Fonts, kFonts>>("title"),
    key<&FontSet::code, Nested<Fonts, kFonts>>("code"),
};

// Serves both the title and each entry of "headings".
constexpr json::Field kHeadingFields[] = {
    key<&Heading::size, Optional<Float>>("size"),
    key<&Heading::bold, Boolean>("bold"),
    key<&Heading::italic, Boolean>("italic"),
    key<&Heading::caps, Boolean>("caps"),
    key<&Heading::align, AlignName>("align"),
    key<&Heading::font, Nested<Fonts, kFonts>>("font"),
};
constexpr json::Shape kHeading = strict("struct Heading", kHeadingFields);

constexpr json::Field kPageNumbersFields[] = {
    key<&PageNumbers::at, Exact<Edge, kEdges>>("at"),
    key<&PageNumbers::align, AlignName>("align"),
    key<&PageNumbers::format, String>("format"),
    key<&PageNumbers::from, U32>("from"),
};
constexpr json::Shape kPageNumbers = strict("struct PageNumbers", kPageNumbersFields);

// The number of month names is not checked here; format_date writes the month's number where the
// list is too short. "dayFirst" is a second pattern, used only when the language's rules ask for
// it.
constexpr json::Field kDateStyleFields[] = {
    key<&DateStyle::format, String>("format"),
    key<&DateStyle::day_first, Optional<String>>("dayFirst"),
    key<&DateStyle::months, List<String>>("months"),
    key<&DateStyle::era, Exact<Era, kEras>>("era"),
    key<&DateStyle::align, AlignName>("align"),
    key<&DateStyle::italic, Boolean>("italic"),
};
constexpr json::Shape kDateStyle = strict("struct DateStyle", kDateStyleFields);

using T = Template;
// Settings that Look::create can fill in are Optional, so that a missing key differs from a zero:
// "after" of 0 gives no space, while leaving it out gives 160 twips. "margins" takes exactly four
// numbers. "line" with "pitch", or "indent" with "indentChars", may both be given; Look::create
// picks one.
constexpr json::Field kTemplateFields[] = {
    key<&T::id, String>("id"),
    key<&T::lang, String>("lang"),
    key<&T::name, String>("name"),
    key<&T::standard, String>("standard"),
    key<&T::notes, List<String>>("notes"),
    key<&T::paper, Optional<Exact<Paper, kPapers>>>("paper"),
    key<&T::margins, Optional<Fixed<Float, 4>>>("margins"),
    key<&T::fonts, Nested<FontSet, fields::kFontSet>>("fonts"),
    key<&T::size, Optional<Float>>("size"),
    key<&T::line, Optional<Float>>("line"),
    key<&T::pitch, Optional<Float>>("pitch"),
    key<&T::after, Optional<Float>>("after"),
    key<&T::align, Optional<AlignName>>("align"),
    key<&T::indent, Optional<Float>>("indent"),
    key<&T::indent_chars, Optional<Float>>("indentChars"),
    key<&T::heading_space, Optional<Pair<Float, Float>>>("headingSpace"),
    key<&T::title, Optional<Nested<Heading, kHeading>>>("title"),
    key<&T::headings, List<Nested<Heading, kHeading>>>("headings"),
    key<&T::numbering, List<Pair<String, String>>>("numbering"),
    key<&T::page_numbers, Optional<Nested<PageNumbers, kPageNumbers>>>("pageNumbers"),
    key<&T::date, Optional<Nested<DateStyle, kDateStyle>>>("date"),
    key<&T::rtl, Optional<Boolean>>("rtl"),
};
constexpr json::Shape kTemplate = strict("struct Template", kTemplateFields);

}  // namespace

// The extern declaration in the header gives this const external linkage, so other sources can
// name it as a template argument. Its initializer is a constant expression, so it is ready before
// any dynamic initialization runs.
const json::Shape fields::kFontSet = strict("struct FontSet", kFontSetFields);

// Chosen font by font, with this record first: a.over(b).over(c) tries a, then b, then c. An empty
// string counts as given and hides the base's name.
Fonts Fonts::over(const Fonts& base) const {
  return {latin ? latin : base.latin, east_asia ? east_asia : base.east_asia,
          complex ? complex : base.complex};
}

Result<Template> decode(std::string_view text) {
  // A syntax error returns to the caller from here, before any field is read.
  const json::Value value = KIMBET_TRY(json::parse(text));
  return json::read<Template>(json::kStored, kTemplate, value);
}

}  // namespace kimbet::conversion::templates
