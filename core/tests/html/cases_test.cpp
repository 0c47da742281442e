// The shared case file of the text passes (fixtures/render/cases.json), which the writing
// view's suite runs against its own passes: both sides must show the same text.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "conversion/html/typography.h"
#include "conversion/hyphenation/hyphenator.h"
#include "conversion/hyphenation/soft_hyphens.h"
#include "conversion/languages/cjk.h"
#include "conversion/languages/languages.h"
#include "conversion/ruby/ruby.h"
#include "conversion/superscript/superscript.h"
#include "html/document.h"
#include "support/utf8.h"

namespace kimbet::conversion::html {
namespace {

using testing::characters;

// Read and parsed at the first call, then kept, so references into it stay valid for the whole
// run. If the file cannot be read the text is empty and parse throws, which fails the calling test
// instead of passing it without cases.
const nlohmann::json& cases() {
  static const nlohmann::json all = [] {
    std::ifstream in(KIMBET_FIXTURES "/render/cases.json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str());
  }();
  return all;
}

// The run's characters with the edits put in their place.
std::string spliced(const std::u32string& run, const std::vector<runs::RunEdit>& edits) {
  std::string out;
  // Counts characters of the run, not bytes of the output. The edits must be in order and must not
  // overlap, since at jumps to each edit's end: for abc with an edit from 1 to 2 giving X, a is
  // copied, X written, b skipped and c copied, which makes aXc. An edit out of order would move at
  // back and repeat characters.
  std::size_t at = 0;
  for (const auto& edit : edits) {
    for (; at < edit.start; ++at) support::utf8::append(out, run[at]);
    out += edit.replacement;
    at = edit.end;
  }
  for (; at < run.size(); ++at) support::utf8::append(out, run[at]);
  return out;
}

// Each case of the group: its language, its text and the text it must show.
template <class Show>
void each_shown(const char* group, Show&& show) {
  const auto& list = cases().at(group);
  // An empty group would otherwise pass with nothing checked; the assertion leaves this function
  // at once.
  ASSERT_FALSE(list.empty()) << group;
  for (const auto& c : list) {
    const auto lang = c.at("lang").get<std::string>();
    const auto text = c.at("text").get<std::string>();
    // The text is passed in both forms: the characters for the pass to read, and the UTF-8 for
    // returning as it is when the language has no such rule.
    EXPECT_EQ(show(lang, characters(text), text), c.at("shows").get<std::string>())
        << group << " [" << lang << "] " << text;
  }
}

TEST(SharedCases, Typography) {
  each_shown("typography",
             [](const std::string& lang, const std::u32string& run, const std::string& text) {
               const auto marks = quote_marks(lang);
               return marks ? spliced(run, typeset(run, *marks)) : text;
             });
}

TEST(SharedCases, Autospace) {
  each_shown("autospace",
             [](const std::string& lang, const std::u32string& run, const std::string& text) {
               const auto rules = languages::rules(lang);
               // The text must stay unchanged for an unknown language, for one without autospace,
               // and for one whose autospace names no space.
               if (!rules || !rules->autospace || !rules->autospace->space) return text;
               return spliced(run, languages::autospace(run, *rules->autospace->space));
             });
}

TEST(SharedCases, SoftHyphens) {
  each_shown("softHyphens", [](const std::string& lang, const std::u32string& run,
                               const std::string& text) {
    const auto* hyphenator = hyphenation::hyphenator(lang);
    return hyphenator ? spliced(run, hyphenation::soft_hyphen_edits(run, *hyphenator)) : text;
  });
}

// Does not use each_shown, because these cases list the characters that take a mark instead of a
// rewritten text.
TEST(SharedCases, EmphasisMarks) {
  for (const auto& c : cases().at("emphasisMarks")) {
    const auto lang = c.at("lang").get<std::string>();
    const auto rules = languages::rules(lang);
    // A language without rules counts as italic, and italic marks no character, so the expected
    // list is then empty.
    const std::string style = rules ? rules->emphasis : "italic";
    std::string marked;
    for (const char32_t ch : characters(c.at("text").get<std::string>())) {
      if (style != "italic" && languages::takes_mark(ch, style)) support::utf8::append(marked, ch);
    }
    EXPECT_EQ(marked, c.at("marked").get<std::string>()) << "[" << lang << "]";
  }
}

TEST(SharedCases, Superscripts) {
  each_shown("superscripts",
             [](const std::string& lang, const std::u32string& run, const std::string& text) {
               const auto rules = languages::rules(lang);
               if (!rules || !rules->superscripts) return text;
               std::vector<runs::RunEdit> edits;
               for (const auto& raise : superscript::find(run, *rules->superscripts)) {
                 // Makes the raised part visible in plain text: a raise with the text er is
                 // written ^{er} in place of the characters it covers.
                 edits.push_back({raise.start, raise.end, "^{" + raise.text + "}"});
               }
               return spliced(run, edits);
             });
}

TEST(SharedCases, Ruby) {
  each_shown("ruby", [](const std::string& lang, const std::u32string& run,
                        const std::string& text) {
    const auto rules = languages::rules(lang);
    if (!rules || !rules->ruby) return text;
    std::vector<runs::RunEdit> edits;
    for (const auto& found : ruby::rubies(run)) {
      // Stays empty when nothing is to be read above the base, and the edit then removes the range
      // from the text.
      std::string written;
      if (!found.readings.empty()) {
        // With no edits, spliced only turns the base into UTF-8. The edit replaces the whole range
        // from..to, so whatever lies there outside the base shows only through the readings, as in
        // ⟨base|reading⟩.
        written = "⟨" + spliced(run.substr(found.base_from, found.base_to - found.base_from), {});
        for (const auto& reading : found.readings) written += "|" + reading;
        written += "⟩";
      }
      edits.push_back({found.from, found.to, written});
    }
    return spliced(run, edits);
  });
}

}  // namespace
}  // namespace kimbet::conversion::html
