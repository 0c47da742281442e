// The checks of the writer's action list and of a model choice.

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ai/actions.h"
#include "ai/config.h"
#include "json/reader.h"
#include "json/record.h"

namespace kimbet::ai::actions {
namespace {

// Names the whole settings page, not a field, so refusals for different reasons share this text; a
// case has to break one rule at a time to show which one was met.
const std::string kInvalid =
    R"({"code":"Localized","message":{"key":"backend.invalid","labels":{"subject":"ui.aiFeaturesPage"}}})";
const std::string kNameRequired =
    R"({"code":"Localized","message":{"key":"backend.required","labels":{"subject":"ui.aiActionName"}}})";
const std::string kPromptRequired =
    R"({"code":"Localized","message":{"key":"backend.required","labels":{"subject":"ui.aiPrompt"}}})";

// The list as the stored form reads it.
std::vector<Action> list(const nlohmann::json& actions) {
  std::vector<Action> out;
  for (const auto& action : actions) {
    auto value = json::parse(action.dump());
    EXPECT_TRUE(value.ok());
    // Goes through the stored form's shape, so a field given as null or left out reaches validate
    // just as it would from a saved list.
    auto read = json::read<Action>(json::kStored, config::kActionShape, value.value());
    EXPECT_TRUE(read.ok()) << action;
    out.push_back(read.value());
  }
  return out;
}

// "" when accepted, else the error's JSON text.
std::string verdict(const nlohmann::json& actions) {
  const auto checked = validate(list(actions));
  return checked.ok() ? "" : checked.error().to_value().dump();
}

// Takes the braces of calls such as verdict({translate, translate}) and pushes each action onto an
// explicit array, because nlohmann's own brace rules may turn a list of pairs into an object.
std::string verdict(std::initializer_list<nlohmann::json> actions) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& action : actions) list.push_back(action);
  return verdict(list);
}

nlohmann::json own(std::string id) {
  // Valid as it stands, so a test that changes one field knows that field caused the refusal.
  return {{"id", std::move(id)}, {"name", "Mine"}, {"prompt", "Do {text}"}, {"output", "show"}};
}

nlohmann::json with(nlohmann::json action, const nlohmann::json& change) {
  // update replaces top-level fields and keeps a null as a value, so {"prompt", nullptr} leaves
  // the key present with null instead of removing it.
  action.update(change);
  return action;
}

TEST(AiActions, ListsUpToSixtyFourActionsWithDistinctWellFormedIds) {
  EXPECT_EQ(verdict(nlohmann::json::array()), "");
  nlohmann::json many = nlohmann::json::array();
  // Ids custom-0 to custom-63 make the 64 allowed; custom-64 below is the 65th and well formed, so
  // only the count can refuse it.
  for (int i = 0; i < 64; ++i) many.push_back(own("custom-" + std::to_string(i)));
  EXPECT_EQ(verdict(many), "");
  many.push_back(own("custom-64"));
  EXPECT_EQ(verdict(many), kInvalid);

  // Length is allowed up to 32 characters and refused at 33; the other refused ids hold a capital
  // or an underscore, or are empty.
  const std::pair<std::string, std::string> ids[] = {
      {"custom-a1b2c3d4", ""}, {"Custom", kInvalid},       {"my_action", kInvalid},
      {"", kInvalid},          {std::string(32, 'a'), ""}, {std::string(33, 'a'), kInvalid},
  };
  for (const auto& [id, expected] : ids) EXPECT_EQ(verdict({own(id)}), expected) << id;

  // A built-in action needs no name, prompt or output of its own. The same entry twice is refused
  // for its repeated id.
  const nlohmann::json translate = {{"id", "translate"}, {"builtin", true}};
  EXPECT_EQ(verdict({translate}), "");
  EXPECT_EQ(verdict({translate, translate}), kInvalid);
}

