/*
 * Checks how window snapshots are read, written and validated. Reading has two routes: deserialize
 * takes an already parsed request value, while from_json takes stored text and adds line and
 * column to its refusals. Both accept objects or positional arrays and refuse the same bad values,
 * but they differ on repeated keys. Writing goes through to_json for text and record_value for a
 * JSON value. validate is a separate step: decoding does not apply its limits, so a snapshot can
 * decode and still be refused there.
 */
#include "session/window_snapshot.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "config/enums.h"
#include "json/reader.h"

namespace kimbet::session {
namespace {

// Parsing comes first and is expected to succeed, so the result returned here describes the
// decoding step and not the JSON syntax.
Result<WindowSnapshot> from_request(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.ok()) << text;
  return WindowSnapshot::deserialize(*value);
}

// The refusal text of a request-form decoding, or "ok".
std::string request_error(std::string_view text) {
  auto decoded = from_request(text);
  return decoded.ok() ? "ok" : decoded.error().text();
}

// Counterpart of request_error for stored text; syntax errors come back from from_json too, so
// they show up in this string.
std::string stored_error(std::string_view text) {
  auto decoded = WindowSnapshot::from_json(text);
  return decoded.ok() ? "ok" : decoded.error().text();
}

// The smallest location a tab can carry: the key is required, but its fields all have defaults.
constexpr std::string_view kLocation = R"("location":{})";

TEST(WindowSnapshotDecode, EmptyObjectGivesTheDefaults) {
  auto snapshot = from_request("{}");
  ASSERT_TRUE(snapshot.ok());
  EXPECT_EQ(*snapshot, WindowSnapshot{});
  EXPECT_EQ(snapshot->id, "main");
  EXPECT_EQ(snapshot->width, 1320.0);
  EXPECT_EQ(snapshot->height, 860.0);
  // These are optionals, so the test is for presence; a stored 0 would count as present.
  EXPECT_FALSE(snapshot->x || snapshot->y || snapshot->workspace);
}

TEST(WindowSnapshotDecode, FieldsOfEveryRecord) {
  // Mixes the accepted forms: an integer for a floating-point field, null for an absent optional,
  // a variant written as a map with a null value, and unknown "zoom" keys that are ignored. The
  // second tab is an array read by position as key, path, recoveryId, name, mode and location.
  auto snapshot = from_request(R"({"id":"window-1","workspace":"/w","active":"a","width":900,
    "height":700.5,"x":-10,"y":null,"zoom":3,"tabs":[
      {"key":"a","path":"/w/a.md","recoveryId":"r","name":"a.md","mode":{"split":null},
       "location":{"sourceAnchor":1,"sourceHead":2,"writingAnchor":3,"writingHead":4,
                   "sourceScroll":12,"writingScroll":0.5,"offset":7,"zoom":[1]},"readOnly":true},
      ["b",null,null,"b.md","source",[]]]})");
  ASSERT_TRUE(snapshot.ok()) << snapshot.error().debug();
  EXPECT_EQ(snapshot->id, "window-1");
  EXPECT_EQ(snapshot->workspace, std::filesystem::path("/w"));
  EXPECT_EQ(snapshot->width, 900.0);
  EXPECT_EQ(snapshot->x, -10.0);
  EXPECT_FALSE(snapshot->y);
  ASSERT_EQ(snapshot->tabs.size(), 2u);
  const TabSnapshot& a = snapshot->tabs[0];
  EXPECT_EQ(a.path, std::filesystem::path("/w/a.md"));
  EXPECT_EQ(a.recovery_id, "r");
  EXPECT_EQ(a.mode, config::EditorMode::Split);
  EXPECT_TRUE(a.read_only);
  EXPECT_EQ(a.location, (EditorLocation{1, 2, 3, 4, 12.0, 0.5, 7}));
  const TabSnapshot& b = snapshot->tabs[1];
  // The array stopped after six elements, so the trailing readOnly fell back to false.
  EXPECT_FALSE(b.path || b.recovery_id || b.read_only);
  EXPECT_EQ(b.mode, config::EditorMode::Source);
  EXPECT_EQ(b.location, EditorLocation{});
}

