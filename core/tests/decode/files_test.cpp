// Workspace, file, conflict and window-session requests.

#include "cases.h"

namespace kimbet::commands {
namespace {

// Each pair holds a request text and its expected outcome, which is either the request written
// back as JSON or a refusal message. A `collision` that is left out or null comes back as null,
// and a variant may be a plain string or a map with one key whose content is null or `{}`; both
// spellings come back as the string. In array form the optional field still needs its slot: two
// elements after the name are refused, while a trailing null is accepted.
TEST(WorkspaceRequests, MovePathAndItsCollisionAnswer) {
  // Left without its closing brace so that a case can append a `collision` member before closing
  // the object, or close it at once with `}`.
  const std::string move = R"({"type":"movePath","from":"/a","to":"/b")";
  // Stops right after the colon, so a case adds the value and the brace. The output names
  // `collision` even where the input left it out.
  const std::string moved = R"({"type":"movePath","from":"/a","to":"/b","collision":)";
  // Variant names are case sensitive, so `KeepBoth` is as unknown as `cancel`. An empty map and a
  // map with two keys get the same refusal, because exactly one key must name the variant.
  expect_cases({
      {move + "}", moved + "null}"},
      {move + R"(,"collision":null})", moved + "null}"},
      {move + R"(,"collision":"replace"})", moved + R"("replace"})"},
      {move + R"(,"collision":{"keepBoth":null}})", moved + R"("keepBoth"})"},
      {move + R"(,"collision":{"keepBoth":{}}})", moved + R"("keepBoth"})"},
      {move + R"(,"collision":"cancel"})",
       "refused: unknown variant `cancel`, expected `keepBoth` or `replace`"},
      {move + R"(,"collision":"KeepBoth"})",
       "refused: unknown variant `KeepBoth`, expected `keepBoth` or `replace`"},
      {move + R"(,"collision":{"keepBoth":1}})",
       "refused: invalid type: integer `1`, expected unit"},
      {move + R"(,"collision":{}})", "refused: invalid value: map, expected map with a single key"},
      {move + R"(,"collision":{"keepBoth":null,"replace":null}})",
       "refused: invalid value: map, expected map with a single key"},
      {move + R"(,"collision":1})", "refused: invalid type: integer `1`, expected string or map"},
      {move + R"(,"collision":["replace"]})",
       "refused: invalid type: sequence, expected string or map"},
      {R"(["movePath","/a","/b"])",
       "refused: invalid length 2, expected struct variant Request::MovePath with 3 elements"},
      {R"(["movePath","/a","/b",null])", moved + "null}"},
      {R"({"type":"movePath","to":"/b"})", "refused: missing field `from`"},
  });
}

// Two kinds of bad number are told apart. An integer outside the range of the field is an invalid
// value, as with offset -1 for usize, while a float is an invalid type even when it is whole, as
// with 2.0. `modifiedMs` is signed and keeps -5, but `size` is unsigned and refuses it.
TEST(WorkspaceRequests, PathsNamesAndNumbers) {
  // The lengths in refusals leave out the leading name, so `["directory","/a"]` has length 1. Too
  // few elements name the request variant, and too many only say how many the sequence should
  // have. An unknown member such as `recent` is dropped from the output, an empty `paths` list is
  // valid, and a lone string is not taken as a list of one.
  expect_cases({
      {R"({"type":"trash","paths":[]})", R"({"type":"trash","paths":[]})"},
      {R"({"type":"trash","paths":"/a"})",
       R"(refused: invalid type: string "/a", expected a sequence)"},
      {R"({"type":"trash","paths":["/a",3]})",
       "refused: invalid type: integer `3`, expected path string"},
      {R"({"type":"directory","path":"/a"})", "refused: missing field `offset`"},
      {R"({"type":"directory","path":"/a","offset":-1})",
       "refused: invalid value: integer `-1`, expected usize"},
      {R"({"type":"directory","path":"/a","offset":2.0})",
       "refused: invalid type: floating point `2.0`, expected usize"},
      {R"(["directory","/a"])",
       "refused: invalid length 1, expected struct variant Request::Directory with 2 elements"},
      {R"({"type":"locateDropped","name":"a","size":1,"modifiedMs":-5})",
       R"({"type":"locateDropped","name":"a","size":1,"modifiedMs":-5})"},
      {R"({"type":"locateDropped","name":"a","size":-5,"modifiedMs":1})",
       "refused: invalid value: integer `-5`, expected u64"},
      {R"({"type":"locateDropped","name":"a","size":1,"modifiedMs":1.5})",
       "refused: invalid type: floating point `1.5`, expected i64"},
      {R"({"type":"renamePath"})", "refused: missing field `path`"},
      {R"(["renamePath","/a"])",
       "refused: invalid length 1, expected struct variant Request::RenamePath with 2 elements"},
      {R"({"type":"workspace","path":"/a","recent":true})", R"({"type":"workspace","path":"/a"})"},
      {R"({"type":"createDirectory","path":null})",
       "refused: invalid type: unit value, expected path string"},
      {R"(["removeDirectory"])",
       "refused: invalid length 0, expected struct variant Request::RemoveDirectory with 1 "
       "element"},
      {R"({"type":"openExternal","url":"mailto:a@b"})",
       R"({"type":"openExternal","url":"mailto:a@b"})"},
      {R"({"type":"openExternal"})", "refused: missing field `url`"},
      {R"({"type":"revealDocument"})", "refused: missing field `id`"},
      {R"(["revealPath","/a"])", R"({"type":"revealPath","path":"/a"})"},
      {R"(["readText","/a",1])", "refused: invalid length 2, expected 1 element in sequence"},
      {R"(["forgetRecent"])",
       "refused: invalid length 0, expected struct variant Request::ForgetRecent with 1 element"},
  });
}

// `expected` differs between two kinds: `prepareDisk` reads a missing or null one as null, while
// `keepMine` needs a string and refuses both, one as a missing field and the other as a wrong
// type.
TEST(ConflictRequests, TokensAndRevisions) {
  // With several fields absent the first one is reported, so a bare `prepareDisk` names `id` and
  // not `revision`. An empty `token` is still a string and passes decoding.
  expect_cases({
      {R"({"type":"prepareDisk","id":"a","revision":3})",
       R"({"type":"prepareDisk","id":"a","revision":3,"expected":null})"},
      {R"({"type":"prepareDisk","id":"a","revision":3,"expected":null})",
       R"({"type":"prepareDisk","id":"a","revision":3,"expected":null})"},
      {R"({"type":"prepareDisk","id":"a","revision":3,"expected":"t"})",
       R"({"type":"prepareDisk","id":"a","revision":3,"expected":"t"})"},
      {R"(["prepareDisk","a",3])",
       "refused: invalid length 2, expected struct variant Request::PrepareDisk with 3 elements"},
      {R"(["prepareDisk","a",3,null])",
       R"({"type":"prepareDisk","id":"a","revision":3,"expected":null})"},
      {R"({"type":"prepareDisk"})", "refused: missing field `id`"},
      {R"({"type":"keepMine","id":"a","revision":3})", "refused: missing field `expected`"},
      {R"({"type":"keepMine","id":"a","revision":-1,"expected":"t"})",
       "refused: invalid value: integer `-1`, expected u64"},
      {R"({"type":"keepMine","id":"a","revision":1.5,"expected":"t"})",
       "refused: invalid type: floating point `1.5`, expected u64"},
      {R"({"type":"keepMine","id":"a","revision":1,"expected":null})",
       "refused: invalid type: unit value, expected a string"},
      {R"({"type":"diskChunk","id":"a","token":"","from":0})",
       R"({"type":"diskChunk","id":"a","token":"","from":0})"},
      {R"({"type":"diskChunk","id":"a","token":"t","from":-1})",
       "refused: invalid value: integer `-1`, expected usize"},
      {R"({"type":"diskChunk","id":"a","from":0})", "refused: missing field `token`"},
      {R"(["adoptDisk","a"])",
       "refused: invalid length 1, expected struct variant Request::AdoptDisk with 2 elements"},
      {R"(["reviewConflict"])",
       "refused: invalid length 0, expected struct variant Request::ReviewConflict with 1 element"},
      {R"({"type":"gitReview","id":"a"})", R"({"type":"gitReview","id":"a"})"},
  });
}

// The `snapshot` member is required, but the members inside it have defaults, so both `{}` and
// `[]` give a full snapshot. In `["saveWindow",[]]` the outer array is the request and the inner
// one the snapshot in array form. Defaults do not reach into tabs: a tab with no `key` is refused.
TEST(ConflictRequests, SaveWindowCarriesASnapshot) {
  // The snapshot that an empty input must produce. Width and height are floats and are written
  // with a decimal part.
  const std::string defaults =
      R"({"id":"main","workspace":null,"tabs":[],"active":"","width":1320.0,"height":860.0,"x":null,"y":null})";
  // The last case overrides only two members, given out of order: `id` becomes window-1 and the
  // integer 900 becomes 900.0. The height stays at 860.0, the unknown `zoom` disappears and the
  // output returns to the fixed member order.
  expect_cases({
      {R"({"type":"saveWindow","snapshot":{}})",
       R"({"type":"saveWindow","snapshot":)" + defaults + "}"},
      {R"(["saveWindow",[]])", R"({"type":"saveWindow","snapshot":)" + defaults + "}"},
      {R"({"type":"saveWindow","snapshot":"main"})",
       R"(refused: invalid type: string "main", expected struct WindowSnapshot)"},
      {R"({"type":"saveWindow"})", "refused: missing field `snapshot`"},
      {R"(["saveWindow"])",
       "refused: invalid length 0, expected struct variant Request::SaveWindow with 1 element"},
      {R"({"type":"saveWindow","snapshot":{"tabs":[{"name":"n"}]}})",
       "refused: missing field `key`"},
      {R"({"type":"saveWindow","snapshot":{"width":"wide"}})",
       R"(refused: invalid type: string "wide", expected f64)"},
      {R"({"type":"saveWindow","snapshot":{"width":900,"id":"window-1","zoom":2}})",
       R"({"type":"saveWindow","snapshot":{"id":"window-1","workspace":null,"tabs":[],"active":"","width":900.0,"height":860.0,"x":null,"y":null}})"},
  });
}

}  // namespace
}  // namespace kimbet::commands
