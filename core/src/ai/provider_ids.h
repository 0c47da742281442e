#pragma once
// The ids of the providers the assistant knows, for the checks of stored settings, actions
// and catalogues: the five built-in services and "custom", an endpoint of the writer's
// own that speaks the OpenAI form.

#include <algorithm>
#include <iterator>
#include <string_view>

namespace kimbet::ai {

inline constexpr std::string_view kProviderIds[] = {"openai", "anthropic", "deepseek",
                                                    "qwen",   "gemini",    "custom"};

// Exact, case-sensitive.
inline bool known_provider(std::string_view id) {
  return std::find(std::begin(kProviderIds), std::end(kProviderIds), id) != std::end(kProviderIds);
}

}  // namespace kimbet::ai