TEST(WindowSnapshotDecode, Refusals) {
  // Deliberately left without its closing brace, so that each case can append the field under test
  // and then close the object.
  const std::string tab = R"({"key":"k","name":"n","mode":"writing")";
  const std::string tab_at = tab + "," + std::string(kLocation);
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {R"("main")", R"(invalid type: string "main", expected struct WindowSnapshot)"},
      {R"({"tabs":[{"key":"k","mode":"writing","location":{}}]})", "missing field `name`"},
      {R"({"tabs":[{"mode":"writing"}]})", "missing field `key`"},
      {R"({"tabs":[{"key":"k","name":"n","mode":"writing"}]})", "missing field `location`"},
      {R"({"tabs":[)" + tab + R"(,"location":{"sourceAnchor":-1}}]})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"tabs":[)" + tab + R"(,"location":{"sourceAnchor":2.5}}]})",
       "invalid type: floating point `2.5`, expected u64"},
      {R"({"tabs":[)" + tab_at + R"(,"readOnly":null}]})",
       "invalid type: unit value, expected a boolean"},
      {R"({"tabs":[)" + tab_at + R"(,"path":5}]})",
       "invalid type: integer `5`, expected path string"},
      {R"({"tabs":[{"key":"k","name":"n","mode":"Writing","location":{}}]})",
       "unknown variant `Writing`, expected one of `writing`, `split`, `source`"},
      {R"({"tabs":[{"key":"k","name":"n","mode":{"split":1},"location":{}}]})",
       "invalid type: integer `1`, expected unit"},
      {R"({"width":null})", "invalid type: unit value, expected f64"},
      {R"({"width":"1"})", R"(invalid type: string "1", expected f64)"},
      {R"({"tabs":null})", "invalid type: unit value, expected a sequence"},
      {R"({"tabs":{}})", "invalid type: map, expected a sequence"},
      {R"({"tabs":[["k",null,null,"n","writing"]]})",
       "invalid length 5, expected struct TabSnapshot with 7 elements"},
      {R"({"tabs":[["k",null,null,"n","writing",{},false,1]]})",
       "invalid length 8, expected 7 elements in sequence"},
      {R"({"tabs":[5]})", "invalid type: integer `5`, expected struct TabSnapshot"},
      {R"({"tabs":[)" + tab + R"(,"location":null}]})",
       "invalid type: unit value, expected struct EditorLocation"},
  };
  // Each text goes through both routes. Where several fields are missing, the one reported is
  // fixed too: a tab holding just a mode is refused for `key`, although `name` and `location` are
  // also absent.
  for (const auto& c : cases) {
    EXPECT_EQ(request_error(c.text), c.error) << c.text;
    // The stored form refuses the same values, with the position added.
    EXPECT_EQ(stored_error(c.text).rfind(c.error + " at line ", 0), 0u) << c.text;
  }
}

TEST(WindowSnapshotDecode, ArrayFormsTakeShorterWindowsAndLocations) {
  // Windows and locations may end early and take defaults for the rest, unlike a tab array, which
  // must reach its location. Here [5] sets sourceAnchor alone, and the window stops after id,
  // workspace and tabs, so its width stays 1320.
  auto snapshot = from_request(R"(["w",null,[["k",null,null,"n","writing",[5]]]])");
  ASSERT_TRUE(snapshot.ok()) << snapshot.error().debug();
  EXPECT_EQ(snapshot->id, "w");
  EXPECT_EQ(snapshot->width, 1320.0);
  EXPECT_EQ(snapshot->tabs.at(0).location.source_anchor, 5u);
  EXPECT_EQ(request_error(R"(["w",null,[],"",1,2,null,null,0])"),
            "invalid length 9, expected 8 elements in sequence");
}

// The two routes differ because a parsed value has already merged its repeated keys, while stored
// text is read key by key. The reported column is the end of the repeated key: the second "tabs"
// spans columns 22 to 27.
TEST(WindowSnapshotDecode, RepeatedKeys) {
  // A request value behaves as a map: the last value wins.
  auto request = from_request(R"({"tabs":[],"tabs":null,"tabs":[]})");
  // The null in the middle would be refused on its own, so success shows that it was dropped
  // before decoding.
  EXPECT_TRUE(request.ok());
  // A stored text refuses the second occurrence, naming the key.
  EXPECT_EQ(stored_error(R"({"tabs":[],"width":1,"tabs":[]})"),
            "duplicate field `tabs` at line 1 column 27");
  // 23 is the length of the expected prefix, which leaves the position out of the comparison.
  EXPECT_EQ(stored_error(R"({"tabs":[{"key":"a","key":"b"}]})").substr(0, 23),
            "duplicate field `key` a");
}

