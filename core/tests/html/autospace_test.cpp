/*
 * Checks both autospace passes on the same rows: each Markdown text is parsed twice, one model
 * goes through apply_autospace and the other through apply_autospace_typed, and the two renderings
 * are compared with the row's two expected texts.
 */
#include "conversion/html/autospace.h"

#include <string>

#include <gtest/gtest.h>

#include "conversion/html/render.h"
#include "html/document.h"

namespace kimbet::conversion::html {
namespace {

using testing::document;

TEST(Autospace, OnlyANamedSpaceIsWrittenAndTypedTextGetsPlainSpacesInChinese) {
  struct Case {
    std::string tag;
    std::string markdown;
    std::string page;   // after apply_autospace
    std::string typed;  // after apply_autospace_typed
  };
  // The zh rules also cover zh-Hant-TW and ZH, while zho and z get no space although they begin
  // alike.
  const Case cases[] = {
      {"ja", "ひらがなEnglish", "ひらがな\u2005English", "ひらがなEnglish"},
      {"zh", "中文English", "中文English", "中文 English"},
      {"zh-Hant-TW", "中文*English*", "中文<em>English</em>", "中文 <em>English</em>"},
      {"ZH", "中文1", "中文1", "中文 1"},
      {"zho", "中文English", "中文English", "中文English"},
      {"z", "中文English", "中文English", "中文English"},
      {"ko", "한국어English", "한국어English", "한국어English"},
      {"xx", "中文English", "中文English", "中文English"},
  };
  for (const auto& c : cases) {
    auto page = document(c.markdown);
    apply_autospace(page, c.tag);
    EXPECT_EQ(render(page), "<p>" + c.page + "</p>\n") << c.tag;
    // Parsed anew, because apply_autospace has already changed the nodes of page in place.
    auto typed = document(c.markdown);
    apply_autospace_typed(typed, c.tag);
    EXPECT_EQ(render(typed), "<p>" + c.typed + "</p>\n") << c.tag;
  }
}

}  // namespace
}  // namespace kimbet::conversion::html
