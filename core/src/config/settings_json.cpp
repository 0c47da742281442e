// The three JSON forms of the settings record, all from one field table: the stored text,
// the request member and the reply value.

#include <iterator>

#include <nlohmann/json.hpp>

#include "config/settings.h"
#include "json/record.h"

namespace kimbet::config {
namespace {

using namespace json;

constexpr Presence kDefaulted = Presence::Defaulted;

// Every field may be absent, and so may trailing elements of the array.
template <auto member, class C>
constexpr Field setting(std::string_view name) {
  return field<member, C>(name, kDefaulted);
}

using S = Settings;
using Bindings = Map<Optional<String>>;  // none: the shortcut removed

// The order of the rows is part of the stored format, because the array form has no keys: its
// first element is the language, its second restoreSession, its third autosave. A row inserted
// before autosave would make the third element of an existing array land in the new field, so new
// fields belong at the end. The keys are repeated in config/fields.h, and the two lists must
// agree.
constexpr Field kFields[] = {
    setting<&S::language, String>("language"),
    setting<&S::restore_session, Boolean>("restoreSession"),
    setting<&S::autosave, Boolean>("autosave"),
    setting<&S::autosave_ms, U64>("autosaveMs"),
    setting<&S::display_zoom, U16>("displayZoom"),
    setting<&S::mode, Spelled<EditorMode>>("mode"),
    setting<&S::immersive, Boolean>("immersive"),
    setting<&S::typewriter, Boolean>("typewriter"),
    setting<&S::focus_paragraph, Boolean>("focusParagraph"),
    setting<&S::focus_unit, Spelled<FocusUnit>>("focusUnit"),
    setting<&S::measure, U8>("measure"),
    setting<&S::table_auto_width, Boolean>("tableAutoWidth"),
    setting<&S::hyphenate, Boolean>("hyphenate"),
    setting<&S::inverted_marks, Boolean>("invertedMarks"),
    setting<&S::thai_segmentation, Boolean>("thaiSegmentation"),
    setting<&S::markdown_keys_pass_through, Boolean>("markdownKeysPassThrough"),
    setting<&S::hijri_dates, Boolean>("hijriDates"),
    setting<&S::source_wrap, Boolean>("sourceWrap"),
    setting<&S::selection_toolbar, Spelled<SelectionToolbar>>("selectionToolbar"),
    setting<&S::navigation_strip, Boolean>("navigationStrip"),
    setting<&S::split_follow, Boolean>("splitFollow"),
    setting<&S::sidebar_width, U16>("sidebarWidth"),
    setting<&S::spacing, U8>("spacing"),
    setting<&S::spacing_chosen, Boolean>("spacingChosen"),
    setting<&S::heading_rules, Boolean>("headingRules"),
    setting<&S::heading_rules_chosen, Boolean>("headingRulesChosen"),
    setting<&S::interface_font, Spelled<InterfaceFont>>("interfaceFont"),
    setting<&S::writing_font, Spelled<WritingFont>>("writingFont"),
    setting<&S::code_font, Spelled<CodeFont>>("codeFont"),
    setting<&S::prompt_default_app, Boolean>("promptDefaultApp"),
    setting<&S::default_app_asked_at, U64>("defaultAppAskedAt"),
    setting<&S::show_text_files, Boolean>("showTextFiles"),
    setting<&S::theme, String>("theme"),
    setting<&S::theme_light, String>("themeLight"),
    setting<&S::theme_dark, String>("themeDark"),
    setting<&S::theme_chosen, Boolean>("themeChosen"),
    setting<&S::telemetry, Boolean>("telemetry"),
    setting<&S::version_history, Boolean>("versionHistory"),
    setting<&S::screenshot_shortcut, String>("screenshotShortcut"),
    setting<&S::shortcuts, Bindings>("shortcuts"),
    setting<&S::export_templates, Map<String>>("exportTemplates"),
    setting<&S::export_vertical, Map<Boolean>>("exportVertical"),
};
// The number has to change together with kCount in config/fields.h. It checks the count of rows
// alone; their order, keys and codecs have to be kept right by hand.
static_assert(std::size(kFields) == 42, "one field per member of Settings");

}  // namespace

// The extern declaration in config/settings.h gives this constant external linkage; without that
// include it would be local to this translation unit. It refers to kFields, which lives for the
// whole run, so the reference stays good.
const Shape kSettingsShape = {
    .expected = "struct Settings", .fields = kFields, .stored_array = StoredArray::Streamed};

// The whole text is parsed before any field is read, so a syntax error is reported ahead of a
// wrong field. Bounds are not checked here: an autosaveMs of 10 decodes, and it is validate that
// refuses it.
Result<Settings> Settings::from_json(std::string_view text) {
  const Value value = KIMBET_TRY(json::parse(text));
  return read<Settings>(kStored, kSettingsShape, value);
}

// Uses the same table as the stored form but the request rules. The value has been parsed already,
// so no line or column is left to report.
Result<Settings> Settings::deserialize(const Value& value) {
  return read<Settings>(kRequest, kSettingsShape, value);
}

// Fields that still hold their defaults are written too, which is why a reader needs the "chosen"
// flags to tell a choice from a default.
std::string Settings::to_json() const {
  return write(kSettingsShape, *this, Form::Stored);
}

}  // namespace kimbet::config
