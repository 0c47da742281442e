// AI requests: the service configuration with its proxy, the action list, and the jobs
// with their run input.

#include "commands/decode/request.h"
#include "commands/decode/wire.h"

namespace kimbet::commands {
namespace {

using namespace decode;
using R = Request;
using ai::actions::Action;
using ai::actions::ModelChoice;
using ai::config::Config;
using ai::proxy::Proxy;

constexpr Presence kDefaulted = Presence::Defaulted;

constexpr std::array<std::string_view, 2> kOutputs = {"replace", "show"};
// The proxy's choices may also be given by their index.
constexpr std::array<std::string_view, 3> kModes = {"system", "none", "custom"};
constexpr std::array<std::string_view, 3> kSchemes = {"http", "https", "socks5"};

constexpr Field kModelChoiceFields[] = {
    field<&ModelChoice::provider, String>("provider"),
    field<&ModelChoice::model, String>("model"),
};
constexpr Shape kModelChoice = {"struct ModelChoice", kModelChoiceFields};
using OptionalModel = Optional<Nested<ModelChoice, kModelChoice>>;

constexpr Field kActionFields[] = {
    field<&Action::id, String>("id"),
    field<&Action::builtin, Boolean>("builtin", kDefaulted),
    field<&Action::name, Optional<String>>("name", kDefaulted),
    field<&Action::icon, Optional<String>>("icon", kDefaulted),
    field<&Action::prompt, Optional<String>>("prompt", kDefaulted),
    field<&Action::model, OptionalModel>("model", kDefaulted),
    field<&Action::output, Optional<Named<ai::actions::Output, kOutputs>>>("output", kDefaulted),
    field<&Action::show_in_bar, Optional<Boolean>>("showInBar", kDefaulted),
    field<&Action::order, Optional<I64>>("order", kDefaulted),
};
constexpr Shape kAction = {"struct Action", kActionFields};

constexpr Field kProxyFields[] = {
    field<&Proxy::mode, Named<ai::proxy::Mode, kModes, true>>("mode", kDefaulted),
    field<&Proxy::scheme, Named<ai::proxy::Scheme, kSchemes, true>>("scheme", kDefaulted),
    field<&Proxy::host, String>("host", kDefaulted),
    field<&Proxy::port, U16>("port", kDefaulted),
    field<&Proxy::username, String>("username", kDefaulted),
};
constexpr Shape kProxy = {"struct Proxy", kProxyFields};

constexpr Field kConfigFields[] = {
    field<&Config::enabled, Boolean>("enabled", kDefaulted),
    field<&Config::provider, String>("provider", kDefaulted),
    field<&Config::model, String>("model", kDefaulted),
    field<&Config::custom_base_url, String>("customBaseUrl", kDefaulted),
    field<&Config::show_authorship, Boolean>("showAuthorship", kDefaulted),
    field<&Config::proxy, Nested<Proxy, kProxy>>("proxy", kDefaulted),
    field<&Config::bar_limit, U8>("barLimit", kDefaulted),
};
constexpr Shape kConfig = {"struct Config", kConfigFields};

constexpr Field kInputFields[] = {
    field<&ai::Input::id, String>("id"),
    field<&ai::Input::revision, U64>("revision"),
    field<&ai::Input::text, String>("text"),
    field<&ai::Input::instruction, String>("instruction"),
    field<&ai::Input::model, OptionalModel>("model", kDefaulted),
    field<&ai::Input::action, Optional<String>>("action", kDefaulted),
};
constexpr Shape kInput = {"struct Input", kInputFields};

constexpr Field kConfigureAiFields[] = {
    field<&R::ConfigureAi::config, Nested<Config, kConfig>>("config"),
    field<&R::ConfigureAi::key, Optional<String>>("key", Presence::Optional),
};
constexpr Field kProxyPasswordFields[] = {
    field<&R::AiProxyPassword::password, String>("password"),
};
constexpr Field kActionsFields[] = {
    field<&R::ConfigureAiActions::actions, List<Nested<Action, kAction>>>("actions"),
};
constexpr Field kStartAiFields[] = {field<&R::StartAi::input, Nested<ai::Input, kInput>>("input")};
constexpr Field kAiUpdateFields[] = {
    field<&R::AiUpdate::id, String>("id"),
    field<&R::AiUpdate::offset, Usize>("offset"),
};

constexpr Shape kConfigureAi = {"struct variant Request::ConfigureAi", kConfigureAiFields};
constexpr Shape kProxyPassword = {"struct variant Request::AiProxyPassword", kProxyPasswordFields};
constexpr Shape kActions = {"struct variant Request::ConfigureAiActions", kActionsFields};
constexpr Shape kStartAi = {"struct variant Request::StartAi", kStartAiFields};
constexpr Shape kAiUpdate = {"struct variant Request::AiUpdate", kAiUpdateFields};
constexpr Shape kCancelAi = {"struct variant Request::CancelAi", kIdOnly<R::CancelAi>};
constexpr Shape kReleaseAi = {"struct variant Request::ReleaseAi", kIdOnly<R::ReleaseAi>};

}  // namespace

const Shape& Request::ConfigureAi::shape() {
  return kConfigureAi;
}
const Shape& Request::AiProxyPassword::shape() {
  return kProxyPassword;
}
const Shape& Request::ConfigureAiActions::shape() {
  return kActions;
}
const Shape& Request::StartAi::shape() {
  return kStartAi;
}
const Shape& Request::AiUpdate::shape() {
  return kAiUpdate;
}
const Shape& Request::CancelAi::shape() {
  return kCancelAi;
}
const Shape& Request::ReleaseAi::shape() {
  return kReleaseAi;
}

}  // namespace kimbet::commands
