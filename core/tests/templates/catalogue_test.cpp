// The built-in catalogue: every text decodes, in its order, to the values of the template
// tables (built_in.md, row for row), and `find` and `list` hand out the one loaded copy.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "conversion/templates/catalogue.h"

namespace kimbet::conversion::templates {
namespace {

// Tests index this list and TEMPLATES() with the same number, so position matters: "abnt" is 0,
// "thai-official" 4, "apa-7" 16 and "business-memo" 17.
const std::vector<std::string> kOrder = {"abnt",
                                         "gost",
                                         "korea-official",
                                         "korea-report",
                                         "thai-official",
                                         "vietnam-nd30",
                                         "turkey-official",
                                         "indonesia-skripsi",
                                         "malaysia-thesis",
                                         "din-5008",
                                         "france-admin",
                                         "spain-academic",
                                         "japan-report",
                                         "china-gbt9704",
                                         "taiwan-report",
                                         "arabic-letter",
                                         "apa-7",
                                         "business-memo"};

// An en dash, not a hyphen, marks a cell without a value. Cells are compared with it whole, after
// trimming.
constexpr std::string_view kDash = "–";

// The cells of every row of each section of built_in.md, by section and then by id.
using Row = std::vector<std::string>;
using Tables = std::map<std::string, std::map<std::string, Row>>;

// Strips spaces only, not tabs. A cell of nothing but spaces gives an empty text, which the early
// return handles before the subtraction.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The texts in double quotes in a cell.
std::vector<std::string> quoted(const std::string& cell) {
  // The group leaves the quotes out, and an empty pair of quotes still counts as one text. Static,
  // so the pattern is compiled once.
  static const std::regex kQuoted("\"([^\"]*)\"");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(cell.begin(), cell.end(), kQuoted);
       it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

// For cells that must hold exactly one quoted text. Any other number is recorded as a failure, but
// the caller still gets a text and the test goes on.
std::string unquoted(const std::string& cell) {
  const auto texts = quoted(cell);
  EXPECT_EQ(texts.size(), 1u) << cell;
  return texts.empty() ? "" : texts[0];
}

const Tables& tables() {
  // Parsed on the first call and kept for the whole process, so all tests share one reading of the
  // file and must not expect later edits to show.
  static const Tables read = [] {
    const auto path =
        std::filesystem::path(KIMBET_FIXTURES).parent_path() / "templates" / "built_in.md";
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    Tables out;
    std::string section;
    for (std::string line; std::getline(in, line);) {
      // A section lasts until the next such heading. Deeper headings that start with "###" don't
      // match, as the third character must be a space.
      if (line.starts_with("## ")) section = line.substr(3);
      if (!line.starts_with("|")) continue;
      Row cells;
      // Dropping the first bar avoids an empty cell at the front. The closing bar adds none
      // either, because getline stops when nothing follows it: `| "abnt" | 12 |` gives two cells.
      // A space after the last bar would add an empty third one.
      std::stringstream pieces(line.substr(1));
      for (std::string cell; std::getline(pieces, cell, '|');) cells.push_back(trimmed(cell));
      // Each line that starts with a bar must open with a quoted id, so a header or separator row
      // in the tables would be reported as a failure.
      const std::string id = unquoted(cells.front());
      // The id becomes the key and leaves the row, so cells[0] in the tests is the first value
      // after it. A repeated id within a section would replace the earlier row.
      out[section][id] = Row(cells.begin() + 1, cells.end());
    }
    return out;
  }();
  return read;
}

// The dash becomes an empty optional, which compares equal only to a field that is unset, so an
// absent value is told apart from 0. Text that isn't a number makes stod throw.
std::optional<double> number(const std::string& cell) {
  if (cell == kDash) return std::nullopt;
  return std::stod(cell);
}

// Pieces need no trimming because stod skips leading spaces: "3, 2" gives 3 and 2.
std::vector<double> numbers(const std::string& cell) {
  std::vector<double> out;
  std::stringstream pieces(cell);
  for (std::string piece; std::getline(pieces, piece, ',');) out.push_back(std::stod(piece));
  return out;
}

Align align(const std::string& cell) {
  const std::map<std::string, Align> kAligns = {{"start", Align::Start},
                                                {"center", Align::Center},
                                                {"end", Align::End},
                                                {"justify", Align::Justify},
                                                {"outside", Align::Outside}};
  // Throws on a word outside the map, so a misspelt alignment in the tables stops the test instead
  // of passing as some default.
  return kAligns.at(unquoted(cell));
}

// `latin "A", eastAsia "B"`: the members named in a cell.
Fonts fonts(const std::string& cell) {
  // Slots the cell doesn't name keep their defaults, so a dash gives plain Fonts{}.
  Fonts out;
  // Searched for anywhere in the text, which lets heading() pass a whole piece with its leading
  // "font " still on it.
  static const std::regex kMember("(latin|eastAsia|complex) \"([^\"]*)\"");
  for (auto it = std::sregex_iterator(cell.begin(), cell.end(), kMember);
       it != std::sregex_iterator(); ++it) {
    const std::string slot = (*it)[1];
    (slot == "latin" ? out.latin : slot == "eastAsia" ? out.east_asia : out.complex) = (*it)[2];
  }
  return out;
}

// `size 16, not bold, font eastAsia "黑体"`, `size 12, caps, "center"`.
Heading heading(const std::string& cell) {
  // Starts from the defaults of Heading, so a cell states only what differs from them or is worth
  // naming.
  Heading out;
  std::stringstream pieces(cell);
  // Commas part the properties, so a piece holds no comma of its own. In `font latin "A", eastAsia
  // "B"` the second slot would become a separate piece and end in the failure below.
  for (std::string piece; std::getline(pieces, piece, ',');) {
    piece = trimmed(piece);
    if (piece.starts_with("size ")) {
      out.size = std::stod(piece.substr(5));
    } else if (piece == "not bold") {
      out.bold = false;
    } else if (piece == "italic") {
      out.italic = true;
    } else if (piece == "caps") {
      out.caps = true;
    } else if (piece.starts_with("\"")) {
      // The piece keeps its quotes because align() takes them off.
      out.align = align(piece);
    } else if (piece.starts_with("font ")) {
      out.font = fonts(piece);
    } else {
      // An unknown word fails the test, so a new property in the tables can't go unchecked.
      ADD_FAILURE() << "a heading cell reads " << piece;
    }
  }
  return out;
}

const Template& built_in(const std::string& id) {
  const Template* found = find(id);
  EXPECT_NE(found, nullptr) << id;
  // Static, since a reference to it is returned. With an unknown id the caller compares against an
  // empty record and reports further mismatches instead of crashing.
  static const Template kNone;
  return found ? *found : kNone;
}

TEST(Catalogue, HoldsEighteenTemplatesInItsOrder) {
  // Both sizes are fatal checks because the loop below uses one index for the two lists and for
  // kOrder.
  ASSERT_EQ(BUILT_IN().size(), 18u);
  ASSERT_EQ(TEMPLATES().size(), 18u);
  std::vector<std::string> ids;
  for (const Template& record : TEMPLATES()) ids.push_back(record.id);
  EXPECT_EQ(ids, kOrder);
  for (std::size_t i = 0; i < BUILT_IN().size(); ++i) {
    // Each text is decoded again on its own and compared by value, which ties the loaded records
    // to the texts and shows that loading keeps their order.
    const auto decoded = decode(BUILT_IN()[i]);
    ASSERT_TRUE(decoded.ok()) << kOrder[i] << ": " << decoded.error().text();
    EXPECT_EQ(decoded.value(), TEMPLATES()[i]);
  }
  for (const auto& [section, rows] : tables()) {
    // Three templates have no row under Numbering; the numbering test expects theirs to be empty.
    EXPECT_EQ(rows.size(), section == "Numbering" ? 15u : 18u) << section;
  }
}

TEST(Catalogue, GivesEachTemplatesIdentity) {
  // Here and in the tests below, at() throws if the section is missing, so a renamed heading can't
  // leave a loop that checks nothing.
  for (const auto& [id, cells] : tables().at("Identity")) {
    SCOPED_TRACE(id);
    const Template& record = built_in(id);
    EXPECT_EQ(record.lang, unquoted(cells[0]));
    EXPECT_EQ(record.name, unquoted(cells[1]));
    EXPECT_EQ(record.standard, unquoted(cells[2]));
  }
}

TEST(Catalogue, GivesEachTemplatesPageAndBody) {
  for (const auto& [id, cells] : tables().at("PageAndBody")) {
    SCOPED_TRACE(id);
    const Template& record = built_in(id);
    // Any paper other than "letter" is expected to be A4.
    EXPECT_EQ(record.paper, unquoted(cells[0]) == "letter" ? Paper::Letter : Paper::A4);
    ASSERT_TRUE(record.margins);
    // Copied into a vector so that a row with too few or too many margins fails as a difference in
    // length.
    EXPECT_EQ(std::vector<double>(record.margins->begin(), record.margins->end()),
              numbers(cells[1]));
    EXPECT_EQ(record.size, number(cells[2]));
    EXPECT_EQ(record.line, number(cells[3]));
    EXPECT_EQ(record.pitch, number(cells[4]));
    EXPECT_EQ(record.after, number(cells[5]));
    EXPECT_EQ(record.align, align(cells[6]));
    EXPECT_EQ(record.indent, number(cells[7]));
    EXPECT_EQ(record.indent_chars, number(cells[8]));
    if (cells[9] == kDash) {
      EXPECT_FALSE(record.heading_space);
    } else {
      const auto space = numbers(cells[9]);
      // The cell holds two numbers, in the order of the pair; at() throws if one is missing.
      EXPECT_EQ(record.heading_space, (std::pair<double, double>{space.at(0), space.at(1)}));
    }
    // A dash expects the field to be unset, not false. Any other cell expects true.
    EXPECT_EQ(record.rtl, cells[10] == kDash ? std::nullopt : std::optional<bool>(true));
  }
}

TEST(Catalogue, GivesEachTemplatesFonts) {
  for (const auto& [id, cells] : tables().at("Fonts")) {
    SCOPED_TRACE(id);
    const FontSet& set = built_in(id).fonts;
    EXPECT_EQ(set.body, fonts(cells[0]));
    EXPECT_EQ(set.heading, fonts(cells[1]));
    EXPECT_EQ(set.title, fonts(cells[2]));
    // The tables have no column for code fonts, so every template is expected to leave them at the
    // default.
    EXPECT_EQ(set.code, Fonts{});
  }
}

TEST(Catalogue, GivesEachTemplatesTitleAndHeadings) {
  for (const auto& [id, cells] : tables().at("Headings")) {
    SCOPED_TRACE(id);
    const Template& record = built_in(id);
    EXPECT_EQ(record.title, heading(cells[0]));
    std::vector<Heading> levels;
    // Cell 0 was the title. Each later cell is one heading level, and dashes are skipped, so the
    // record must hold just as many levels as there are filled cells.
    for (std::size_t i = 1; i < cells.size(); ++i) {
      if (cells[i] != kDash) levels.push_back(heading(cells[i]));
    }
    EXPECT_EQ(record.headings, levels);
  }
}

TEST(Catalogue, GivesEachTemplatesNumbering) {
  const auto& rows = tables().at("Numbering");
  // Walks the full order rather than the rows, so that templates without a row are checked as
  // well: for them the expected list stays empty.
  for (const std::string& id : kOrder) {
    SCOPED_TRACE(id);
    std::vector<std::pair<std::string, std::string>> levels;
    if (rows.contains(id)) {
      for (const std::string& cell : rows.at(id)) {
        if (cell == kDash) continue;
        const auto texts = quoted(cell);
        // A cell holds a pair of quoted texts, both needed for one level.
        ASSERT_EQ(texts.size(), 2u) << cell;
        levels.emplace_back(texts[0], texts[1]);
      }
    }
    EXPECT_EQ(built_in(id).numbering, levels);
  }
}

TEST(Catalogue, GivesEachTemplatesPageNumbers) {
  for (const auto& [id, cells] : tables().at("PageNumbers")) {
    SCOPED_TRACE(id);
    const Template& record = built_in(id);
    // The rest of such a row is not read.
    if (cells[0] == "no page numbers") {
      EXPECT_FALSE(record.page_numbers);
      continue;
    }
    // Dashes here stand for the defaults "{page}" and 1, not for unset fields, so the record must
    // hold those values itself.
    const PageNumbers expected{
        unquoted(cells[0]) == "top" ? Edge::Top : Edge::Bottom, align(cells[1]),
        cells[2] == kDash ? "{page}" : unquoted(cells[2]),
        static_cast<std::uint32_t>(cells[3] == kDash ? 1 : std::stoul(cells[3]))};
    EXPECT_EQ(record.page_numbers, expected);
  }
}

TEST(Catalogue, GivesEachTemplatesDateStyle) {
  for (const auto& [id, cells] : tables().at("Dates")) {
    SCOPED_TRACE(id);
    // The keys keep their quotes because the cell is looked up as it stands in the table; an
    // unlisted era throws.
    const std::map<std::string, Era> kEras = {
        {"–", Era::Gregorian}, {"\"buddhist\"", Era::Buddhist}, {"\"roc\"", Era::Roc}};
    const DateStyle expected{
        unquoted(cells[0]),
        cells[1] == kDash ? std::nullopt : std::optional<std::string>(unquoted(cells[1])),
        cells[2] == kDash ? std::vector<std::string>() : quoted(cells[2]),
        kEras.at(cells[3]),
        align(cells[4]),
        cells[5] == "true"};
    EXPECT_EQ(built_in(id).date, expected);
    if (cells[2] != kDash) {
      // A style that names months must name all twelve, since a shorter list makes "{month}" fall
      // back to a number.
      EXPECT_EQ(quoted(cells[2]).size(), 12u);
    }
  }
}

TEST(Catalogue, KeepsEachTemplatesNotes) {
  // Notes are not in the tables. Their number is checked for every template, their text only for
  // the first note of the first and the last of the last.
  const std::map<std::string, std::size_t> kNotes = {{"abnt", 4},
                                                     {"gost", 4},
                                                     {"korea-official", 4},
                                                     {"korea-report", 4},
                                                     {"thai-official", 4},
                                                     {"vietnam-nd30", 5},
                                                     {"turkey-official", 5},
                                                     {"indonesia-skripsi", 4},
                                                     {"malaysia-thesis", 5},
                                                     {"din-5008", 5},
                                                     {"france-admin", 4},
                                                     {"spain-academic", 3},
                                                     {"japan-report", 4},
                                                     {"china-gbt9704", 6},
                                                     {"taiwan-report", 4},
                                                     {"arabic-letter", 4},
                                                     {"apa-7", 5},
                                                     {"business-memo", 3}};
  for (const auto& [id, count] : kNotes) EXPECT_EQ(built_in(id).notes.size(), count) << id;
  EXPECT_EQ(built_in("abnt").notes.front(),
            "Fonte 12, espaçamento 1,5, margens superior e esquerda 3 cm, inferior e direita 2 "
            "cm: NBR 14724, 5.1–5.2.");
  EXPECT_EQ(built_in("business-memo").notes.back(),
            "The date, when the front matter gives one, is written under the title as October "
            "8, 2026, or as 8 October 2026 in a document marked British English (en-GB, en-AU, "
            "en-NZ, en-IE).");
}

TEST(Catalogue, FindsExactIdsOnly) {
  EXPECT_EQ(find("abnt"), &TEMPLATES().front());
  EXPECT_EQ(find("business-memo"), &TEMPLATES().back());
  EXPECT_EQ(find("apa-7"), &TEMPLATES()[16]);
  // Near misses: case, spaces, a newline and a prefix must not match. The length given for
  // "apa-7\0" keeps its NUL, so a lookup that stopped there would wrongly find "apa-7". The last
  // id is a megabyte long.
  for (const std::string& id :
       {std::string(), std::string("default"), std::string("ABNT"), std::string(" abnt"),
        std::string("abnt "), std::string("abnt\n"), std::string("apa"), std::string("apa-7\0", 6),
        std::string(1 << 20, 'a')}) {
    // Cuts the id short so that a failure doesn't print the megabyte.
    EXPECT_EQ(find(id), nullptr) << id.substr(0, 16);
  }
}

TEST(Catalogue, ListsViewsOfTheCatalogueInItsOrder) {
  const auto summaries = list();
  ASSERT_EQ(summaries.size(), 18u);
  for (std::size_t i = 0; i < summaries.size(); ++i) {
    const Template& record = TEMPLATES()[i];
    EXPECT_EQ(summaries[i].id, kOrder[i]);
    // Equal data pointers also mean that the summaries stay valid only as long as the catalogue's
    // own strings do.
    EXPECT_EQ(summaries[i].id.data(), record.id.data());  // views, not copies
    EXPECT_EQ(summaries[i].name.data(), record.name.data());
    EXPECT_EQ(summaries[i].lang.data(), record.lang.data());
    EXPECT_EQ(summaries[i].standard.data(), record.standard.data());
  }
  EXPECT_EQ(summaries.front().standard,
            "ABNT NBR 14724:2011 (trabalhos acadêmicos) e NBR 6024:2012 (numeração progressiva "
            "das seções)");
  EXPECT_EQ(summaries[4].name, "หนังสือราชการ");
}

}  // namespace
}  // namespace kimbet::conversion::templates
