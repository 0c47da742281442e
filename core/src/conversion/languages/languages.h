#pragma once
// The language typography table: how text in each supported language is set (quotation
// marks, dashes, spaces, emphasis, breaking, hyphenation, leading, figures, calendar, ...).
// The table is compiled into the program and loaded once; `rules` resolves a language tag
// (de-CH, zh-Hant-TW, th-u-nu-thai) through five layers into a typed Language, or into
// nothing when the table does not name the language, in which case every reader uses its
// own defaults.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace kimbet::conversion::languages {

// The message every fault of the built-in table stops the program with.
inline constexpr std::string_view kOurs = "the language table is ours";

struct Quotes {
  std::pair<std::string, std::string> double_;  // opening and closing double marks
  std::pair<std::string, std::string> single;
  std::string inside;  // the space set inside the double marks, or empty
  friend bool operator==(const Quotes&, const Quotes&) = default;
};

struct Dashes {
  std::string double_;                   // what two hyphens become
  std::string triple;                    // what three hyphens become
  std::optional<std::string> spaced;     // a lone hyphen between two spaces
  std::optional<std::string> range;      // a lone hyphen between two figures
  std::optional<std::string> spacedRun;  // two or three hyphens between two spaces
  std::optional<std::string> beforeEm;   // the space before an em dash
  std::optional<std::string> dialogue;   // a dash opening a line of dialogue
  friend bool operator==(const Dashes&, const Dashes&) = default;
};

struct Abbreviations {
  std::string space;
  std::vector<std::string> words;  // written with ordinary spaces
  friend bool operator==(const Abbreviations&, const Abbreviations&) = default;
};

struct Binding {
  std::string space;
  std::vector<std::string> after;   // words bound to the word after them
  std::vector<std::string> before;  // words bound to the word before them
  std::vector<std::string> units;   // units bound to the figure before them
  bool thousands = false;           // groups of three figures held together
  friend bool operator==(const Binding&, const Binding&) = default;
};

struct Superscripts {
  std::vector<std::string> suffixes;
  std::vector<std::string> first;
  std::vector<std::string> second;
  std::vector<std::string> abbreviations;
  std::string numero;
  friend bool operator==(const Superscripts&, const Superscripts&) = default;
};

struct Autospace {
  double width = 0;                  // em
  std::optional<std::string> space;  // the character written between CJK and Latin
  friend bool operator==(const Autospace&, const Autospace&) = default;
};

// One language's rules; every field is owned by the record.
struct Language {
  std::optional<Quotes> quotes;
  std::string apostrophe;
  std::optional<std::string> gershayim;
  Dashes dashes;
  std::string ellipsis;
  std::optional<Abbreviations> abbreviations;
  std::optional<Binding> binding;
  bool invertedMarks = false;
  std::map<std::string, std::string> punctuation;  // mark to the space set before it
  std::string emphasis;                            // "italic", "sesame", "dot", "dotAbove"
  std::string lineBreak;
  std::string wordBreak;
  std::string ligatures;
  bool breakAnywhere = true;
  bool hyphens = false;
  std::optional<std::string> hyphenation;  // the pattern set's name
  std::optional<Superscripts> superscripts;
  bool prettyWrap = false;
  double leading = 1;
  std::optional<double> headingLeading;
  std::optional<Autospace> autospace;
  bool ruby = false;
  bool vertical = false;
  bool dayFirst = false;
  bool justify = false;
  std::string digits;    // "latn", "arab", "arabext", "thai"
  std::string calendar;  // "gregory", "islamic-umalqura", "buddhist"
  friend bool operator==(const Language&, const Language&) = default;
};

// The loaded table. Objects below the top level keep their keys in ascending byte order;
// a repeated key keeps its last value. Rules objects stay untyped until a lookup decodes a
// merged object.
struct Table {
  nlohmann::json defaults;                                        // "default"
  std::map<std::string, std::vector<std::string>> emphasisMarks;  // mark name to declarations
  std::map<std::string, nlohmann::json> languages;                // primary subtag to entry
};

// Reads a table text. A missing, repeated or mistyped top-level member, malformed JSON or
// trailing characters stop the program with kOurs.
Table load(std::string_view text);

// The rules of the tag under the table, as a fresh record; nothing when the tag's primary
// subtag is not a key of the table's languages. A merged object that does not decode stops
// the program with kOurs.
std::optional<Language> resolve(const Table& table, std::string_view tag);

// The built-in table, loaded on first use (by one thread; others wait) and then shared.
const Table& TABLE();

// Every tag the built-in table sets on its own: each language key in ascending order, each
// followed by its script variants (ms, ms-Arab).
const std::vector<std::string>& TAGS();

// resolve() under the built-in table.
std::optional<Language> rules(std::string_view tag);

}  // namespace kimbet::conversion::languages
