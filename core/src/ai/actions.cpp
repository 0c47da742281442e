#include "ai/actions.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "ai/provider_ids.h"
#include "ai/text.h"
#include "error/messages.h"
#include "support/utf8.h"

namespace kimbet::ai::actions {
namespace {

error::Error invalid() {
  return messages::Message("backend.invalid").label("subject", "ui.aiFeaturesPage");
}

error::Error required(std::string subject) {
  return messages::Message("backend.required").label("subject", std::move(subject));
}

// 1 to 32 bytes, each a digit, a lower-case letter or "-": the form of ids and icons.
bool is_slug(std::string_view text) {
  return !text.empty() && text.size() <= 32 && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-';
  });
}

bool is_builtin(std::string_view id) {
  return std::find(std::begin(kBuiltinIds), std::end(kBuiltinIds), id) != std::end(kBuiltinIds);
}

Status check(const Action& action) {
  const bool own = !is_builtin(action.id);
  if (own ? action.builtin : (!action.builtin || action.output)) return invalid();
  if ((own && !action.name) || (action.name && text::blank(*action.name))) {
    return required("ui.aiActionName");
  }
  if ((own && !action.prompt) || (action.prompt && text::blank(*action.prompt))) {
    return required("ui.aiPrompt");
  }
  if (own && !action.output) return invalid();
  if (action.name &&
      (support::utf8::char_count(*action.name) > 64 || text::has_control(*action.name))) {
    return invalid();
  }
  if (action.icon && !is_slug(*action.icon)) return invalid();
  if (action.prompt && (action.prompt->size() > 8192 || text::has_control(*action.prompt, U"\t\n\r"))) {
    return invalid();
  }
  if (action.model) return action.model->validate();
  return {};
}

}  // namespace

Status ModelChoice::validate() const {
  if (!known_provider(provider) || text::blank(model) || model.size() > 256 ||
      text::has_control(model)) {
    return invalid();
  }
  return {};
}

Status validate(std::span<const Action> actions) {
  if (actions.size() > 64) return invalid();
  std::set<std::string_view> seen;
  for (const Action& action : actions) {
    if (!is_slug(action.id) || !seen.insert(action.id).second) return invalid();
    KIMBET_TRY(check(action));
  }
  return {};
}

}  // namespace kimbet::ai::actions
