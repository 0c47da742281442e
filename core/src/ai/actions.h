#pragma once
// ai::actions::Action: one entry of the writer's action list, either a change to a
// built-in action (under the built-in's id) or an action of the writer's own.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "error/result.h"

namespace kimbet::ai::actions {

// Provider and model to use for an action instead of the configured ones.
struct ModelChoice {
  std::string provider;
  std::string model;

  // Accepted when the provider is in the provider table and the model is not blank, at most
  // 256 bytes long and free of control characters; otherwise "backend.invalid" with the
  // label "subject" = "ui.aiFeaturesPage".
  Status validate() const;

  bool operator==(const ModelChoice&) const = default;
};

// What happens with an action's result.
enum class Output : std::uint8_t { Replace, Show };  // "replace", "show"

struct Action {
  std::string id;
  bool builtin = false;
  std::optional<std::string> name;
  std::optional<std::string> icon;
  std::optional<std::string> prompt;
  std::optional<ModelChoice> model;
  std::optional<Output> output;
  std::optional<bool> show_in_bar;    // "showInBar"
  std::optional<std::int64_t> order;  // place among all actions

  bool operator==(const Action&) const = default;
};

// The eight built-in action ids; every other id names an action of the writer's own.
inline constexpr std::string_view kBuiltinIds[] = {"translate", "proofread", "explain",   "polish",
                                                   "rewrite",   "shorten",   "summarize", "ask"};

// Checks a list before it is stored; the first failure, in list order, is the answer:
// - at most 64 actions; ids of 1 to 32 digits, lower-case letters and "-", none repeated;
//   a built-in id with "builtin" true and no "output", any other id with "builtin" false;
// - a name, when set, not blank ("backend.required", subject "ui.aiActionName"), and set
//   on an own action; likewise the prompt ("ui.aiPrompt"); an own action's output set;
// - a name of at most 64 characters without control characters; an icon of 1 to 32 digits,
//   lower-case letters and "-"; a prompt of at most 8192 bytes without control characters
//   but tab, line feed and carriage return; a model choice that `validate` accepts.
// Failures not named are "backend.invalid" with the label "subject" = "ui.aiFeaturesPage".
Status validate(std::span<const Action> actions);

}  // namespace kimbet::ai::actions