// Whitespace may follow the object, but nothing else may. Columns count from 1 and point at the
// first stray character, so "{}x" reports 3 and "{} {}" reports 4. Text that ends too soon reports
// the last column read, which is 0 for empty text.
TEST(WindowSnapshotDecode, StoredTextMustStandAlone) {
  EXPECT_EQ(stored_error("{} \n\t\r\n"), "ok");
  EXPECT_EQ(stored_error("{}x"), "trailing characters at line 1 column 3");
  EXPECT_EQ(stored_error("{} {}"), "trailing characters at line 1 column 4");
  EXPECT_EQ(stored_error(""), "EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(stored_error(R"({"tabs":[)"), "EOF while parsing a list at line 1 column 9");
  // An array in the place of the id is also a wrong type, yet the nesting depth is what gets
  // reported.
  EXPECT_EQ(stored_error(std::string(200, '[') + std::string(200, ']')).substr(0, 24),
            "recursion limit exceeded");
  // A missing field is noticed when its object closes, and the brace of the empty tab is column
  // 11.
  EXPECT_EQ(stored_error(R"({"tabs":[{}]})"), "missing field `key` at line 1 column 11");
}

TEST(WindowSnapshotWrite, StoredFormInFieldOrder) {
  WindowSnapshot snapshot;
  // Absent optionals are written as null, and whole floating-point numbers keep their ".0".
  EXPECT_EQ(*snapshot.to_json(),
            R"({"id":"main","workspace":null,"tabs":[],"active":"","width":1320.0,)"
            R"("height":860.0,"x":null,"y":null})");

  auto decoded = from_request(R"({"zoom":3,"x":0.1,"tabs":[
      {"key":"a\"\\\n\u0001\u007f","name":"é","mode":"split","location":{"zoom":1}},
      {"key":"b","path":"/p","name":"b","mode":"source","location":{"offset":3},"readOnly":true}]})");
  ASSERT_TRUE(decoded.ok());
  // The unknown "zoom" keys are gone, and readOnly is written for the second tab only, where it is
  // true. Control character 1 stays escaped, while 0x7f and é are written as raw bytes.
  EXPECT_EQ(*decoded->to_json(),
            "{\"id\":\"main\",\"workspace\":null,\"tabs\":["
            "{\"key\":\"a\\\"\\\\\\n\\u0001\x7f\",\"path\":null,\"recoveryId\":null,\"name\":\"é\","
            "\"mode\":\"split\",\"location\":{\"sourceAnchor\":0,\"sourceHead\":0,"
            "\"writingAnchor\":0,\"writingHead\":0,\"sourceScroll\":0.0,\"writingScroll\":0.0,"
            "\"offset\":0}},"
            "{\"key\":\"b\",\"path\":\"/p\",\"recoveryId\":null,\"name\":\"b\",\"mode\":\"source\","
            "\"location\":{\"sourceAnchor\":0,\"sourceHead\":0,\"writingAnchor\":0,"
            "\"writingHead\":0,\"sourceScroll\":0.0,\"writingScroll\":0.0,\"offset\":3},"
            "\"readOnly\":true}],"
            "\"active\":\"\",\"width\":1320.0,\"height\":860.0,\"x\":0.1,\"y\":null}");
}

// Values are picked to expose loss in the text form: doubles that need all their digits or an
// exponent, and non-ASCII paths.
TEST(WindowSnapshotWrite, ReadsBackEqual) {
  WindowSnapshot snapshot;
  snapshot.id = "window-9";
  snapshot.workspace = "/home/w";
  snapshot.width = 1234.5678901234567;
  snapshot.x = -3.0e-7;
  snapshot.y = 1e300;
  TabSnapshot tab;
  tab.key = "k";
  tab.path = "/home/w/ä.md";
  // Present but empty, which must not come back as the null of an absent recovery id.
  tab.recovery_id = "";
  tab.name = "ä.md";
  tab.mode = config::EditorMode::Split;
  // The largest 64-bit integer does not fit exactly in a double, so it would change if integers
  // were read or written as floating point.
  tab.location = {1, 2, 3, std::numeric_limits<std::uint64_t>::max(), 0.1, 1e-300, 9};
  // Both tabs share one key. Decoding accepts that; uniqueness is a matter for validate.
  snapshot.tabs = {tab, tab};
  snapshot.tabs[1].read_only = true;
  auto text = snapshot.to_json();
  ASSERT_TRUE(text.ok());
  auto back = WindowSnapshot::from_json(*text);
  ASSERT_TRUE(back.ok()) << back.error().debug();
  EXPECT_EQ(*back, snapshot);
}

TEST(WindowSnapshotWrite, NonFiniteFloatsAndInvalidPaths) {
  WindowSnapshot snapshot;
  snapshot.x = std::numeric_limits<double>::infinity();
  // JSON has no NaN or infinity, so both are written as null. For x that reads back as absent, but
  // a null width is refused on reading, so to_json succeeding does not mean the text can be read
  // again.
  snapshot.width = std::nan("");
  const std::string text = *snapshot.to_json();
  EXPECT_NE(text.find(R"("width":null)"), std::string::npos);
  EXPECT_NE(text.find(R"("x":null)"), std::string::npos);
  EXPECT_TRUE(json::record_value(kWindowSnapshotShape, &snapshot)["x"].is_null());

  // The byte 0xff cannot occur in UTF-8, and the write fails as a whole instead of replacing the
  // byte.
  snapshot.workspace = std::filesystem::path("/a\xff");
  auto failed = snapshot.to_json();
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().kind(), error::Kind::Invalid);
  EXPECT_EQ(failed.error().text(), "path contains invalid UTF-8 characters");
}

