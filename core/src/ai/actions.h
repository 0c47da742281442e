#pragma once
// ai::actions::Action: one entry of the writer's action list, either a change to a
// built-in action (under the built-in's id) or an action of the writer's own.

#include <cstdint>
#include <optional>
#include <string>

namespace kimbet::ai::actions {

// Provider and model to use for an action instead of the configured ones.
struct ModelChoice {
  std::string provider;
  std::string model;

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

}  // namespace kimbet::ai::actions
