// "exportTemplates": the catalogue's summaries, in catalogue order, with exactly four texts.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/fixture.h"

namespace kimbet::commands::testing {
namespace {

using TemplatesRequests = EngineTest;

// Requiring a size of 4 and then a string under each of four named keys rules out both a missing
// member and an extra one.
TEST_F(TemplatesRequests, ListTheCatalogueWithFourTextsEach) {
  const nlohmann::json listed = reply("main", R"({"type":"exportTemplates"})");
  ASSERT_TRUE(listed.is_array());
  std::vector<std::string> ids;
  for (const auto& summary : listed) {
    ASSERT_TRUE(summary.is_object());
    EXPECT_EQ(summary.size(), 4u) << summary;
    for (const char* key : {"id", "lang", "name", "standard"}) {
      EXPECT_TRUE(summary.contains(key) && summary[key].is_string()) << summary;
    }
    ids.push_back(summary["id"]);
  }
  // Comparing the whole vector fixes the order and the count of 18 as well as the ids, so a
  // template added, dropped or moved in the catalogue fails here.
  EXPECT_EQ(ids, (std::vector<std::string>{
                     "abnt", "gost", "korea-official", "korea-report", "thai-official",
                     "vietnam-nd30", "turkey-official", "indonesia-skripsi", "malaysia-thesis",
                     "din-5008", "france-admin", "spain-academic", "japan-report", "china-gbt9704",
                     "taiwan-report", "arabic-letter", "apa-7", "business-memo"}));
  EXPECT_EQ(listed[0], (nlohmann::json{{"id", "abnt"},
                                       {"lang", "pt-BR"},
                                       {"name", "ABNT NBR 14724"},
                                       {"standard",
                                        "ABNT NBR 14724:2011 (trabalhos acadêmicos) e NBR "
                                        "6024:2012 (numeração progressiva das seções)"}}));
  // Index 4 is thai-official in the list above; its name shows that text outside ASCII comes
  // through the reply intact.
  EXPECT_EQ(listed[4]["name"], "หนังสือราชการ");
  // The same from any window, again and again.
  EXPECT_EQ(reply("window-2", R"({"type":"exportTemplates"})"), listed);
  // The line above compares parsed values; this one compares the answer's text, so a change in how
  // the reply is written also shows.
  EXPECT_EQ(answer("main", R"({"type":"exportTemplates"})"), reply_text(listed));
}

}  // namespace
}  // namespace kimbet::commands::testing
