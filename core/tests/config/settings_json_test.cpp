/*
 * Checks the JSON forms of the settings record from three sides: stored text through from_json and
 * to_json, request values through deserialize, and reply values through record_value. Small
 * helpers turn an outcome into text, so a test compares "ok" or the exact refusal. One sample
 * record full of edge values must pass through each side without loss, and one constant text
 * stands for the defaults. Both readers take an object or an array in field order, but they differ
 * on repeated members, surplus elements and some enumeration forms.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "config/enums.h"
#include "config/settings.h"
#include "json/record.h"

namespace kimbet::config {
namespace {

// The adjacent literals join into one compact text. Its member order is also the order of the
// array form, so a field added or moved changes this text and the array tests together. The reply
// test parses it again as the expected default.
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

// The reader's refusal text, or "ok".
std::string stored(std::string_view text) {
  auto result = Settings::from_json(text);
  return result ? "ok" : result.error().text();
}

// The refusal without its position.
std::string stored_reason(std::string_view text) {
  // Without a position find gives npos and substr keeps the whole text, so "ok" passes through
  // unchanged.
  const std::string full = stored(text);
  return full.substr(0, full.find(" at line "));
}

Result<json::Value> tree(std::string_view text) {
  return json::parse(text);
}

// Text that does not parse gets an answer of its own, so a typing error in a test is not mistaken
// for a refusal by the settings reader.
std::string request(std::string_view text) {
  auto value = tree(text);
  if (!value) return "unparsable";
  auto result = Settings::deserialize(*value);
  return result ? "ok" : result.error().text();
}

Settings sample();

// The record's stored values in field order: its array form.
nlohmann::json field_values(const Settings& settings) {
  // The ordered type keeps members as they were written. The plain type would sort them by key,
  // and the values would no longer line up with the fields.
  const auto object = nlohmann::ordered_json::parse(settings.to_json());
  nlohmann::json values = nlohmann::json::array();
  for (const auto& [key, value] : object.items()) {
    // Writing the value out and parsing it again turns it from the ordered type into the plain one
    // that the array holds.
    values.push_back(nlohmann::json::parse(value.dump()));
  }
  return values;
}

// Picks values at the edges of their types: 65535 for u16, 255 for u8 and 18446744073709551615 for
// u64. Fields not set here keep their defaults.
Settings sample() {
  Settings s;
  s.language = "pt-BR";
  s.autosave_ms = 60000;
  s.display_zoom = 65535;
  s.mode = EditorMode::Source;
  s.focus_unit = FocusUnit::Sentence;
  s.measure = 255;
  s.selection_toolbar = SelectionToolbar::Never;
  s.spacing = 9;
  s.interface_font = InterfaceFont::Inter;
  s.writing_font = WritingFont::Pretendard;
  s.code_font = CodeFont::JetbrainsMono;
  s.default_app_asked_at = 18446744073709551615u;
  // Covers a quote, a backslash, a newline, a control character and the three UTF-8 bytes of one
  // character outside ASCII.
  s.theme = "my \"quoted\" \\ theme\n\x01\xe4\xb8\xad";
  // The keys are given out of order, and the empty optional stands for a shortcut that is present
  // but has no keys.
  s.shortcuts = {{"format.bold", "mod+b"}, {"app.find", std::nullopt}};
  s.export_templates = {{"zh-CN", "ming"}, {"en", "a|b_c-1"}};
  s.export_vertical = {{"ja", true}, {"zh-TW", false}};
  return s;
}

TEST(SettingsStoredText, DefaultRecordIsCompactInFieldOrder) {
  EXPECT_EQ(Settings::defaults().to_json(), kDefaultText);
}

TEST(SettingsStoredText, MapsInKeyOrderAndStandardEscapes) {
  const std::string text = sample().to_json();
  EXPECT_NE(text.find(R"("theme":"my \"quoted\" \\ theme\n\u0001中")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("shortcuts":{"app.find":null,"format.bold":"mod+b"})"), std::string::npos);
  EXPECT_NE(text.find(R"("exportTemplates":{"en":"a|b_c-1","zh-CN":"ming"})"), std::string::npos);
  EXPECT_NE(text.find(R"("exportVertical":{"ja":true,"zh-TW":false}})"), std::string::npos);
  EXPECT_NE(text.find(R"("defaultAppAskedAt":18446744073709551615,)"), std::string::npos);
}

TEST(SettingsStoredText, WriteThenReadGivesTheSameRecord) {
  auto read = Settings::from_json(sample().to_json());
  ASSERT_TRUE(read) << read.error().display();
  EXPECT_EQ(*read, sample());
  // A null shortcut must come back as a key with an empty optional, which is not the same as a key
  // that is missing.
  EXPECT_FALSE(read->shortcuts.at("app.find").has_value());
}

TEST(SettingsStoredText, MissingAndUnknownMembers) {
  EXPECT_EQ(*Settings::from_json("{}"), Settings::defaults());
  // White space around and inside the object is accepted, including blank lines after it.
  EXPECT_EQ(*Settings::from_json(" \t\r\n{ } \n\r\n"), Settings::defaults());
  auto read = Settings::from_json(
      R"({"extra":1,"mode":"split","nested":{"a":[1,{"b":null}]},"list":[true],"language":"ja"})");
  ASSERT_TRUE(read) << read.error().display();
  // A default-constructed record serves as the base, so any member not named in the text must
  // equal its default.
  Settings expected;
  expected.mode = EditorMode::Split;
  expected.language = "ja";
  EXPECT_EQ(*read, expected);
}

TEST(SettingsStoredText, RepeatedMemberRefusedWithItsPosition) {
  EXPECT_EQ(stored(R"({"language":"en","language":"en"})"),
            "duplicate field `language` at line 1 column 27");
  EXPECT_EQ(stored("{\n  \"mode\": \"split\",\n  \"mode\": \"source\"\n}"),
            "duplicate field `mode` at line 3 column 8");
  // Unknown members may repeat; they are dropped unread.
  EXPECT_EQ(stored(R"({"x":1,"x":2})"), "ok");
}

// The column names the first character that does not belong: 3 for a second object directly behind
// "{}", 4 when a space comes between. For text that ends early it is the number of characters
// read, so 0 for empty text and 16 for the unclosed object.
TEST(SettingsStoredText, TextAfterTheRecord) {
  EXPECT_EQ(stored("{}{}"), "trailing characters at line 1 column 3");
  EXPECT_EQ(stored("{} x"), "trailing characters at line 1 column 4");
  // An empty array followed by line breaks is a full record of defaults, since only white space is
  // left.
  EXPECT_EQ(stored("[]\n\n"), "ok");
  EXPECT_EQ(stored(""), "EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(stored(R"({"language":"en")"), "EOF while parsing an object at line 1 column 16");
}

TEST(SettingsStoredText, NeitherObjectNorArray) {
  EXPECT_EQ(stored("5"), "invalid type: integer `5`, expected struct Settings at line 1 column 1");
  EXPECT_EQ(stored_reason(R"("a")"), R"(invalid type: string "a", expected struct Settings)");
  EXPECT_EQ(stored_reason("null"), "invalid type: unit value, expected struct Settings");
}

struct Case {
  std::string member;  // "key":value inside the object
  // Either "ok" or the refusal as stored_reason gives it, without a position.
  std::string outcome;
};

// A whole number outside the range is an invalid value, while a number of another kind is an
// invalid type. So 300 and 2.0 are refused for the same u8 field in different words. The number
// one above the u64 maximum is read as floating point and refused by type. Null passes only as a
// shortcut's value.
TEST(SettingsStoredText, FieldTypes) {
  const std::vector<Case> cases = {
      {R"("spacing":9)", "ok"},
      {R"("spacing":255)", "ok"},
      {R"("spacing":300)", "invalid value: integer `300`, expected u8"},
      {R"("spacing":-1)", "invalid value: integer `-1`, expected u8"},
      {R"("spacing":2.5)", "invalid type: floating point `2.5`, expected u8"},
      {R"("spacing":2.0)", "invalid type: floating point `2.0`, expected u8"},
      {R"("displayZoom":65536)", "invalid value: integer `65536`, expected u16"},
      {R"("autosaveMs":1e3)", "invalid type: floating point `1000.0`, expected u64"},
      {R"("autosaveMs":18446744073709551616)",
       "invalid type: floating point `18446744073709551616.0`, expected u64"},
      {R"("defaultAppAskedAt":18446744073709551615)", "ok"},
      {R"("autosaveMs":"1500")", R"(invalid type: string "1500", expected u64)"},
      {R"("language":5)", "invalid type: integer `5`, expected a string"},
      {R"("language":null)", "invalid type: unit value, expected a string"},
      {R"("autosave":null)", "invalid type: unit value, expected a boolean"},
      {R"("autosave":1)", "invalid type: integer `1`, expected a boolean"},
      {R"("shortcuts":{"a":null,"b":"mod+k"})", "ok"},
      {R"("shortcuts":{"a":5})", "invalid type: integer `5`, expected a string"},
      {R"("shortcuts":[])", "invalid type: sequence, expected a map"},
      {R"("shortcuts":null)", "invalid type: unit value, expected a map"},
      {R"("exportTemplates":{"en":null})", "invalid type: unit value, expected a string"},
      {R"("exportVertical":{"ja":"yes"})", R"(invalid type: string "yes", expected a boolean)"},
  };
  // The member is wrapped in braces to form a complete record, and its text is printed on failure
  // to show which row broke.
  for (const auto& c : cases) {
    EXPECT_EQ(stored_reason("{" + c.member + "}"), c.outcome) << c.member;
  }
}

TEST(SettingsStoredText, RefusalsPointAtTheValue) {
  EXPECT_EQ(stored(R"({"spacing":300})"),
            "invalid value: integer `300`, expected u8 at line 1 column 14");
  EXPECT_EQ(stored("{\"a\":1,\n\"mode\":\"Writing\"}"),
            "unknown variant `Writing`, expected one of `writing`, `split`, `source` at line 2 "
            "column 16");
}

// Keys inside a map follow another rule than the record's own members, where a repeat is refused.
TEST(SettingsStoredText, RepeatedMapKeyKeepsLastValue) {
  auto read = Settings::from_json(R"({"exportVertical":{"ja":true,"ja":false}})");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->export_vertical, (std::map<std::string, bool>{{"ja", false}}));
}

// The mode member in both forms: stored text and request value.
TEST(SettingsEnumerations, StringAndOneMemberObjectForms) {
  // One value with the outcome of each reader, because the two do not agree on every form.
  struct Form {
    const char* value;
    const char* stored;
    const char* request;
  };
  constexpr const char* kUnknown =
      "unknown variant `Split`, expected one of `writing`, `split`, `source`";
  // The readers part in two ways. An empty object as the member's value counts as nothing in a
  // request but is refused in stored text. Where the value is neither a string nor an object with
  // one member, stored text gives only "expected value", while the request reader names what it
  // found.
  const std::vector<Form> cases = {
      {R"("split")", "ok", "ok"},
      {R"({"split":null})", "ok", "ok"},
      {R"( { "split" : null } )", "ok", "ok"},
      {R"({"split":{}})", "invalid type: map, expected unit", "ok"},
      {R"({"split":1})", "invalid type: integer `1`, expected unit",
       "invalid type: integer `1`, expected unit"},
      {R"({"split":{"a":null}})", "invalid type: map, expected unit",
       "invalid type: map, expected unit"},
      {R"({"split":null,"source":null})", "expected value",
       "invalid value: map, expected map with a single key"},
      {R"({})", "expected value", "invalid value: map, expected map with a single key"},
      {R"(5)", "expected value", "invalid type: integer `5`, expected string or map"},
      {R"(null)", "expected value", "invalid type: unit value, expected string or map"},
      {R"(["split"])", "expected value", "invalid type: sequence, expected string or map"},
      {R"("Split")", kUnknown, kUnknown},
      {R"({"Split":null})", kUnknown, kUnknown},
  };
  for (const auto& c : cases) {
    // The value is placed in a mode member, and the same text then goes to both readers.
    const std::string text = R"({"mode":)" + std::string(c.value) + "}";
    EXPECT_EQ(stored_reason(text), c.stored) << text;
    EXPECT_EQ(request(text), c.request) << text;
    // Each row accepted from stored text spells split, so one expected mode serves them all.
    if (std::string_view(c.stored) == "ok") {
      EXPECT_EQ(Settings::from_json(text)->mode, EditorMode::Split);
    }
  }
}

// The wording depends on the number of spellings: two are joined by "or", three or more follow
// "one of". Case counts, so "Writing" is not "writing".
TEST(SettingsEnumerations, RefusalsListEverySpelling) {
  EXPECT_EQ(stored_reason(R"({"mode":"Writing"})"),
            "unknown variant `Writing`, expected one of `writing`, `split`, `source`");
  EXPECT_EQ(stored_reason(R"({"focusUnit":"line"})"),
            "unknown variant `line`, expected `paragraph` or `sentence`");
  EXPECT_EQ(stored_reason(R"({"codeFont":"mono"})"),
            "unknown variant `mono`, expected `system` or `jetbrains-mono`");
  EXPECT_EQ(stored_reason(R"({"writingFont":"serif"})"),
            "unknown variant `serif`, expected one of `system`, `noto-sans`, `inter`, "
            "`noto-serif`, `mono`, `atkinson`, `pretendard`");
}

// Elements are matched to fields by position: the three given here are language, restoreSession
// and autosave. Fields past the end of the array keep their defaults.
TEST(SettingsStoredText, ArrayForm) {
  auto read = Settings::from_json(R"(["en",false,false])");
  ASSERT_TRUE(read) << read.error().display();
  Settings expected;
  expected.language = "en";
  expected.restore_session = false;
  expected.autosave = false;
  EXPECT_EQ(*read, expected);
  EXPECT_EQ(*Settings::from_json("[]"), Settings::defaults());

  // Every field given, in order, reads back the record.
  nlohmann::json values = field_values(sample());
  // The number of fields in the record; the request and reply tests below depend on the same 42.
  ASSERT_EQ(values.size(), 42u);
  EXPECT_EQ(*Settings::from_json(values.dump()), sample());

  // One element more than there are fields. The stored reader stops after the last field and
  // reports the rest as trailing characters, where the request reader gives a length.
  values.push_back(1);
  EXPECT_EQ(stored_reason(values.dump()), "trailing characters");
  // The second position belongs to restoreSession, so the number is judged as a boolean.
  EXPECT_EQ(stored_reason(R"(["en",1])"), "invalid type: integer `1`, expected a boolean");
}

// A request is judged as a parsed value and not as text, so its refusals name no line or column;
// otherwise these fields follow the rules of stored text.
TEST(SettingsRequestValue, SameFieldRulesWithoutPositions) {
  EXPECT_EQ(request(R"({"spacing":300})"), "invalid value: integer `300`, expected u8");
  EXPECT_EQ(request(R"({"mode":"Writing"})"),
            "unknown variant `Writing`, expected one of `writing`, `split`, `source`");
  EXPECT_EQ(request("5"), "invalid type: integer `5`, expected struct Settings");
  EXPECT_EQ(request(R"({"unknown":[1,2],"shortcuts":{"a":null}})"), "ok");
  auto decoded = Settings::deserialize(*tree(sample().to_json()));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, sample());
}

// The tree is complete before any field is read, so the order in the text is lost and a repeated
// key has already been settled. Stored text refuses such a repeat.
TEST(SettingsRequestValue, MembersInKeyOrderLastRepeatWins) {
  // "autosaveMs" sorts before "spacing", so its refusal is the one reported.
  EXPECT_EQ(request(R"({"spacing":300,"autosaveMs":1.5})"),
            "invalid type: floating point `1.5`, expected u64");
  // "bogus" is replaced by "split" before the fields are read, so the unknown spelling is not
  // reported.
  auto decoded = Settings::deserialize(*tree(R"({"mode":"bogus","mode":"split"})"));
  ASSERT_TRUE(decoded) << decoded.error().display();
  EXPECT_EQ(decoded->mode, EditorMode::Split);
}

TEST(SettingsEnumerations, CodecStandsAlone) {
  // The codec serves other records on its own.
  SelectionToolbar toolbar{};
  // The form is passed by the caller. This value relies on the request form, since an empty object
  // after the spelling is refused in stored text.
  ASSERT_TRUE(Spelled<SelectionToolbar>::read(json::kRequest, *tree(R"({"never":{}})"), toolbar));
  EXPECT_EQ(toolbar, SelectionToolbar::Never);
  EditorMode mode{};
  ASSERT_TRUE(Spelled<EditorMode>::read(json::kStored, *tree(R"("source")"), mode));
  EXPECT_EQ(mode, EditorMode::Source);
  // The writer starts with empty text and collects what is written, so the spelling can be checked
  // with its quotes.
  json::Writer out{json::Form::Stored, {}};
  Spelled<WritingFont>::write(WritingFont::NotoSerif, out);
  EXPECT_EQ(out.text, R"("noto-serif")");
}

TEST(SettingsRequestValue, ArrayForm) {
  auto decoded = Settings::deserialize(*tree(R"(["en",false])"));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->language, "en");
  EXPECT_FALSE(decoded->restore_session);
  EXPECT_TRUE(decoded->autosave);
  nlohmann::json values = nlohmann::json::array();
  // Makes 43 elements, one more than the 42 fields, all null. After "en" is set at index 0, the
  // null at index 1 is the first failure: restoreSession wants a boolean, and that is reported
  // before the surplus.
  for (int i = 0; i < 43; ++i) values.push_back(nullptr);
  values[0] = "en";
  // The first element that fails comes before the count.
  EXPECT_EQ(request(values.dump()), "invalid type: unit value, expected a boolean");
  nlohmann::json extra = field_values(sample());
  // Here the first 42 elements are all valid, so the length is the only thing left to refuse.
  extra.push_back(0);
  EXPECT_EQ(request(extra.dump()), "invalid length 43, expected 42 elements in sequence");
}

// A reply is built directly as a JSON value, so it is held against the parsed stored text to keep
// the two encodings from drifting apart.
TEST(SettingsReplyValue, SameMembersAndEncodings) {
  const auto reply_of = [](const Settings& settings) {
    return json::record_value(kSettingsShape, &settings);
  };
  EXPECT_EQ(reply_of(Settings::defaults()), nlohmann::json::parse(kDefaultText));
  const nlohmann::json value = reply_of(sample());
  EXPECT_EQ(value, nlohmann::json::parse(sample().to_json()));
  EXPECT_EQ(value.size(), 42u);
  EXPECT_TRUE(value["shortcuts"]["app.find"].is_null());
  EXPECT_EQ(value["writingFont"], "pretendard");
  // The sample holds the largest u64, which a signed or floating-point number could not carry
  // exactly.
  EXPECT_TRUE(value["defaultAppAskedAt"].is_number_unsigned());
}

}  // namespace
}  // namespace kimbet::config
