#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "config/settings.h"

namespace kimbet::config {
namespace {

constexpr std::string_view kDefaultText =
    R"({"language":"auto","restoreSession":true,"autosave":true,"autosaveMs":1500,)"
    R"("displayZoom":100,"mode":"writing","immersive":true,"typewriter":false,)"
    R"("focusParagraph":false,"focusUnit":"paragraph","measure":0,"tableAutoWidth":true,)"
    R"("hyphenate":false,"invertedMarks":true,"thaiSegmentation":true,)"
    R"("markdownKeysPassThrough":false,"hijriDates":false,"sourceWrap":true,)"
    R"("selectionToolbar":"auto","navigationStrip":true,"splitFollow":true,"sidebarWidth":260,)"
    R"("spacing":2,"spacingChosen":false,"headingRules":false,"headingRulesChosen":false,)"
    R"("interfaceFont":"system","writingFont":"system","codeFont":"system",)"
    R"("promptDefaultApp":true,"defaultAppAskedAt":0,"showTextFiles":false,"theme":"paper",)"
    R"("themeLight":"paper","themeDark":"night","themeChosen":false,"telemetry":true,)"
    R"("versionHistory":true,"screenshotShortcut":"Control+Alt+S","shortcuts":{},)"
    R"("exportTemplates":{},"exportVertical":{}})";

TEST(SettingsStoredText, DefaultRecordIsCompactInFieldOrder) {
  EXPECT_EQ(Settings::defaults().to_json(), kDefaultText);
}

}  // namespace
}  // namespace kimbet::config
