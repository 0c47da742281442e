/*
 * Describes the JSON of the defaults in field tables and reads the linked-in text through them.
 * Defaults::parse builds a json::Value, lets json::read fill the struct from the tables, then
 * checks that the fallback language is there. DEFAULTS runs this once on the built-in text.
 */
#include "conversion/templates/defaults.h"

#include "conversion/templates/fields.h"
#include "json/reader.h"
#include "support/fatal.h"

// The defaults text, linked in by kimbet_embed (followed by a NUL, holding none).
extern "C" const char kimbet_template_defaults[];

namespace kimbet::conversion::templates {
namespace {

using fields::Given;
using fields::strict;
using json::Boolean;
using json::Float;
using json::List;
using json::Map;
using json::Nested;
using json::Optional;
using json::Presence;
using json::String;

// Given passes even a null on to String's reader, so "tag" and "script" are either left out or a
// string.
constexpr json::Field kLanguageFields[] = {
    json::field<&Language::tag, Given<String>>("tag", Presence::Defaulted),
    json::field<&Language::script, Given<String>>("script", Presence::Defaulted),
    json::field<&Language::rtl, Boolean>("rtl", Presence::Defaulted),
    json::field<&Language::size, Optional<Float>>("size", Presence::Defaulted),
    json::field<&Language::fonts, Nested<FontSet, fields::kFontSet>>("fonts", Presence::Defaulted),
};
constexpr json::Shape kLanguage = strict("struct Language", kLanguageFields);

// These keys carry no Presence::Defaulted, unlike those of a language entry, and so must be
// present.
constexpr json::Field kDefaultsFields[] = {
    json::field<&Defaults::id, String>("id"),
    json::field<&Defaults::notes, List<String>>("notes"),
    json::field<&Defaults::letter, List<String>>("letter"),
    json::field<&Defaults::languages, Map<Nested<Language, kLanguage>>>("languages"),
    json::field<&Defaults::alternates, Map<String>>("alternates"),
};
constexpr json::Shape kDefaults = strict("struct Defaults", kDefaultsFields);

}  // namespace

Result<Defaults> Defaults::parse(std::string_view text) {
  const json::Value value = KIMBET_TRY(json::parse(text));
  Defaults out = KIMBET_TRY(json::read<Defaults>(json::kStored, kDefaults, value));
  // Look::create fetches this entry with at(), which would throw if it were missing.
  if (!out.languages.contains("default")) {
    // The find cannot come back empty: json::read has already required "languages". The error
    // points at the end of that object.
    return json::error_at("missing language `default`", value.find("languages")->end());
  }
  return out;
}

const Defaults& DEFAULTS() {
  static const Defaults defaults = [] {
    auto parsed = Defaults::parse(kimbet_template_defaults);
    if (!parsed) support::fatal(kDefaultsOurs, parsed.error().text());
    return std::move(parsed).value();
  }();
  return defaults;
}

}  // namespace kimbet::conversion::templates
