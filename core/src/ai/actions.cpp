/*
 * Vets the writer's action list before it is stored and answers the first failure met in list
 * order. The list-level `validate` looks at the count, then at each id's form and uniqueness, and
 * passes the entry to `check`. There the id alone tells a built-in action from an own one, which
 * decides what must be set, and a model choice is left to `ModelChoice::validate`. Nothing is
 * changed or kept between calls.
 */
#include "ai/actions.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "ai/checks.h"
#include "ai/providers/providers.h"
#include "error/messages.h"
#include "support/unicode.h"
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

bool blank(std::string_view text) {
  return support::unicode::trim(text).empty();
}

// Prompts may hold tabs and line breaks, and no other control character.
bool fair_prompt(std::string_view prompt) {
  for (std::size_t at = 0; at < prompt.size();) {
    const char32_t c = support::utf8::next(prompt, at);
    if ((c <= 0x1f || (c >= 0x7f && c <= 0x9f)) && c != U'\t' && c != U'\n' && c != U'\r') {
      return false;
    }
  }
  // Counted in bytes: 2730 three-byte characters fit, 2731 do not.
  return prompt.size() <= 8192;
}

bool is_builtin(std::string_view id) {
  return std::find(std::begin(kBuiltinIds), std::end(kBuiltinIds), id) != std::end(kBuiltinIds);
}

Status check(const Action& action) {
  const bool own = !is_builtin(action.id);
  // The flag must agree with the id: "ask" with builtin false fails, and so does "my-note" with
  // builtin true.
  if (own ? action.builtin : (!action.builtin || action.output)) return invalid();
  if ((own && !action.name) || (action.name && blank(*action.name))) {
    return required("ui.aiActionName");
  }
  if ((own && !action.prompt) || (action.prompt && blank(*action.prompt))) {
    return required("ui.aiPrompt");
  }
  if (own && !action.output) return invalid();
  // The limit counts characters, not bytes: 64 characters of three bytes each, 192 bytes, still
  // pass.
  if (action.name && (support::utf8::char_count(*action.name) > 64 || has_control(*action.name))) {
    return invalid();
  }
  if (action.icon && !is_slug(*action.icon)) return invalid();
  if (action.prompt && !fair_prompt(*action.prompt)) return invalid();
  if (action.model) return action.model->validate();
  return {};
}

}  // namespace

Status ModelChoice::validate() const {
  if (!providers::find(provider) || blank(model) || model.size() > 256 || has_control(model)) {
    return invalid();
  }
  return {};
}

Status validate(std::span<const Action> actions) {
  if (actions.size() > 64) return invalid();
  // The views point into the caller's actions, which outlive the set.
  std::set<std::string_view> seen;
  for (const Action& action : actions) {
    if (!is_slug(action.id) || !seen.insert(action.id).second) return invalid();
    KIMBET_TRY(check(action));
  }
  return {};
}

}  // namespace kimbet::ai::actions
