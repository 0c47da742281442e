/*
 * Checks how publishing requests decode, both the options that several kinds share and the fields
 * a kind adds, such as `long`, `site` and `folder`. The inputs give just the required members plus
 * whatever a case is about, and the expected text is the full form with its defaults filled in.
 * Where an option differs from its default, `with` swaps that one fragment in the full text, so a
 * case shows only its own change. In the output a kind's own fields come before the shared
 * options. The constants build on each other and have to stay in this order.
 */
#include "cases.h"

namespace kimbet::commands {
namespace {

// The shared options as they are written back when only the required three are given. There are no
// outer braces and no comma at the end, so the text can follow a kind's own fields. A new option
// or a changed default has to be entered here, or the cases built on this text fail.
const std::string kOptions =
    R"("id":"d","revision":1,"preset":"wechat","imageStrategy":null,"theme":null,"highlight":[],)"
    R"("math":[],"mathStyle":"","diagrams":[],"alerts":{},"notes":"Notes","lang":"","palette":{},)"
    R"("spacing":2,"headingRules":true,"invertedMarks":true,"labels":{"image":"","links":""})";
// The members without a default. Their values must match the start of `kOptions`, since inputs use
// this text and expected outputs use that one.
const std::string kRequired = R"("id":"d","revision":1,"preset":"wechat")";
// Must stay below `kOptions`: strings at namespace scope in one file are constructed from top to
// bottom, and an earlier place would read a string that does not exist yet.
const std::string kCopy = R"({"type":"publishCopy",)" + kOptions + "}";
// What `long` becomes when it is given as `{}` or `[]`, so each of its members has a default.
const std::string kLong =
    R"({"ratio":"3:4","width":1080,"scale":3,"breaks":"auto","watermark":"","pageNumbers":false})";

// `members` must be empty or begin with a comma, because it is pasted straight after the required
// ones. `copying(R"(,"spacing":0)")` gives a request that ends in
// `"preset":"wechat","spacing":0}`.
std::string copying(std::string_view members) {
  return R"({"type":"publishCopy",)" + kRequired + std::string(members) + "}";
}

// Leaving an option out and setting it to null are different things. `imageStrategy` and `theme`
// accept null, but `notes` and `labels` refuse it although they have defaults. Members that
// `publishCopy` does not know, such as `long` or `math_style`, are ignored whatever their type.
TEST(PublishRequests, OptionsAndTheirDefaults) {
  // `spacing` is a u8, so 300 is past its limit of 255. A short `labels` array fills `image` and
  // leaves `links` at its default, while `Formula` has no defaults and refuses an empty array. The
  // brackets in `[[[["k","x"]]]]` are, from the outside in, the highlight list, one highlight in
  // array form, its `parts` list and one pair.
  expect_cases({
      {copying(""), kCopy},
      {copying(R"(,"imageStrategy":null,"theme":null,"long":5,"folder":7,"math_style":1)"), kCopy},
      {copying(R"(,"imageStrategy":"keep-url","theme":"ink")"),
       with(with(kCopy, R"("imageStrategy":null)", R"("imageStrategy":"keep-url")"),
            R"("theme":null)", R"("theme":"ink")")},
      {copying(R"(,"imageStrategy":{"steps":null})"),
       with(kCopy, R"("imageStrategy":null)", R"("imageStrategy":"steps")")},
      {copying(R"(,"imageStrategy":"Embed")"),
       "refused: unknown variant `Embed`, expected one of `embed`, `steps`, `keep-url`"},
      {copying(R"(,"headingRules":false,"spacing":0,"mathStyle":"css","notes":"Anm.")"),
       with(with(with(with(kCopy, R"("headingRules":true)", R"("headingRules":false)"),
                      R"("spacing":2)", R"("spacing":0)"),
                 R"("mathStyle":"")", R"("mathStyle":"css")"),
            R"("Notes")", R"("Anm.")")},
      {copying(R"(,"notes":null)"), "refused: invalid type: unit value, expected a string"},
      {copying(R"(,"spacing":300)"), "refused: invalid value: integer `300`, expected u8"},
      {copying(R"(,"labels":["[Picture {n}]"])"),
       with(kCopy, R"("labels":{"image":"","links":""})",
            R"("labels":{"image":"[Picture {n}]","links":""})")},
      {copying(R"(,"labels":{"links":"References"})"),
       with(kCopy, R"("links":"")", R"("links":"References")")},
      {copying(R"(,"labels":null)"), "refused: invalid type: unit value, expected struct Labels"},
      {copying(R"(,"labels":["a","b","c"])"),
       "refused: invalid length 3, expected 2 elements in sequence"},
      {copying(R"(,"highlight":[[[["k","x"]]]],"diagrams":[["g","","data:"]],"palette":{"a":"b"})"),
       with(with(with(kCopy, R"("highlight":[])", R"("highlight":[{"parts":[["k","x"]]}])"),
                 R"("diagrams":[])", R"("diagrams":[{"source":"g","svg":"","png":"data:"}])"),
            R"("palette":{})", R"("palette":{"a":"b"})")},
      {copying(R"(,"math":[[]])"),
       "refused: invalid length 0, expected struct Formula with 3 elements"},
  });
}

// The kinds that carry the shared options can only be written as objects. `publishPresets` does
// not carry them and still accepts an array.
TEST(PublishRequests, ArrayFormsAreRefused) {
  // The refusal is the same with no elements and with a plausible first one, so the array is
  // turned down before its length or contents matter.
  expect_cases({
      {R"(["publishCopy"])",
       "refused: invalid type: sequence, expected struct variant Request::PublishCopy"},
      {R"(["publishCopy","d"])",
       "refused: invalid type: sequence, expected struct variant Request::PublishCopy"},
      {R"(["publishPreview"])",
       "refused: invalid type: sequence, expected struct variant Request::PublishPreview"},
      {R"(["publishLongImage",{}])",
       "refused: invalid type: sequence, expected struct variant Request::PublishLongImage"},
      {R"(["publishLongImageSave"])",
       "refused: invalid type: sequence, expected struct variant Request::PublishLongImageSave"},
      {R"(["publishSiteWrite"])",
       "refused: invalid type: sequence, expected struct variant Request::PublishSiteWrite"},
      {R"(["publishTestKit","/k"])",
       "refused: invalid type: sequence, expected struct variant Request::PublishTestKit"},
  });
}

// A bad own field, then a missing own field, then a bad option, then a missing option.
TEST(PublishRequests, ErrorPrecedence) {
  // The order in the text does not decide. With `"revision":"x"` written before a valid `long`,
  // the revision is reported; with `"long":{"scale":300}` written first or not, the kind's own
  // field wins, so the 300 is reported and not the "x". A lone revision of 1 on `publishLongImage`
  // names `long` rather than `id`, and on `publishCopy` a revision of -1 is reported before the
  // missing `id`.
  expect_cases({
      {R"({"type":"publishCopy","id":"d","revision":1})", "refused: missing field `preset`"},
      {R"({"type":"publishCopy","revision":1})", "refused: missing field `id`"},
      {R"({"type":"publishCopy","revision":-1})",
       "refused: invalid value: integer `-1`, expected u64"},
      {R"({"type":"publishLongImage","revision":1})", "refused: missing field `long`"},
      {R"({"type":"publishLongImage","long":null})",
       "refused: invalid type: unit value, expected struct LongOptions"},
      {R"({"type":"publishLongImage","revision":"x","long":{}})",
       R"(refused: invalid type: string "x", expected u64)"},
      {R"({"type":"publishLongImage","long":{"scale":300},"revision":"x"})",
       "refused: invalid value: integer `300`, expected u8"},
      {R"({"type":"publishLongImageSave","revision":"x"})", "refused: missing field `long`"},
      {R"({"type":"publishLongImageSave","long":{},"revision":"x"})",
       "refused: missing field `folder`"},
      {R"({"type":"publishLongImageSave","long":{},"folder":5})",
       "refused: invalid type: integer `5`, expected path string"},
      {R"({"type":"publishSiteWrite",)" + kRequired + "}", "refused: missing field `site`"},
      {R"({"type":"publishTestKit",)" + kRequired + "}", "refused: missing field `folder`"},
      {R"({"type":"publishTestKit","folder":"/k","id":"","revision":0})",
       "refused: missing field `preset`"},
  });
}

// In array form the order is ratio, width, scale, breaks, watermark, pageNumbers. A shorter array
// takes defaults for the rest, so `["whole"]` changes only the ratio, and a seventh element is
// refused.
TEST(PublishRequests, LongImages) {
  // Ends where the value of `long` begins. The shared options follow that value, so each case has
  // to supply the comma between them.
  const std::string image = R"({"type":"publishLongImage","long":)";
  // Width is a u32, and 4294967296 is one more than it can hold. Ratios are names and not numbers,
  // so `2.35:1` is matched as a string, and null is refused although a missing ratio becomes
  // `3:4`. For the saving kind, `folder` is written between `long` and the shared options.
  expect_cases({
      {image + "{}," + kRequired + "}", image + kLong + "," + kOptions + "}"},
      {image + "[]," + kRequired + "}", image + kLong + "," + kOptions + "}"},
      {image + R"(["whole"],)" + kRequired + "}",
       image + with(kLong, R"("3:4")", R"("whole")") + "," + kOptions + "}"},
      {image + R"(["2.35:1",750,2,{"headings":null},"©",true],)" + kRequired + "}",
       image +
           R"({"ratio":"2.35:1","width":750,"scale":2,"breaks":"headings","watermark":"©","pageNumbers":true},)" +
           kOptions + "}"},
      {image + R"({"ratio":"4:3"},)" + kRequired + "}",
       "refused: unknown variant `4:3`, expected one of `whole`, `3:4`, `9:16`, `1:1`, `2.35:1`"},
      {image + R"({"breaks":"page"},)" + kRequired + "}",
       "refused: unknown variant `page`, expected `headings` or `auto`"},
      {image + R"({"ratio":null},)" + kRequired + "}",
       "refused: invalid type: unit value, expected string or map"},
      {image + R"({"width":1080.5},)" + kRequired + "}",
       "refused: invalid type: floating point `1080.5`, expected u32"},
      {image + R"({"width":4294967296},)" + kRequired + "}",
       "refused: invalid value: integer `4294967296`, expected u32"},
      {image + R"({"scale":300},)" + kRequired + "}",
       "refused: invalid value: integer `300`, expected u8"},
      {image + R"(["whole",1,1,"auto","",false,0],)" + kRequired + "}",
       "refused: invalid length 7, expected 6 elements in sequence"},
      {R"({"type":"publishLongImageSave","long":{},"folder":"/f",)" + kRequired + "}",
       R"({"type":"publishLongImageSave","long":)" + kLong + R"(,"folder":"/f",)" + kOptions + "}"},
  });
}

// `draft` and `replace` default to false and the members before them are required. An array of
// five therefore decodes with `replace` false, while one of three stops at the missing date; that
// message still counts all six elements.
TEST(PublishRequests, SitePosts) {
  const std::string write = R"({"type":"publishSiteWrite","site":)";
  // Left open so that an input can close it at once, while the expected text first adds `draft`
  // and `replace`.
  const std::string site = R"({"generator":"hugo","folder":"/s","slug":"a","date":"2024-05-06")";
  expect_cases({
      {write + site + "}," + kRequired + "}",
       write + site + R"(,"draft":false,"replace":false},)" + kOptions + "}"},
      {write + R"(["astro","/s","a","2024-05-06",true],)" + kRequired + "}",
       write + with(site, "hugo", "astro") + R"(,"draft":true,"replace":false},)" + kOptions + "}"},
      {write + R"({"generator":"hugo","folder":"/s","date":"d"},)" + kRequired + "}",
       "refused: missing field `slug`"},
      {write + R"(["hugo","/s","a"],)" + kRequired + "}",
       "refused: invalid length 3, expected struct SiteOptions with 6 elements"},
      {write + R"({"generator":"Hugo","folder":"/s","slug":"a","date":"d"},)" + kRequired + "}",
       "refused: unknown variant `Hugo`, expected one of `hugo`, `jekyll`, `astro`, `hexo`"},
      {write + R"({"generator":null,"folder":"/s","slug":"a","date":"d"},)" + kRequired + "}",
       "refused: invalid type: unit value, expected string or map"},
      {write + "true," + kRequired + "}",
       "refused: invalid type: boolean `true`, expected struct SiteOptions"},
  });
}

// Here the optional `id` may be left out of the array form as well, unlike `collision` in
// `movePath`, so `["publishPresets"]` and `["publishPresets",null]` both give a null id.
TEST(PublishRequests, Presets) {
  expect_cases({
      {R"({"type":"publishPresets"})", R"({"type":"publishPresets","id":null})"},
      {R"({"type":"publishPresets","id":null,"x":1})", R"({"type":"publishPresets","id":null})"},
      {R"({"type":"publishPresets","id":"d"})", R"({"type":"publishPresets","id":"d"})"},
      {R"(["publishPresets"])", R"({"type":"publishPresets","id":null})"},
      {R"(["publishPresets",null])", R"({"type":"publishPresets","id":null})"},
      {R"(["publishPresets","d",1])", "refused: invalid length 2, expected 1 element in sequence"},
      {R"({"type":"publishPresets","id":1})",
       "refused: invalid type: integer `1`, expected a string"},
  });
}

}  // namespace
}  // namespace kimbet::commands
