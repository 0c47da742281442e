// Settings, theme and history requests.

#include "cases.h"

namespace kimbet::commands {
namespace {

// Settings may be partial: fields that are not given take their defaults, so an empty object
// yields the complete default record. Null is not treated as an empty object, and a request
// without `settings` is refused.
TEST(SettingsRequests, ConfigureTakesAWholeRecord) {
  // The expected records are built from the current defaults, so a new default field needs no edit
  // here. The cases that swap a value do name the default they replace, `writing` for the mode and
  // `auto` for the first field, and must follow if those change.
  const std::string defaults = config::Settings::defaults().to_json();
  // The `zoom` of `[1]` leaves no trace in the expected record, and a mode given as an object
  // keyed `split` comes back as the plain string. An array may stop early, unlike one for a search
  // request: `["de"]` sets one field and leaves the rest at their defaults. The 300 is refused
  // because a u8 ends at 255.
  expect_cases({
      {R"({"type":"configure","settings":{}})",
       R"({"type":"configure","settings":)" + defaults + "}"},
      {R"({"type":"configure","settings":{"zoom":[1],"mode":{"split":{}}}})",
       R"({"type":"configure","settings":)" +
           with(defaults, R"("mode":"writing")", R"("mode":"split")") + "}"},
      {R"({"type":"configure","settings":["de"]})",
       R"({"type":"configure","settings":)" + with(defaults, R"("auto")", R"("de")") + "}"},
      {R"({"type":"configure","settings":null})",
       "refused: invalid type: unit value, expected struct Settings"},
      {R"({"type":"configure","settings":{"spacing":300}})",
       "refused: invalid value: integer `300`, expected u8"},
      {R"({"type":"configure"})", "refused: missing field `settings`"},
      {R"(["configure"])",
       "refused: invalid length 0, expected struct variant Request::Configure with 1 element"},
  });
}

// Tokens come back sorted by key, whatever order they arrive in: fg, accent, bg is written as
// accent, bg, fg. An empty name and an empty map are both accepted, but null does not stand for an
// empty map, and each token's value must be a string.
TEST(SettingsRequests, DuplicateTheme) {
  expect_cases({
      {R"({"type":"duplicateTheme","name":"","tokens":{}})",
       R"({"type":"duplicateTheme","name":"","tokens":{}})"},
      {R"({"type":"duplicateTheme","name":"Copy","tokens":{"fg":"#000","accent":"red","bg":"#fff"}})",
       R"({"type":"duplicateTheme","name":"Copy","tokens":{"accent":"red","bg":"#fff","fg":"#000"}})"},
      {R"({"type":"duplicateTheme","name":"Copy","tokens":null})",
       "refused: invalid type: unit value, expected a map"},
      {R"({"type":"duplicateTheme","name":"Copy","tokens":{"fg":1}})",
       "refused: invalid type: integer `1`, expected a string"},
      {R"({"type":"duplicateTheme","name":2,"tokens":{}})",
       "refused: invalid type: integer `2`, expected a string"},
      {R"({"type":"duplicateTheme","tokens":{}})", "refused: missing field `name`"},
      {R"({"type":"duplicateTheme","name":"n"})", "refused: missing field `tokens`"},
      {R"(["duplicateTheme","n"])",
       "refused: invalid length 1, expected struct variant Request::DuplicateTheme with 2 "
       "elements"},
  });
}

// `name` and `cause` are optional, and leaving them out equals giving null, while an empty name is
// kept as an empty string. They may also be dropped from the end of an array, so
// `["historyName",5]` is accepted, yet a refusal still counts them: `["historyName"]` has length 0
// of 2.
TEST(HistoryRequests, VersionsNamesAndCauses) {
  // Versions are signed, so -5 is accepted, but 12.0 and a quoted 12 are not converted. A block is
  // an unsigned index: 0 is accepted and -1 refused. When several fields are missing the first in
  // the order id, version, block is named. An `id` that `historyText` has no use for is dropped.
  expect_cases({
      {R"({"type":"historyName","version":5,"name":null})",
       R"({"type":"historyName","version":5,"name":null})"},
      {R"({"type":"historyName","version":5})",
       R"({"type":"historyName","version":5,"name":null})"},
      {R"({"type":"historyName","version":5,"name":""})",
       R"({"type":"historyName","version":5,"name":""})"},
      {R"(["historyName",5])", R"({"type":"historyName","version":5,"name":null})"},
      {R"(["historyName"])",
       "refused: invalid length 0, expected struct variant Request::HistoryName with 2 elements"},
      {R"({"type":"historyName","name":"n"})", "refused: missing field `version`"},
      {R"(["historySeal","d"])", R"({"type":"historySeal","id":"d","cause":null})"},
      {R"({"type":"historySeal","id":"d","cause":null})",
       R"({"type":"historySeal","id":"d","cause":null})"},
      {R"({"type":"historySeal","id":"d","cause":"ai:fix"})",
       R"({"type":"historySeal","id":"d","cause":"ai:fix"})"},
      {R"(["historySeal"])",
       "refused: invalid length 0, expected struct variant Request::HistorySeal with 2 elements"},
      {R"({"type":"historyText","version":"12"})",
       R"(refused: invalid type: string "12", expected i64)"},
      {R"({"type":"historyText","version":12.0})",
       "refused: invalid type: floating point `12.0`, expected i64"},
      {R"({"type":"historyText","version":-5,"id":"d"})", R"({"type":"historyText","version":-5})"},
      {R"({"type":"historyRestoreBlock","id":"d","version":1,"block":0})",
       R"({"type":"historyRestoreBlock","id":"d","version":1,"block":0})"},
      {R"({"type":"historyRestoreBlock","id":"d","version":1,"block":-1})",
       "refused: invalid value: integer `-1`, expected usize"},
      {R"({"type":"historyRestoreBlock","id":"d","version":1})", "refused: missing field `block`"},
      {R"({"type":"historyRestoreBlock"})", "refused: missing field `id`"},
      {R"({"type":"historyRestoreBlock","id":"d"})", "refused: missing field `version`"},
      {R"(["historyRestoreBlock","d",1])",
       "refused: invalid length 2, expected struct variant Request::HistoryRestoreBlock with 3 "
       "elements"},
      {R"(["historyCompare","d"])",
       "refused: invalid length 1, expected struct variant Request::HistoryCompare with 2 "
       "elements"},
      {R"(["historyRestore","d",3])", R"({"type":"historyRestore","id":"d","version":3})"},
      {R"({"type":"historyList"})", "refused: missing field `id`"},
      {R"(["historyForget"])",
       "refused: invalid length 0, expected struct variant Request::HistoryForget with 1 element"},
      {R"(["historyText"])",
       "refused: invalid length 0, expected struct variant Request::HistoryText with 1 element"},
  });
}

}  // namespace
}  // namespace kimbet::commands