TEST(WindowSnapshotWrite, ValueCarriesTheSameKeys) {
  auto decoded = from_request(R"({"tabs":[{"key":"a","name":"n","mode":"split","location":{}},
      {"key":"b","name":"n","mode":"split","location":{},"readOnly":true}]})");
  ASSERT_TRUE(decoded.ok());
  const nlohmann::json value = json::record_value(kWindowSnapshotShape, &*decoded);
  // Ties the two writers together: the value must equal the parsed text, including which keys are
  // left out.
  EXPECT_EQ(value, nlohmann::json::parse(*decoded->to_json()));
  EXPECT_FALSE(value["tabs"][0].contains("readOnly"));
}

// The first failing check decides the subject.
TEST(WindowSnapshotValidate, LimitsInOrder) {
  // Reduces a validation result to its subject label, which tells a position problem
  // ("backend.window") from the others ("ui.restoreSession").
  const auto subject = [](const WindowSnapshot& s) -> std::string {
    auto status = s.validate();
    if (status.ok()) return "ok";
    return status.error().message()->labels().at("subject");
  };
  // Keys "0", "1" and so on are distinct, so the count is the one limit these snapshots can break.
  // Names stay empty, which validate accepts.
  const auto with_tabs = [](std::size_t count) {
    WindowSnapshot s;
    for (std::size_t i = 0; i < count; ++i) {
      s.tabs.emplace_back();
      s.tabs.back().key = std::to_string(i);
    }
    return s;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::nan("");

  WindowSnapshot s;
  EXPECT_EQ(subject(s), "ok");
  EXPECT_EQ(s.validate().ok(), true);
  s = with_tabs(1001);
  s.x = inf;  // the position is looked at before the tabs
  EXPECT_EQ(subject(s), "backend.window");
  // x is valid again while the tabs are still too many, so this shows that y is also checked ahead
  // of them.
  s.x = 0;
  s.y = nan;
  EXPECT_EQ(subject(s), "backend.window");
  EXPECT_EQ(subject(with_tabs(1000)), "ok");
  EXPECT_EQ(subject(with_tabs(1001)), "ui.restoreSession");

  // Both ends are allowed: width runs from 420 to 20000 and height from 320 to 20000. NaN compares
  // false with any bound, so a range check rewritten as "refuse if below or above" would let it
  // through.
  const struct {
    double width, height;
    bool ok;
  } sizes[] = {{420, 320, true},    {20000, 20000, true}, {419, 860, false}, {1320, 319, false},
               {20001, 860, false}, {1320, 20001, false}, {nan, 860, false}, {1320, nan, false}};
  for (const auto& size : sizes) {
    WindowSnapshot sized;
    sized.width = size.width;
    sized.height = size.height;
    EXPECT_EQ(subject(sized), size.ok ? "ok" : "ui.restoreSession")
        << size.width << "x" << size.height;
  }

  s = with_tabs(2);
  // with_tabs(2) gave the keys "0" and "1", so this makes a duplicate.
  s.tabs[1].key = "0";
  EXPECT_EQ(subject(s), "ui.restoreSession");
  s = with_tabs(1);
  // Exactly at both limits, 128 for the key and 4096 for the name; one more character in either is
  // refused below.
  s.tabs[0].key = std::string(128, 'k');
  s.tabs[0].name = std::string(4096, 'n');
  EXPECT_EQ(subject(s), "ok");
  s.tabs[0].key += 'k';
  EXPECT_EQ(subject(s), "ui.restoreSession");
  s = with_tabs(1);
  s.tabs[0].name = std::string(4097, 'n');
  EXPECT_EQ(subject(s), "ui.restoreSession");
  s = with_tabs(1);
  // Scroll offsets must be finite as well, since a non-finite one would be written as null.
  s.tabs[0].location.writing_scroll = -inf;
  EXPECT_EQ(subject(s), "ui.restoreSession");
  EXPECT_EQ(s.validate().error().message()->key(), "backend.invalid");
}

}  // namespace
}  // namespace kimbet::session
