// Settings and theme requests: storing the whole settings record, duplicating a theme.

#include "commands/decode/request.h"
#include "commands/decode/wire.h"

namespace kimbet::commands {
namespace {

using namespace json;
using R = Request;

// Missing members from the settings' defaults.
using SettingsRecord = Nested<config::Settings, config::kSettingsShape>;

constexpr Field kConfigureFields[] = {
    field<&R::Configure::settings, SettingsRecord>("settings"),
};
constexpr Field kDuplicateThemeFields[] = {
    field<&R::DuplicateTheme::name, String>("name"),
    field<&R::DuplicateTheme::tokens, Map<String>>("tokens"),
};

}  // namespace

const Shape Request::Configure::shape = {"struct variant Request::Configure", kConfigureFields};
const Shape Request::DuplicateTheme::shape = {"struct variant Request::DuplicateTheme",
                                              kDuplicateThemeFields};

}  // namespace kimbet::commands