TEST(AiActions, BuiltInChangesAndOwnActionsFollowTheirRules) {
  // A built-in id needs builtin set to true and may not change the output, while an id that is not
  // built in may not claim the flag. A name or prompt of spaces alone counts as missing, which
  // gives the "required" errors instead of the general one.
  const std::pair<nlohmann::json, std::string> cases[] = {
      {{{"id", "explain"}}, kInvalid},
      {{{"id", "explain"}, {"builtin", false}}, kInvalid},
      {{{"id", "explain"}, {"builtin", true}, {"output", "show"}}, kInvalid},
      {{{"id", "ask"}, {"builtin", true}, {"name", "Ask me"}, {"prompt", "  "}}, kPromptRequired},
      {with(own("mine"), {{"builtin", true}}), kInvalid},
      // The name is looked at before the prompt.
      {{{"id", "mine"}, {"output", "show"}}, kNameRequired},
      {with(own("mine"), {{"name", "   "}, {"prompt", nullptr}}), kNameRequired},
      {with(own("mine"), {{"prompt", nullptr}}), kPromptRequired},
      {with(own("mine"), {{"output", nullptr}}), kInvalid},
  };
  for (const auto& [action, expected] : cases) EXPECT_EQ(verdict({action}), expected) << action;
}

TEST(AiActions, NamesIconsAndPromptsStayWithinTheirBounds) {
  // 64 characters of three bytes are 192 bytes, so the accepted case shows that the limit of 64
  // counts characters, not bytes.
  std::string three_byte_name;
  for (int i = 0; i < 64; ++i) three_byte_name += "翻";
  // Prompts may hold tabs and line breaks but no other control characters. U+0085 is two bytes in
  // UTF-8, neither below 0x20, so a check for low bytes alone would let it through. A name may not
  // even hold a line break.
  const std::pair<nlohmann::json, std::string> cases[] = {
      {{{"name", three_byte_name}}, ""},
      {{{"name", three_byte_name + "翻"}}, kInvalid},
      {{{"name", "two\nlines"}}, kInvalid},
      {{{"icon", "sparkle"}}, ""},
      {{{"icon", ""}}, kInvalid},
      {{{"icon", "Sparkle"}}, kInvalid},
      {{{"prompt", "Tabs\tand\r\nbreaks"}}, ""},
      {{{"prompt", "bell \a"}}, kInvalid},
      {{{"prompt", "next line \u0085"}}, kInvalid},
      {{{"prompt", std::string(8192, 'p')}}, ""},
      {{{"prompt", std::string(8193, 'p')}}, kInvalid},
  };
  for (const auto& [change, expected] : cases) {
    EXPECT_EQ(verdict({with(own("mine"), change)}), expected) << change;
  }
}

TEST(AiModelChoice, NamesAKnownProviderAndAFairModel) {
  // Provider ids are matched with their case. The two refused "openai" rows fail on the model
  // instead: one is only white space, the other ends in the DEL control character.
  const std::pair<ModelChoice, bool> cases[] = {
      {{"custom", "any-model"}, true},
      {{"custom", std::string(256, 'm')}, true},
      {{"custom", std::string(257, 'm')}, false},
      {{"openai", " \t"}, false},
      {{"openai", "gpt\x7f"}, false},
      {{"OpenAI", "gpt"}, false},
      {{"mistral", "large"}, false},
  };
  for (const auto& [choice, accepted] : cases) {
    const auto checked = choice.validate();
    EXPECT_EQ(checked.ok(), accepted) << choice.provider << " " << choice.model;
    if (!checked.ok()) {
      EXPECT_EQ(checked.error().to_value().dump(), kInvalid);
    }
  }
  // A list carries the model choice's refusal.
  EXPECT_EQ(verdict({with(own("mine"), {{"model", {{"provider", "nobody"}, {"model", "m"}}}})}),
            kInvalid);
}

}  // namespace
}  // namespace kimbet::ai::actions
