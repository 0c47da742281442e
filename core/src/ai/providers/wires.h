#pragma once
// The three wire formats, each a stateless implementation of Wire.

#include "ai/providers/providers.h"

namespace kimbet::ai::providers {

namespace openai {
const Wire& form();  // OpenAi: chat completions, also DeepSeek, Qwen and custom endpoints
}
namespace anthropic {
const Wire& form();  // Anthropic: messages
}
namespace gemini {
const Wire& form();  // Gemini: content generation
}

}  // namespace kimbet::ai::providers
