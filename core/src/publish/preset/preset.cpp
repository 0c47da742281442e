/*
 * Turns the JSON texts linked into the program into checked Preset values and finds them by id.
 * Tables of fields tie each key to a member and a codec, the small records nesting inside the
 * preset's own shape, so one read fills the whole value. Reading settles only the form;
 * broken_rule then checks ranges and how fields agree, which is why a text is deserialized first
 * and validated after. parse_all does both for each entry of BUILT_IN, and Presets keeps its
 * result for the rest of the run.
 */
#include "publish/preset/preset.h"

#include <algorithm>

#include <fmt/format.h>

#include "json/reader.h"
#include "json/record.h"
#include "publish/preset/looks.h"
#include "support/fatal.h"

// The built-in texts (core/data/publish).
extern "C" {
// Each text is a start address with a separate byte count, so nothing here relies on a closing
// zero byte.
extern const char kimbet_preset_wechat[];
extern const unsigned long kimbet_preset_wechat_size;
extern const char kimbet_preset_zhihu[];
extern const unsigned long kimbet_preset_zhihu_size;
extern const char kimbet_preset_gdocs[];
extern const unsigned long kimbet_preset_gdocs_size;
extern const char kimbet_preset_notion[];
extern const unsigned long kimbet_preset_notion_size;
extern const char kimbet_preset_word_mail[];
extern const unsigned long kimbet_preset_word_mail_size;
extern const char kimbet_preset_long_image[];
extern const unsigned long kimbet_preset_long_image_size;
extern const char kimbet_preset_static_site[];
extern const unsigned long kimbet_preset_static_site_size;
}

