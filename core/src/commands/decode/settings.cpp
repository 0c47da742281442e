// Settings and theme requests: storing the whole settings record, duplicating a theme.

#include "commands/decode/request.h"
#include "commands/decode/wire.h"

namespace kimbet::commands {
namespace {

using namespace decode;
using R = Request;

// The settings record decodes by its own rules, missing members from its defaults.
void settings_text(const config::Settings& settings, std::string& out) {
  out += settings.to_json();
}
using SettingsRecord = SelfDecoding<config::Settings, settings_text>;

constexpr Field kConfigureFields[] = {
    field<&R::Configure::settings, SettingsRecord>("settings"),
};
constexpr Field kDuplicateThemeFields[] = {
    field<&R::DuplicateTheme::name, String>("name"),
    field<&R::DuplicateTheme::tokens, Map<String>>("tokens"),
};

constexpr Shape kConfigure = {"struct variant Request::Configure", kConfigureFields};
constexpr Shape kDuplicateTheme = {"struct variant Request::DuplicateTheme", kDuplicateThemeFields};

}  // namespace

const Shape& Request::Configure::shape() {
  return kConfigure;
}
const Shape& Request::DuplicateTheme::shape() {
  return kDuplicateTheme;
}

}  // namespace kimbet::commands
