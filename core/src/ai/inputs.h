#pragma once
// ai::Input: what one AI job runs on.

#include <cstdint>
#include <optional>
#include <string>

#include "ai/actions.h"

namespace kimbet::ai {

struct Input {
  std::string id;  // the open document the text was taken from
  std::uint64_t revision = 0;
  std::string text;                           // the selected text the action applies to
  std::string instruction;                    // the prompt, its variables already filled in
  std::optional<actions::ModelChoice> model;  // overrides the configured model
  std::optional<std::string> action;          // the id of the action run, if any

  bool operator==(const Input&) const = default;
};

}  // namespace kimbet::ai
