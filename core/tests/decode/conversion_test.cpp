// Conversion requests and the export options.

#include "cases.h"

namespace kimbet::commands {
namespace {

// Pins how conversion requests decode, by running tables of request text through expect_cases,
// which compares the written result or the refusal exactly. kConvert is an unfinished request, so
// a row that uses it supplies the input value and the brace that closes the outer object.
// exporting() builds the shortest accepted export and adds members to it, and kDefaults is what
// that export decodes to. Rows that change options edit kDefaults through with(), so its member
// order and spelling have to match what to_json writes.
const std::string kConvert = R"({"type":"convert","input":)";
// An export of document "a" at revision 1 as PDF with every option at its default.
const std::string kDefaults =
    R"({"type":"convert","input":{"kind":"export","id":"a","revision":1,"path":null,)"
    R"("format":"pdf","letter":false,"highlight":[],"math":[],"math_style":"","fonts":"",)"
    R"("alerts":{},"diagrams":[],"notes":"Notes","picture":"Picture","lang":"","palette":{},)"
    R"("margin_mm":20.0,)"
    R"("spacing":2,"headingRules":false,"invertedMarks":true,"template":null,"vertical":false,)"
    R"("pageNumbers":false,"breakBeforeH1":false,"bookmarks":true}})";

// An export request with the given members besides the three required ones.
std::string exporting(std::string_view members) {
  // The final braces close the input and then the request, so `members` is either empty or starts
  // with a comma: `,"spacing":9` lands directly after "format":"pdf".
  return kConvert + R"({"kind":"export","id":"a","revision":1,"format":"pdf")" +
         std::string(members) + "}}";
}

// The input is an object tagged by "kind" or, for an import, an array that starts with the tag.
// The tag may be a name or an index, 0 for import and 1 for export. An export refuses the array
// form even when id, revision and format are all there.
TEST(ConversionRequests, TheTaggedJobInput) {
  // Lengths in the messages leave out the tag: ["import"] has length 0 and
  // ["import","/a","/b","/c"] has length 3. The picture may be left out and becomes "", while the
  // path may not. Members that belong to the other kind are ignored unread, so "format":5 does no
  // harm in an import.
  expect_cases({
      {kConvert + R"({"kind":"import","path":"/a.docx","id":"x","format":5}})",
       kConvert + R"({"kind":"import","path":"/a.docx","picture":""}})"},
      {kConvert + R"(["import","/a.html"]})",
       kConvert + R"({"kind":"import","path":"/a.html","picture":""}})"},
      {kConvert + R"([0,"/a.html","Bild"]})",
       kConvert + R"({"kind":"import","path":"/a.html","picture":"Bild"}})"},
      {kConvert + R"({"kind":1,"id":"a","revision":1,"format":"pdf"}})", kDefaults},
      {kConvert + R"({"kind":"import"}})", "refused: missing field `path`"},
      {kConvert + R"({"kind":"import","path":null}})",
       "refused: invalid type: unit value, expected path string"},
      {kConvert + R"({"kind":"Export"}})",
       "refused: unknown variant `Export`, expected `import` or `export`"},
      {kConvert + R"({"kind":2}})",
       "refused: invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {kConvert + R"({"path":"/a"}})", "refused: missing field `kind`"},
      {kConvert + R"(["import"]})",
       "refused: invalid length 0, expected struct variant Input::Import with 2 elements"},
      {kConvert + R"(["import","/a","/b","/c"]})",
       "refused: invalid length 3, expected 2 elements in sequence"},
      {kConvert + R"(["export"]})",
       "refused: invalid type: sequence, expected struct variant Input::Export"},
      {kConvert + R"(["export","a",1,"pdf"]})",
       "refused: invalid type: sequence, expected struct variant Input::Export"},
      {kConvert + "[]}", "refused: missing field `kind`"},
      {kConvert + "true}",
       "refused: invalid type: boolean `true`, expected internally tagged enum Input"},
      {R"({"type":"convert"})", "refused: missing field `input`"},
      {R"({"type":"acceptImport","id":"j"})", "refused: missing field `markdown`"},
      {R"({"type":"acceptImport","id":"j","markdown":null})",
       "refused: invalid type: unit value, expected a string"},
      {R"(["acceptImport","j","# A"])", R"({"type":"acceptImport","id":"j","markdown":"# A"})"},
      {R"({"type":"conversion","id":5})", "refused: invalid type: integer `5`, expected a string"},
      {R"(["cancelConversion","j"])", R"({"type":"cancelConversion","id":"j"})"},
      {R"(["releaseConversion"])",
       "refused: invalid length 0, expected struct variant Request::ReleaseConversion with 1 "
       "element"},
  });
}

// Option names are matched exactly and unknown ones are ignored, so "marginMm" leaves margin_mm at
// 20.0 without a refusal. The names mix two styles, margin_mm beside pageNumbers, and changing the
// style of one would make requests that use it fall back to the default silently.
TEST(ExportOptions, DefaultsAndValues) {
  // Null stands for an absent path or template, but is refused for notes, letter and palette. The
  // margin takes integers and negatives and is written with a fraction, 12 as 12.0. Spacing has to
  // fit a u8, so 9 passes while 256 and -1 are bad values rather than bad types. Map entries are
  // written in key order, "note" before "tip", and the page choices in a fixed order whatever the
  // request's order.
  expect_cases({
      {exporting(""), kDefaults},
      {exporting(R"(,"path":null,"template":null)"), kDefaults},
      {exporting(R"(,"theme":"x","marginMm":5,"mathStyle":"s","fontsX":1)"), kDefaults},
      {exporting(R"(,"path":"/o.pdf","template":"t")"),
       with(with(kDefaults, R"("path":null)", R"("path":"/o.pdf")"), R"("template":null)",
            R"("template":"t")")},
      {exporting(R"(,"margin_mm":12)"), with(kDefaults, "20.0", "12.0")},
      {exporting(R"(,"margin_mm":-3)"), with(kDefaults, "20.0", "-3.0")},
      {exporting(R"(,"margin_mm":"12")"), R"(refused: invalid type: string "12", expected f64)"},
      {exporting(R"(,"spacing":9)"), with(kDefaults, R"("spacing":2)", R"("spacing":9)")},
      {exporting(R"(,"spacing":256)"), "refused: invalid value: integer `256`, expected u8"},
      {exporting(R"(,"spacing":-1)"), "refused: invalid value: integer `-1`, expected u8"},
      {exporting(R"(,"notes":null)"), "refused: invalid type: unit value, expected a string"},
      {exporting(R"(,"letter":null)"), "refused: invalid type: unit value, expected a boolean"},
      {exporting(R"(,"math_style":"s","fonts":"f","lang":"ko","vertical":true,"letter":true)"),
       with(with(with(with(with(kDefaults, R"("letter":false)", R"("letter":true)"),
                           R"("math_style":"")", R"("math_style":"s")"),
                      R"("fonts":"")", R"("fonts":"f")"),
                 R"("lang":"")", R"("lang":"ko")"),
            R"("vertical":false)", R"("vertical":true)")},
      {exporting(R"(,"alerts":{"tip":"Tipp","note":"Hinweis"},"palette":{"bg":"#fff"})"),
       with(with(kDefaults, R"("alerts":{})", R"("alerts":{"note":"Hinweis","tip":"Tipp"})"),
            R"("palette":{})", R"("palette":{"bg":"#fff"})")},
      {exporting(R"(,"alerts":[])"), "refused: invalid type: sequence, expected a map"},
      {exporting(R"(,"palette":null)"), "refused: invalid type: unit value, expected a map"},
      {exporting(R"(,"palette":{"bg":1})"),
       "refused: invalid type: integer `1`, expected a string"},
      {exporting(R"(,"pageNumbers":true,"bookmarks":false,"breakBeforeH1":true)"),
       with(kDefaults, R"("pageNumbers":false,"breakBeforeH1":false,"bookmarks":true)",
            R"("pageNumbers":true,"breakBeforeH1":true,"bookmarks":false)")},
  });
}

// A format is a name or a map from the name to null, and case matters. Unlike "kind", it has no
// index form, so 3 is refused as a type.
TEST(ExportOptions, FormatNames) {
  // These rows spell the request out because exporting() already puts in a "format" member.
  expect_cases({
      {R"({"type":"convert","input":{"kind":"export","id":"a","revision":1,"format":{"pdf":null}}})",
       kDefaults},
      {R"({"type":"convert","input":{"kind":"export","id":"a","revision":1,"format":"print"}})",
       with(kDefaults, R"("format":"pdf")", R"("format":"print")")},
      {R"({"type":"convert","input":{"kind":"export","id":"a","revision":1,"format":"PDF"}})",
       "refused: unknown variant `PDF`, expected one of `html`, `docx`, `hwpx`, `pdf`, `png`, "
       "`print`"},
      {R"({"type":"convert","input":{"kind":"export","id":"a","revision":1,"format":3}})",
       "refused: invalid type: integer `3`, expected string or map"},
      {R"({"type":"convert","input":{"kind":"export","id":"a","revision":1}})",
       "refused: missing field `format`"},
  });
}

// Own fields are read first (a bad value, then a missing field), the page choices last.
TEST(ExportOptions, ErrorPrecedence) {
  // The messages do not name the member, so rows with two bad values use different ones to show
  // which was read first. With "bookmarks":1 and "letter":2 the refusal quotes 2, because letter
  // is an own field and bookmarks a page choice that waits. In the first row the bad pageNumbers
  // is not reached, as the missing id ends decoding earlier. In the second, the bad revision wins
  // over the missing id and format.
  expect_cases({
      {kConvert + R"({"kind":"export","pageNumbers":"x","revision":1,"format":"pdf"}})",
       "refused: missing field `id`"},
      {kConvert + R"({"kind":"export","revision":-1}})",
       "refused: invalid value: integer `-1`, expected u64"},
      {kConvert + R"({"kind":"export","revision":1}})", "refused: missing field `id`"},
      {kConvert + R"({"kind":"export","id":"a","format":"pdf"}})",
       "refused: missing field `revision`"},
      {exporting(R"(,"pageNumbers":"x")"),
       R"(refused: invalid type: string "x", expected a boolean)"},
      {exporting(R"(,"bookmarks":1,"letter":2)"),
       "refused: invalid type: integer `2`, expected a boolean"},
      // Set-aside members keep byte order: "bookmarks" before "breakBeforeH1".
      {exporting(R"(,"breakBeforeH1":1,"bookmarks":2)"),
       "refused: invalid type: integer `2`, expected a boolean"},
  });
}

// Highlighted, Formula and Diagram each decode from an object or from an array of their fields in
// order, and are written as objects either way. A formula needs its three fields, while a diagram
// needs just its source and gets "" for svg and png.
TEST(ExportOptions, RenderedPieces) {
  // In the second highlight, [[["n","1"]]], the outer array is the struct, the next its parts list
  // and the innermost one pair. A pair that is too short and one that is too long are refused in
  // different words, "a tuple of size 2" against "2 elements in sequence".
  expect_cases({
      {exporting(R"(,"highlight":[{"parts":[["kw","if"],["","  x"]]},[[["n","1"]]]])"),
       with(kDefaults, R"("highlight":[])",
            R"("highlight":[{"parts":[["kw","if"],["","  x"]]},{"parts":[["n","1"]]}])")},
      {exporting(R"(,"highlight":[{"parts":[["a","b","c"]]}])"),
       "refused: invalid length 3, expected 2 elements in sequence"},
      {exporting(R"(,"highlight":[{"parts":[["a"]]}])"),
       "refused: invalid length 1, expected a tuple of size 2"},
      {exporting(R"(,"highlight":[{"parts":["ab"]}])"),
       R"(refused: invalid type: string "ab", expected a tuple of size 2)"},
      {exporting(R"(,"highlight":[{"parts":[[1,"b"]]}])"),
       "refused: invalid type: integer `1`, expected a string"},
      {exporting(R"(,"highlight":[[]])"),
       "refused: invalid length 0, expected struct Highlighted with 1 element"},
      {exporting(R"(,"highlight":[5])"),
       "refused: invalid type: integer `5`, expected struct Highlighted"},
      {exporting(R"(,"highlight":[{}])"), "refused: missing field `parts`"},
      {exporting(R"(,"highlight":null)"), "refused: invalid type: unit value, expected a sequence"},
      // Two formulas alike are both kept.
      {exporting(
           R"(,"math":[["x",false,"<i>x</i>"],{"tex":"x","display":false,"html":"<i>x</i>"}])"),
       with(kDefaults, R"("math":[])",
            R"("math":[{"tex":"x","display":false,"html":"<i>x</i>"},)"
            R"({"tex":"x","display":false,"html":"<i>x</i>"}])")},
      {exporting(R"(,"math":[["x",false]])"),
       "refused: invalid length 2, expected struct Formula with 3 elements"},
      {exporting(R"(,"math":[{"tex":"x","html":""}])"), "refused: missing field `display`"},
      {exporting(R"(,"math":["x"])"),
       R"(refused: invalid type: string "x", expected struct Formula)"},
      {exporting(R"(,"diagrams":[{"source":"g"},["h","<svg/>"]])"),
       with(
           kDefaults, R"("diagrams":[])",
           R"("diagrams":[{"source":"g","svg":"","png":""},{"source":"h","svg":"<svg/>","png":""}])")},
      {exporting(R"(,"diagrams":[[]])"),
       "refused: invalid length 0, expected struct Diagram with 3 elements"},
      {exporting(R"(,"diagrams":[["g","","",""]])"),
       "refused: invalid length 4, expected 3 elements in sequence"},
      {exporting(R"(,"diagrams":[{"svg":""}])"), "refused: missing field `source`"},
  });
}

}  // namespace
}  // namespace kimbet::commands
