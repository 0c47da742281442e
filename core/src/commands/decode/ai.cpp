// AI requests: the service configuration with its proxy, the action list, and the jobs
// with their run input.

#include "commands/decode/request.h"
#include "commands/decode/wire.h"

namespace kimbet::commands {
namespace {

using namespace decode;
using namespace json;
using R = Request;
using ai::actions::Action;
using ai::actions::ModelChoice;
using ai::config::Config;

constexpr Presence kDefaulted = Presence::Defaulted;

using OptionalModel = json::Optional<Nested<ModelChoice, ai::config::kModelChoiceShape>>;

// Each entry ties a member of ai::Input to the decoder of its value and its key on the wire. A new
// member needs its own entry here, or decoding never fills it. Only the model and the action carry
// kDefaulted.
constexpr Field kInputFields[] = {
    field<&ai::Input::id, String>("id"),
    field<&ai::Input::revision, U64>("revision"),
    field<&ai::Input::text, String>("text"),
    field<&ai::Input::instruction, String>("instruction"),
    field<&ai::Input::model, OptionalModel>("model", kDefaulted),
    field<&ai::Input::action, json::Optional<String>>("action", kDefaulted),
};
constexpr Shape kInput = {"struct Input", kInputFields};

// The configuration's shape comes from ai::config. A request without a key leaves the member
// empty, and the ConfigureAi arm then passes a null key on to configure.
constexpr Field kConfigureAiFields[] = {
    field<&R::ConfigureAi::config, Nested<Config, ai::config::kConfigShape>>("config"),
    field<&R::ConfigureAi::key, json::Optional<String>>("key", Presence::Optional),
};
constexpr Field kProxyPasswordFields[] = {
    field<&R::AiProxyPassword::password, String>("password"),
};
constexpr Field kActionsFields[] = {
    field<&R::ConfigureAiActions::actions, List<Nested<Action, ai::config::kActionShape>>>(
        "actions"),
};
// The run input sits one level down, under "input", so kInput has to be declared before this table
// names it as a template argument.
constexpr Field kStartAiFields[] = {field<&R::StartAi::input, Nested<ai::Input, kInput>>("input")};
constexpr Field kAiUpdateFields[] = {
    field<&R::AiUpdate::id, String>("id"),
    field<&R::AiUpdate::offset, Usize>("offset"),
};

}  // namespace

// The shapes are members of Request, so they are defined outside the unnamed namespace that keeps
// the field tables private to this source.
const Shape Request::ConfigureAi::shape = {"struct variant Request::ConfigureAi",
                                           kConfigureAiFields};
const Shape Request::AiProxyPassword::shape = {"struct variant Request::AiProxyPassword",
                                               kProxyPasswordFields};
const Shape Request::ConfigureAiActions::shape = {"struct variant Request::ConfigureAiActions",
                                                  kActionsFields};
const Shape Request::StartAi::shape = {"struct variant Request::StartAi", kStartAiFields};
const Shape Request::AiUpdate::shape = {"struct variant Request::AiUpdate", kAiUpdateFields};
// Cancel and release carry nothing but an id, so both take the shared kIdOnly table, instantiated
// for their own request type.
const Shape Request::CancelAi::shape = {"struct variant Request::CancelAi", kIdOnly<R::CancelAi>};
const Shape Request::ReleaseAi::shape = {"struct variant Request::ReleaseAi",
                                         kIdOnly<R::ReleaseAi>};

}  // namespace kimbet::commands
