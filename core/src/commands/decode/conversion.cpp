// Conversion requests and the export options: import and export jobs, with the job input
// tagged by "kind" and the export form's flattened page choices.

#include "commands/decode/pieces.h"
#include "commands/decode/request.h"
#include "commands/decode/wire.h"

namespace kimbet::commands {
namespace {

using namespace decode;
using namespace json;
using R = Request;
using conversion::ExportOptions;
using conversion::PageChoices;
using conversion::jobs::Input;

// The list holds names only, so a name finds its ExportFormat by its place: "hwpx" is entry 2 and
// has to stand for the enumerator of value 2. Adding or moving a format means changing the enum in
// step.
constexpr std::array<std::string_view, 6> kFormats = {"html", "docx", "hwpx",
                                                      "pdf",  "png",  "print"};

// These keys sit beside the export's own keys and not under a "pages" object: "pageNumbers":true
// next to "id" sets pages.page_numbers, and the two keys left out keep their defaults.
constexpr Field kPageFields[] = {
    field<&PageChoices::page_numbers, Boolean>("pageNumbers", Presence::Defaulted),
    field<&PageChoices::break_before_h1, Boolean>("breakBeforeH1", Presence::Defaulted),
    field<&PageChoices::bookmarks, Boolean>("bookmarks", Presence::Defaulted),
};
constexpr Shape kPages = {"struct PageChoices", kPageFields};

constexpr Presence kDefaulted = Presence::Defaulted;
// Only id, revision and format have to be given. The wire names follow no single rule: math_style
// and margin_mm keep the underscore, headingRules and invertedMarks don't, and the publish options
// write mathStyle for the same idea, so copy a key exactly. "template" fills template_id because
// template is a C++ keyword.
constexpr Field kExportFields[] = {
    field<&ExportOptions::id, String>("id"),
    field<&ExportOptions::revision, U64>("revision"),
    field<&ExportOptions::path, Optional<Path>>("path", Presence::Optional),
    field<&ExportOptions::format, Named<conversion::ExportFormat, kFormats>>("format"),
    field<&ExportOptions::letter, Boolean>("letter", kDefaulted),
    field<&ExportOptions::highlight, HighlightedList>("highlight", kDefaulted),
    field<&ExportOptions::math, FormulaList>("math", kDefaulted),
    field<&ExportOptions::math_style, String>("math_style", kDefaulted),
    field<&ExportOptions::fonts, String>("fonts", kDefaulted),
    field<&ExportOptions::alerts, TextMap>("alerts", kDefaulted),
    field<&ExportOptions::diagrams, DiagramList>("diagrams", kDefaulted),
    field<&ExportOptions::notes, String>("notes", kDefaulted),
    field<&ExportOptions::picture, String>("picture", kDefaulted),
    field<&ExportOptions::lang, String>("lang", kDefaulted),
    field<&ExportOptions::palette, TextMap>("palette", kDefaulted),
    field<&ExportOptions::margin_mm, Float>("margin_mm", kDefaulted),
    field<&ExportOptions::spacing, U8>("spacing", kDefaulted),
    field<&ExportOptions::heading_rules, Boolean>("headingRules", kDefaulted),
    field<&ExportOptions::inverted_marks, Boolean>("invertedMarks", kDefaulted),
    field<&ExportOptions::template_id, Optional<String>>("template", Presence::Optional),
    field<&ExportOptions::vertical, Boolean>("vertical", kDefaulted),
};
// The member pages links kPages to the export's own table. Both sets of keys share one JSON
// object, so no key may occur in both tables.
constexpr Shape kExport =
    flattening<&ExportOptions::pages>("struct variant Input::Export", kExportFields, kPages);

constexpr Field kImportFields[] = {
    field<&Input::Import::path, Path>("path"),
    field<&Input::Import::picture, String>("picture", kDefaulted),
};
constexpr Shape kImport = {"struct variant Input::Import", kImportFields};

// The place of an entry selects the alternative of Input::value, so "import" must describe the
// first one and "export" the second; swapping the entries alone would pair a tag with the wrong
// struct.
constexpr auto kForms =
    variants<decltype(Input::value)>(std::array<std::pair<std::string_view, const Shape*>, 2>{{
        {"import", &kImport},
        {"export", &kExport},
    }});
constexpr Tagged kInput = {"kind", "internally tagged enum Input", true, kForms};

// Convert carries a whole job under "input", and the "kind" inside it decides whether
// kImportFields or the export table with its page keys reads the rest.
constexpr Field kConvertFields[] = {
    field<&R::Convert::input, TaggedRecord<Input, kInput>>("input"),
};
constexpr Field kAcceptImportFields[] = {
    field<&R::AcceptImport::id, String>("id"),
    field<&R::AcceptImport::markdown, String>("markdown"),
};

}  // namespace

const Shape Request::Convert::shape = {"struct variant Request::Convert", kConvertFields};
const Shape Request::Conversion::shape = {"struct variant Request::Conversion",
                                          kIdOnly<R::Conversion>};
const Shape Request::CancelConversion::shape = {"struct variant Request::CancelConversion",
                                                kIdOnly<R::CancelConversion>};
const Shape Request::ReleaseConversion::shape = {"struct variant Request::ReleaseConversion",
                                                 kIdOnly<R::ReleaseConversion>};
const Shape Request::OpenConversion::shape = {"struct variant Request::OpenConversion",
                                              kIdOnly<R::OpenConversion>};
const Shape Request::AcceptImport::shape = {"struct variant Request::AcceptImport",
                                            kAcceptImportFields};

}  // namespace kimbet::commands