namespace kimbet::publish::preset {
namespace {

using namespace json;

// An empty object therefore reads without error; validation then refuses it, because the default
// name_key is empty.
constexpr Presence kDefaulted = Presence::Defaulted;

// These name tables follow the order of the enumerators in preset.h, name for enumerator. Add or
// move an entry in both places together, or a text would select the wrong value.
constexpr std::array<std::string_view, 3> kLinks = {"keep", "footnotes", "text"};
constexpr std::array<std::string_view, 3> kTables = {"keep", "image", "text"};
constexpr std::array<std::string_view, 4> kCodeBlocks = {"styled", "mono", "image", "text"};
constexpr std::array<std::string_view, 2> kCodeInlines = {"styled", "text"};
constexpr std::array<std::string_view, 3> kWraps = {"none", "webkit-box", "pre-wrap"};
constexpr std::array<std::string_view, 4> kMaths = {"mathml", "svg", "image", "text"};
constexpr std::array<std::string_view, 4> kFootnotes = {"keep", "inline", "drop", "endnotes"};
constexpr std::array<std::string_view, 2> kTasks = {"checkbox", "glyph"};
constexpr std::array<std::string_view, 3> kAlerts = {"keep", "quote", "text"};
constexpr std::array<std::string_view, 3> kRubies = {"keep", "parens", "base"};
// "named" holds index 2 to match Palette::Kind::Named, although PaletteCodec refuses it as a bare
// string.
constexpr std::array<std::string_view, 3> kPalettes = {"print", "window", "named"};
constexpr std::array<std::string_view, 2> kFonts = {"inherit", "system"};
constexpr std::array<std::string_view, 2> kPunctuation = {"keep", "normalize"};
constexpr std::array<std::string_view, 2> kLayouts = {"plain", "sections"};
constexpr std::array<std::string_view, 2> kCallouts = {"quote", "aside"};

// A record whose every key is ours: unknown keys are refused, absent ones take defaults.
constexpr Shape strict(std::string_view expected, std::span<const Field> fields) {
  // Since an absent key quietly takes its default, a misspelt one would go unnoticed if unknown
  // keys were let through.
  return {.expected = expected, .fields = fields, .unknown_refused = true};
}

using Texts = List<String>;

// "print" and "window" as strings (or {"print": null}), a look as {"named": "ink"}.
struct PaletteCodec {
  using type = Palette;
  static void describe(Describer& out) { out.names(kPalettes); }
  static Status read(const Reader& reader, const Value& value, type& out) {
    // Only an object whose single key is "named" is handled here; other values, {"print": null}
    // among them, go on to reader.name.
    if (value.is_object() && value.members().size() == 1 && value.members()[0].key == "named") {
      out.kind = Palette::Kind::Named;
      return String::read(reader, value.members()[0].value, out.named);
    }
    // The index in kPalettes becomes the kind by a cast: "window" is index 1, Kind::Window.
    const auto kind = static_cast<Palette::Kind>(KIMBET_TRY(reader.name(value, kPalettes)));
    // The name matched, but there is no look to go with it, so the value is refused.
    if (kind == Palette::Kind::Named) {
      return reader.fail("invalid type: unit variant, expected newtype variant", value);
    }
    // Assigning the whole value also empties named, so a look's name left from before cannot make
    // two equal palettes compare unequal.
    out = {kind, {}};
    return {};
  }
  // Writes the forms that read accepts: "print" for Print, {"named":"ink"} for the look ink.
  static void write(const type& value, Writer& out) {
    if (value.kind != Palette::Kind::Named) {
      support::json::append_string(out.text, kPalettes[static_cast<std::size_t>(value.kind)]);
      return;
    }
    out.text += "{\"named\":";
    String::write(value.named, out);
    out.text += '}';
  }
  static nlohmann::json value(const type& value) {
    if (value.kind != Palette::Kind::Named) {
      return std::string(kPalettes[static_cast<std::size_t>(value.kind)]);
    }
    // The inner braces form a key and value pair, from which nlohmann builds an object and not an
    // array.
    return {{"named", value.named}};
  }
};

constexpr Field kStripFields[] = {
    field<&Strip::style_blocks, Boolean>("style_blocks", kDefaulted),
    field<&Strip::ids, Boolean>("ids", kDefaulted),
    field<&Strip::classes, Boolean>("classes", kDefaulted),
    field<&Strip::positions, Boolean>("positions", kDefaulted),
    field<&Strip::scripts, Boolean>("scripts", kDefaulted),
};
constexpr Shape kStrip = strict("struct Strip", kStripFields);

// The range 1 to 6 is not part of this shape; broken_rule checks it.
constexpr Field kHeadingsFields[] = {
    field<&Headings::max_level, U8>("max_level", kDefaulted),
    field<&Headings::collapse_to, Optional<U8>>("collapse_to", kDefaulted),
};
constexpr Shape kHeadings = strict("struct Headings", kHeadingsFields);

// The key "inline" is a C++ keyword, hence the member's different name.
constexpr Field kCodeFields[] = {
    field<&Code::block, Named<CodeBlock, kCodeBlocks>>("block", kDefaulted),
    field<&Code::inline_code, Named<CodeInline, kCodeInlines>>("inline", kDefaulted),
    field<&Code::wrap, Named<Wrap, kWraps>>("wrap", kDefaulted),
};
constexpr Shape kCode = strict("struct Code", kCodeFields);

constexpr Field kThemeFields[] = {
    field<&Theme::palette, PaletteCodec>("palette", kDefaulted),
    field<&Theme::fonts, Named<Fonts, kFonts>>("fonts", kDefaulted),
};
constexpr Shape kTheme = strict("struct Theme", kThemeFields);

constexpr Field kCjkFields[] = {
    field<&Cjk::autospace, Boolean>("autospace", kDefaulted),
    field<&Cjk::fullwidth_punct, Named<FullwidthPunct, kPunctuation>>("fullwidth_punct",
                                                                      kDefaulted),
};
constexpr Shape kCjk = strict("struct Cjk", kCjkFields);

// An absent limit stays empty, which differs from a limit of 0. title_required is a plain flag and
// starts as false.
constexpr Field kLimitsFields[] = {
    field<&Limits::title, Optional<U64>>("title", kDefaulted),
    field<&Limits::digest, Optional<U64>>("digest", kDefaulted),
    field<&Limits::image_px, Optional<U32>>("image_px", kDefaulted),
    field<&Limits::image_bytes, Optional<U64>>("image_bytes", kDefaulted),
    field<&Limits::html_bytes, Optional<U64>>("html_bytes", kDefaulted),
    field<&Limits::text_chars, Optional<U64>>("text_chars", kDefaulted),
    field<&Limits::image_types, Optional<Texts>>("image_types", kDefaulted),
    field<&Limits::title_required, Boolean>("title_required", kDefaulted),
};
constexpr Shape kLimits = strict("struct Limits", kLimitsFields);

constexpr Field kPreviewFields[] = {
    field<&Preview::width, U32>("width", kDefaulted),
    field<&Preview::padding, U32>("padding", kDefaulted),
};
constexpr Shape kPreview = strict("struct Preview", kPreviewFields);

using StrategyCodec = Named<Strategy, kStrategyNames>;

// The order of the rows counts, because a preset may also be given as an array of values in field
// order; a row put in the middle shifts those after it.
constexpr Field kPresetFields[] = {
    field<&Preset::id, String>("id", kDefaulted),
    field<&Preset::name_key, String>("name_key", kDefaulted),
    field<&Preset::ready, Boolean>("ready", kDefaulted),
    field<&Preset::image_default, StrategyCodec>("image_default", kDefaulted),
    field<&Preset::image_allowed, List<StrategyCodec>>("image_allowed", kDefaulted),
    field<&Preset::image_fallback, StrategyCodec>("image_fallback", kDefaulted),
    field<&Preset::embed_budget, U64>("embed_budget", kDefaulted),
    field<&Preset::output, Named<Output, kOutputNames>>("output", kDefaulted),
    field<&Preset::inline_styles, Boolean>("inline_styles", kDefaulted),
    field<&Preset::strip, Nested<Strip, kStrip>>("strip", kDefaulted),
    field<&Preset::allow_tags, Texts>("allow_tags", kDefaulted),
    field<&Preset::allow_attrs, Map<Texts, Repeats::Refused>>("allow_attrs", kDefaulted),
    field<&Preset::links, Named<Links, kLinks>>("links", kDefaulted),
    field<&Preset::keep_link_hosts, Texts>("keep_link_hosts", kDefaulted),
    field<&Preset::headings, Nested<Headings, kHeadings>>("headings", kDefaulted),
    field<&Preset::tables, Named<Tables, kTables>>("tables", kDefaulted),
    field<&Preset::code, Nested<Code, kCode>>("code", kDefaulted),
    field<&Preset::math, Named<Math, kMaths>>("math", kDefaulted),
    field<&Preset::footnotes, Named<Footnotes, kFootnotes>>("footnotes", kDefaulted),
    field<&Preset::tasks, Named<Tasks, kTasks>>("tasks", kDefaulted),
    field<&Preset::alerts, Named<Alerts, kAlerts>>("alerts", kDefaulted),
    field<&Preset::ruby, Named<Ruby, kRubies>>("ruby", kDefaulted),
    field<&Preset::theme, Nested<Theme, kTheme>>("theme", kDefaulted),
    field<&Preset::themes, Texts>("themes", kDefaulted),
    field<&Preset::cjk, Nested<Cjk, kCjk>>("cjk", kDefaulted),
    field<&Preset::limits, Nested<Limits, kLimits>>("limits", kDefaulted),
    field<&Preset::preview, Nested<Preview, kPreview>>("preview", kDefaulted),
    field<&Preset::layout, Named<Layout, kLayouts>>("layout", kDefaulted),
    field<&Preset::declare_ai, Boolean>("declare_ai", kDefaulted),
    field<&Preset::notion_callouts, Named<NotionCallouts, kCallouts>>("notion_callouts",
                                                                      kDefaulted),
};
constexpr Shape kPreset = strict("struct Preset", kPresetFields);

// T is deduced from both arguments, so callers wrap literals in std::string; a bare literal would
// not compile.
template <class T>
bool holds(const std::vector<T>& list, const T& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Accepts "word-mail" but not "Word_mail". An empty id passes here, so it is the comparison with
// the expected id that stops it.
bool id_characters(std::string_view id) {
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

// The first rule the preset breaks, as its key; none when it keeps them all.
std::optional<std::string_view> broken_rule(const Preset& preset, std::string_view expected_id) {
  if (preset.id != expected_id || !id_characters(preset.id)) return "id";
  // The bare prefix, ten characters long, is the shortest key that passes.
  if (preset.name_key.size() < 10 || !preset.name_key.starts_with("ui.publish")) return "name_key";
  // This also refuses an empty image_allowed, as the default must be in it.
  if (!holds(preset.image_allowed, preset.image_default)) return "image_default";
  // The fallback serves local pictures under keep-url, so keep-url itself would lead nowhere. It
  // need not be in image_allowed.
  if (preset.image_fallback == Strategy::KeepUrl) return "image_fallback";
  const Headings& headings = preset.headings;
  // With max_level 3, collapse_to may be 1 to 3; 4 would turn deeper headings into a level that
  // does not stay a heading. No collapse_to is fine.
  if (headings.max_level < 1 || headings.max_level > 6 ||
      (headings.collapse_to &&
       (*headings.collapse_to < 1 || *headings.collapse_to > headings.max_level))) {
    return "headings";
  }
  if (preset.theme.palette.kind == Palette::Kind::Named && !theme(preset.theme.palette.named)) {
    return "theme.palette";
  }
  // An empty list passes: a destination need not offer looks.
  if (!std::all_of(preset.themes.begin(), preset.themes.end(),
                   [](const std::string& name) { return theme(name).has_value(); })) {
    return "themes";
  }
  // The padding on both sides must leave some column: 816 with 96 leaves 624, while 200 with 100
  // is refused. Doubling in 64 bits keeps a padding of 2147483648 from wrapping to 0 and passing.
  const Preview& preview = preset.preview;
  if (preview.width < 200 || preview.width > 2000 ||
      2 * static_cast<std::uint64_t>(preview.padding) >= preview.width) {
    return "preview";
  }
  // The allow lists are demanded only of HTML presets that are ready; others may leave them empty.
  if (preset.ready && preset.output == Output::Html) {
    if (preset.allow_tags.empty()) return "allow_tags";
    // One entry that lists "style" is enough, whichever element it belongs to.
    const bool styles =
        std::any_of(preset.allow_attrs.begin(), preset.allow_attrs.end(),
                    [](const auto& entry) { return holds(entry.second, std::string("style")); });
    if (preset.inline_styles && !styles) return "allow_attrs";
  }
  // The looks' rules start at a section with data-kimbet, so both must be allowed. The attribute
  // has to be listed under "section" itself; an entry for "*" does not count. The test against
  // end() must come before section is dereferenced.
  if (preset.layout == Layout::Sections) {
    const auto section = preset.allow_attrs.find("section");
    if (!holds(preset.allow_tags, std::string("section")) || section == preset.allow_attrs.end() ||
        !holds(section->second, std::string("data-kimbet"))) {
      return "layout";
    }
  }
  if (preset.footnotes == Footnotes::Endnotes && preset.links == Links::Text) return "footnotes";
  return std::nullopt;
}

}  // namespace

// This order becomes the order of Presets::list, and each id must equal the one inside its text.
// The sizes are not compile-time constants, so the array is filled during start-up; static
// initialisers in other files must not read it.
const std::array<BuiltIn, 7> BUILT_IN = {{
    {"wechat", {kimbet_preset_wechat, kimbet_preset_wechat_size}},
    {"zhihu", {kimbet_preset_zhihu, kimbet_preset_zhihu_size}},
    {"gdocs", {kimbet_preset_gdocs, kimbet_preset_gdocs_size}},
    {"notion", {kimbet_preset_notion, kimbet_preset_notion_size}},
    {"word-mail", {kimbet_preset_word_mail, kimbet_preset_word_mail_size}},
    {"long-image", {kimbet_preset_long_image, kimbet_preset_long_image_size}},
    {"static-site", {kimbet_preset_static_site, kimbet_preset_static_site_size}},
}};

// Parses to a tree, then reads the tree into the record. A max_level of 9 gets through here and
// fails only in validate.
Result<Preset> Preset::deserialize(std::string_view text) {
  const Value value = KIMBET_TRY(json::parse(text, kDefaultDepth));
  return json::read<Preset>(kStored, kPreset, value);
}

// The key can outlive broken_rule because it views a string literal.
Status Preset::validate(std::string_view expected_id) const {
  const std::optional<std::string_view> key = broken_rule(*this, expected_id);
  if (!key) return {};
  // When the id itself is wrong, the message gives the expected one, since the preset's own may be
  // empty or misleading.
  return invalid(*key == "id" ? expected_id : std::string_view(id), *key);
}

// The key may be any reason: parse_all also passes the reader's message.
error::Error invalid(std::string_view id, std::string_view key) {
  return error::Error::invalid(fmt::format("publish preset {}: {}", id, key));
}

// Stops at the first failure and returns no partial list.
Result<std::vector<Preset>> parse_all() {
  std::vector<Preset> list;
  for (const BuiltIn& built_in : BUILT_IN) {
    Result<Preset> read = Preset::deserialize(built_in.text);
    // The reader does not know which text it was given, so the id is added here; errors from
    // validate already carry it.
    if (!read) return invalid(built_in.id, read.error().text());
    KIMBET_TRY(read->validate(built_in.id));
    // validate has tied the id to its entry, so this is reached only when BUILT_IN holds the same
    // id twice.
    if (std::any_of(list.begin(), list.end(),
                    [&](const Preset& earlier) { return earlier.id == read->id; })) {
      return invalid(built_in.id, "duplicate id");
    }
    list.push_back(std::move(read).value());
  }
  return list;
}

// The language runs the initialiser of a local static once, and callers arriving meanwhile wait
// for it.
const std::vector<Preset>& Presets::list() const {
  static const std::vector<Preset> presets = [] {
    Result<std::vector<Preset>> read = parse_all();
    // The next line takes the value, so fatal must not return.
    if (!read) support::fatal("the bundled publish presets are valid", read.error().text());
    return std::move(read).value();
  }();
  return presets;
}

// The pointer leads into the static list, which does not change once built, so it stays valid.
// Callers must look at ready themselves.
const Preset* Presets::find(std::string_view id) const {
  for (const Preset& preset : list()) {
    if (preset.id == id) return &preset;
  }
  return nullptr;
}

}  // namespace kimbet::publish::preset
