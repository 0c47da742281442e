/*
 * Holds the provider table, picks the wire for a provider and gives the wires their shared URL and
 * error helpers. `error_text` flattens differently shaped error bodies into one lowercase line,
 * which each wire's `map_status` searches for known phrases.
 */
#include "ai/providers/providers.h"

#include "ai/providers/wires.h"
#include "json/reader.h"

namespace kimbet::ai::providers {

const std::array<Provider, 6> PROVIDERS = {{
    {"openai", "https://api.openai.com/v1", WireKind::OpenAi},
    {"anthropic", "https://api.anthropic.com/v1", WireKind::Anthropic},
    {"deepseek", "https://api.deepseek.com/v1", WireKind::OpenAi},
    {"qwen", "https://dashscope.aliyuncs.com/compatible-mode/v1", WireKind::OpenAi},
    {"gemini", "https://generativelanguage.googleapis.com/v1beta", WireKind::Gemini},
    {"custom", "", WireKind::OpenAi},
}};

const Provider* find(std::string_view id) {
  for (const Provider& provider : PROVIDERS)
    if (provider.id == id) return &provider;
  return nullptr;
}

const Wire& wire(WireKind kind) {
  // Indexed by the enum's value, so the order must follow `WireKind`: Gemini is 2 and takes the
  // third entry.
  static const std::array<const Wire*, 3> wires = {&openai::form(), &anthropic::form(),
                                                   &gemini::form()};
  return *wires[static_cast<std::size_t>(kind)];
}

support::Url with_path(const support::Url& base, std::string_view suffix) {
  support::Url out = base;
  while (!out.path.empty() && out.path.back() == '/') out.path.pop_back();
  out.path += suffix;
  return out;
}

std::string error_text(std::string_view body) {
  const auto parsed = json::parse(body);
  if (!parsed) return "";
  const json::Value* value = &*parsed;
  // Some services wrap the error object in an array; only its first entry is read.
  if (value->is_array() && !value->items().empty()) value = &value->items().front();
  if (value->is_object())
    if (const json::Value* error = value->find("error")) value = error;
  // Also catches an "error" that is a plain string, which yields no text.
  if (!value->is_object()) return "";

  std::string out;
  auto collect = [&out](const json::Value* member) {
    if (member == nullptr || !member->is_string()) return;
    if (!out.empty()) out += ' ';
    for (char c : member->string()) out += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  };
  // Strings are joined by spaces and others skipped: code 429, status "NOT_FOUND" and message "No
  // model" give "not_found no model".
  for (std::string_view key : {"code", "type", "status"}) collect(value->find(key));
  if (const json::Value* details = value->find("details"); details && details->is_array())
    for (const json::Value& detail : details->items())
      if (detail.is_object()) collect(detail.find("reason"));
  collect(value->find("message"));
  return out;
}

error::Error http_error(std::uint16_t status, std::string reason) {
  return messages::Message("backend.aiHttp")
      .value("status", static_cast<unsigned>(status))
      .label("reason", std::move(reason));
}

}  // namespace kimbet::ai::providers
