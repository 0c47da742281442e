// Publish requests: the publish options written beside "type" (flattened into each kind),
// the long-image and static-site choices.

#include "commands/decode/pieces.h"
#include "commands/decode/request.h"
#include "commands/decode/wire.h"

namespace kimbet::commands {
namespace {

using namespace decode;
using namespace json;
using R = Request;
using publish::Labels;
using publish::Options;
using publish::long_image::LongOptions;
using publish::site::SiteOptions;

constexpr Presence kDefaulted = Presence::Defaulted;

// Names are tied to the Ratio enumerators by place alone, so "2.35:1" at index 4 has to stand for
// the fifth enumerator. The same holds for kBreaks and Breaks; reorder a list only together with
// its enum.
constexpr std::array<std::string_view, 5> kRatios = {"whole", "3:4", "9:16", "1:1", "2.35:1"};
constexpr std::array<std::string_view, 2> kBreaks = {"headings", "auto"};

constexpr Field kLabelsFields[] = {
    field<&Labels::image, String>("image", kDefaulted),
    field<&Labels::links, String>("links", kDefaulted),
};
constexpr Shape kLabels = {"struct Labels", kLabelsFields};

// These keys are read from the request object itself, next to "type", in each kind that flattens
// kOptions. id, revision and preset must be given. imageStrategy and theme may be absent and then
// stay empty, which lets later code tell no choice from a chosen value; the other keys fall back
// to defaults.
constexpr Field kOptionsFields[] = {
    field<&Options::id, String>("id"),
    field<&Options::revision, U64>("revision"),
    field<&Options::preset, String>("preset"),
    field<&Options::image_strategy,
          Optional<Named<publish::preset::Strategy, publish::preset::kStrategyNames>>>(
        "imageStrategy", Presence::Optional),
    field<&Options::theme, Optional<String>>("theme", Presence::Optional),
    field<&Options::highlight, HighlightedList>("highlight", kDefaulted),
    field<&Options::math, FormulaList>("math", kDefaulted),
    field<&Options::math_style, String>("mathStyle", kDefaulted),
    field<&Options::diagrams, DiagramList>("diagrams", kDefaulted),
    field<&Options::alerts, TextMap>("alerts", kDefaulted),
    field<&Options::notes, String>("notes", kDefaulted),
    field<&Options::lang, String>("lang", kDefaulted),
    field<&Options::palette, TextMap>("palette", kDefaulted),
    field<&Options::spacing, U8>("spacing", kDefaulted),
    field<&Options::heading_rules, Boolean>("headingRules", kDefaulted),
    field<&Options::inverted_marks, Boolean>("invertedMarks", kDefaulted),
    field<&Options::labels, Nested<Labels, kLabels>>("labels", kDefaulted),
};
constexpr Shape kOptions = {"struct Options", kOptionsFields};

// Every choice is defaulted, so "long":{} is a valid value. pageNumbers here can't clash with the
// export key of that name, since this record stays nested under "long".
constexpr Field kLongFields[] = {
    field<&LongOptions::ratio, Named<publish::long_image::Ratio, kRatios>>("ratio", kDefaulted),
    field<&LongOptions::width, U32>("width", kDefaulted),
    field<&LongOptions::scale, U8>("scale", kDefaulted),
    field<&LongOptions::breaks, Named<publish::long_image::Breaks, kBreaks>>("breaks", kDefaulted),
    field<&LongOptions::watermark, String>("watermark", kDefaulted),
    field<&LongOptions::page_numbers, Boolean>("pageNumbers", kDefaulted),
};
constexpr Shape kLong = {"struct LongOptions", kLongFields};
using LongRecord = Nested<LongOptions, kLong>;

// The generator, folder, slug and date have to be given; draft and replace may be left out. The
// generator's names are kept with its enum in the publish code, so a new generator is added there.
constexpr Field kSiteFields[] = {
    field<&SiteOptions::generator,
          Named<publish::site::SiteGenerator, publish::site::kGeneratorNames>>("generator"),
    field<&SiteOptions::folder, Path>("folder"),
    field<&SiteOptions::slug, String>("slug"),
    field<&SiteOptions::date, String>("date"),
    field<&SiteOptions::draft, Boolean>("draft", kDefaulted),
    field<&SiteOptions::replace, Boolean>("replace", kDefaulted),
};
constexpr Shape kSite = {"struct SiteOptions", kSiteFields};

// This id may be missing, unlike the one in kOptionsFields, because presets can be asked for
// without a document. That is why PublishPresets doesn't flatten the options.
constexpr Field kPresetsFields[] = {
    field<&R::PublishPresets::id, Optional<String>>("id", kDefaulted),
};
// The member is called long_options because long is a C++ keyword; the wire key is "long".
constexpr Field kLongImageFields[] = {
    field<&R::PublishLongImage::long_options, LongRecord>("long")};
// The order follows the struct: the long-image choices, then the folder, with the flattened
// options last. "folder" stands at the top level here, while a site's folder is inside "site".
constexpr Field kLongImageSaveFields[] = {
    field<&R::PublishLongImageSave::long_options, LongRecord>("long"),
    field<&R::PublishLongImageSave::folder, Path>("folder"),
};
constexpr Field kSiteWriteFields[] = {
    field<&R::PublishSiteWrite::site, Nested<SiteOptions, kSite>>("site"),
};
constexpr Field kTestKitFields[] = {field<&R::PublishTestKit::folder, Path>("folder")};

}  // namespace

const Shape Request::PublishPresets::shape = {"struct variant Request::PublishPresets",
                                              kPresetsFields};
// Preview and copy have no fields of their own, hence the empty table; all their keys come from
// kOptions.
const Shape Request::PublishPreview::shape =
    flattening<&R::PublishPreview::options>("struct variant Request::PublishPreview", {}, kOptions);
const Shape Request::PublishCopy::shape =
    flattening<&R::PublishCopy::options>("struct variant Request::PublishCopy", {}, kOptions);
// The kind's own keys and those of kOptions end up in one object, so "long", "folder" and "site"
// must stay unused in kOptionsFields. A new key on either side needs the same check, against
// "type" too.
const Shape Request::PublishLongImage::shape = flattening<&R::PublishLongImage::options>(
    "struct variant Request::PublishLongImage", kLongImageFields, kOptions);
const Shape Request::PublishLongImageSave::shape = flattening<&R::PublishLongImageSave::options>(
    "struct variant Request::PublishLongImageSave", kLongImageSaveFields, kOptions);
const Shape Request::PublishSiteWrite::shape = flattening<&R::PublishSiteWrite::options>(
    "struct variant Request::PublishSiteWrite", kSiteWriteFields, kOptions);
// The test kit also flattens the options, so a request with only a folder is refused: id, revision
// and preset are still required.
const Shape Request::PublishTestKit::shape = flattening<&R::PublishTestKit::options>(
    "struct variant Request::PublishTestKit", kTestKitFields, kOptions);

}  // namespace kimbet::commands
