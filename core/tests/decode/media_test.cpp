// Screenshot, asset and image requests.

#include "cases.h"

namespace kimbet::commands {
namespace {

// `output` is a required choice, so null is refused here, unlike the optional `collision` of
// `movePath`. It may be a string or a map with one key, and `{"file":null}` comes back as `file`.
// An empty `png` is accepted, because decoding asks only for a string.
TEST(ScreenshotRequests, FinishAndItsOutput) {
  // Shared by the refusals of unknown names. With three variants the message lists them after "one
  // of", while a choice of two joins them with "or".
  const std::string outputs = "expected one of `clipboard`, `file`, `insert`";
  // `copy` is refused with the same words as a string and as a map key, so the spelling of the
  // choice does not change the message. In array form the order is output, png, name.
  expect_cases({
      {R"({"type":"screenshotFinish","output":"insert","png":"a","name":"a.png"})",
       R"({"type":"screenshotFinish","output":"insert","png":"a","name":"a.png"})"},
      {R"({"type":"screenshotFinish","output":"clipboard","png":"","name":"a.png"})",
       R"({"type":"screenshotFinish","output":"clipboard","png":"","name":"a.png"})"},
      {R"({"type":"screenshotFinish","output":{"file":null},"png":"a","name":"a.png"})",
       R"({"type":"screenshotFinish","output":"file","png":"a","name":"a.png"})"},
      {R"({"type":"screenshotFinish","output":"Insert","png":"a","name":"a.png"})",
       "refused: unknown variant `Insert`, " + outputs},
      {R"({"type":"screenshotFinish","output":"copy","png":"a","name":"a.png"})",
       "refused: unknown variant `copy`, " + outputs},
      {R"({"type":"screenshotFinish","output":{"copy":null},"png":"a","name":"a.png"})",
       "refused: unknown variant `copy`, " + outputs},
      {R"({"type":"screenshotFinish","output":null,"png":"a","name":"a.png"})",
       "refused: invalid type: unit value, expected string or map"},
      {R"({"type":"screenshotFinish","output":0,"png":"a","name":"a.png"})",
       "refused: invalid type: integer `0`, expected string or map"},
      {R"({"type":"screenshotFinish","output":"file","png":"a"})", "refused: missing field `name`"},
      {R"(["screenshotFinish","file","a"])",
       "refused: invalid length 2, expected struct variant Request::ScreenshotFinish with 3 "
       "elements"},
  });
}

// `monitor` must be a JSON integer that is not negative: -1 is an invalid value, 0.5 an invalid
// type, and the string "1" is not converted to a number.
TEST(ScreenshotRequests, MonitorsShortcutAndLog) {
  // `accelerator` and `message` have to be present but may be empty. `screenshotStart` has no
  // fields, so even a null after its name counts as one element too many.
  expect_cases({
      {R"({"type":"screenshotFrame","monitor":0})", R"({"type":"screenshotFrame","monitor":0})"},
      {R"({"type":"screenshotFrame","monitor":-1})",
       "refused: invalid value: integer `-1`, expected usize"},
      {R"({"type":"screenshotShown","monitor":0.5})",
       "refused: invalid type: floating point `0.5`, expected usize"},
      {R"({"type":"screenshotShown","monitor":"1"})",
       R"(refused: invalid type: string "1", expected usize)"},
      {R"(["screenshotFrame"])",
       "refused: invalid length 0, expected struct variant Request::ScreenshotFrame with 1 "
       "element"},
      {R"({"type":"screenshotShortcut","accelerator":""})",
       R"({"type":"screenshotShortcut","accelerator":""})"},
      {R"({"type":"screenshotShortcut"})", "refused: missing field `accelerator`"},
      {R"({"type":"screenshotLog","message":""})", R"({"type":"screenshotLog","message":""})"},
      {R"({"type":"screenshotLog"})", "refused: missing field `message`"},
      {R"(["screenshotStart",null])", "refused: invalid length 1, expected 0 elements in sequence"},
  });
}

// The picture source is an object whose `kind` member picks the variant. `kind` may stand anywhere
// in the object, as the case with it in last place shows, and may be a name or an index. In array
// form the first element is the tag and the rest are the fields in order. Whatever the spelling,
// the output is an object with `kind` first and by name, and members the variant does not have are
// dropped, such as `name` on a file.
TEST(AssetRequests, TaggedPictureSources) {
  // Ends where the value of `input` begins, so each case adds that value and the brace that closes
  // the request. It also starts the expected output.
  const std::string import = R"({"type":"assetImport","id":"d","input":)";
  // The order here is also the index order: 0 means `file`, 2 means `numbered`, and 4 is past the
  // end.
  const std::string forms = "expected one of `file`, `bytes`, `numbered`, `rename`";
  // An index past the end is an invalid value, but -1 and 1.0 are invalid types because they
  // cannot be an index at all. An empty array has no tag and is refused like an object without
  // `kind`. Lengths do not count the tag, so `["bytes","a"]` has length 1 of the 2 needed. Null or
  // a string can hold no tag and is refused before any variant is chosen.
  expect_cases({
      {import + R"({"kind":"file","path":"/p.png","name":"x"}})",
       import + R"({"kind":"file","path":"/p.png"}})"},
      {import + R"({"base64":"QQ==","name":"a.png","kind":"bytes"}})",
       import + R"({"kind":"bytes","name":"a.png","base64":"QQ=="}})"},
      {import + R"({"kind":2,"name":"shot.png","base64":""}})",
       import + R"({"kind":"numbered","name":"shot.png","base64":""}})"},
      {import + R"(["rename","assets/a.png","b.png"]})",
       import + R"({"kind":"rename","src":"assets/a.png","name":"b.png"}})"},
      {import + R"([0,"/p"]})", import + R"({"kind":"file","path":"/p"}})"},
      {import + R"({"path":"/p.png"}})", "refused: missing field `kind`"},
      {import + "[]}", "refused: missing field `kind`"},
      {import + R"({"kind":"File","path":"/p"}})", "refused: unknown variant `File`, " + forms},
      {import + R"({"kind":4}})",
       "refused: invalid value: integer `4`, expected variant index 0 <= i < 4"},
      {import + R"({"kind":-1}})",
       "refused: invalid type: integer `-1`, expected variant identifier"},
      {import + R"({"kind":1.0}})",
       "refused: invalid type: floating point `1.0`, expected variant identifier"},
      {import + R"({"kind":null}})",
       "refused: invalid type: unit value, expected variant identifier"},
      {import + R"({"kind":"bytes","name":"a"}})", "refused: missing field `base64`"},
      {import + R"({"kind":"bytes","base64":null,"name":"a"}})",
       "refused: invalid type: unit value, expected a string"},
      {import + R"(["bytes","a"]})",
       "refused: invalid length 1, expected struct variant Input::Bytes with 2 elements"},
      {import + R"(["file"]})",
       "refused: invalid length 0, expected struct variant Input::File with 1 element"},
      {import + R"(["file","/a","/b"]})",
       "refused: invalid length 2, expected 1 element in sequence"},
      {import + "null}",
       "refused: invalid type: unit value, expected internally tagged enum Input"},
      {import + R"("/p.png"})",
       R"(refused: invalid type: string "/p.png", expected internally tagged enum Input)"},
      {R"({"type":"assetImport","input":{"kind":"file","path":"/p"}})",
       "refused: missing field `id`"},
  });
}

// `src` is kept as given, so the space in `a b.png` comes back unescaped, and null is not accepted
// in place of a string.
TEST(AssetRequests, LinksAndRevisions) {
  // `image` with neither member reports `id`, the first of its two fields, and only names `src`
  // once `id` is there.
  expect_cases({
      {R"({"type":"prepareAssets","id":"d","path":"/n/x.md","revision":3})",
       R"({"type":"prepareAssets","id":"d","path":"/n/x.md","revision":3})"},
      {R"({"type":"prepareAssets","id":"d","path":"/x.md","revision":-1})",
       "refused: invalid value: integer `-1`, expected u64"},
      {R"({"type":"prepareAssets","id":"d","path":"/x.md","revision":3.5})",
       "refused: invalid type: floating point `3.5`, expected u64"},
      {R"({"type":"image","id":"d"})", "refused: missing field `src`"},
      {R"({"type":"image"})", "refused: missing field `id`"},
      {R"(["clipboardImage","d","a b.png"])",
       R"({"type":"clipboardImage","id":"d","src":"a b.png"})"},
      {R"({"type":"revealAsset","id":"d","src":null})",
       "refused: invalid type: unit value, expected a string"},
  });
}

}  // namespace
}  // namespace kimbet::commands
