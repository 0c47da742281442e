/*
 * Checks three choices made for a publish request: the look, the image strategy and whether the
 * preset id is accepted. A look or strategy that the preset does not offer is replaced by the
 * preset's own value, while an unknown id is refused with an error. The cases read the shared
 * presets list and alter copies of it.
 */
#include "publish/pipeline/build.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kimbet::publish::pipeline {
namespace {

using preset::Strategy;

// The id has to be a built-in one, since the result of the lookup is dereferenced unchecked.
const preset::Preset& built_in(std::string_view id) {
  return *preset::PRESETS.find(id);
}

TEST(Build, TheLookFollowsThePresetsList) {
  preset::Preset own = built_in("gdocs");
  own.theme.palette = {preset::Palette::Kind::Named, "teal"};
  preset::Preset listing_own = built_in("wechat");
  listing_own.theme.palette = {preset::Palette::Kind::Named, "ink"};
  struct Case {
    const preset::Preset& preset;
    std::optional<std::string> requested;
    std::optional<std::string> look;
  };
  // "neon" is not among wechat's looks, so it gives the same result as no request: "simple" as
  // built in, "ink" once the palette names it. gdocs ignores the requested "night", with or
  // without a named palette.
  const Case cases[] = {
      {built_in("wechat"), std::nullopt, "simple"},
      {built_in("wechat"), "night", "night"},
      {built_in("wechat"), "neon", "simple"},
      {listing_own, "neon", "ink"},
      {listing_own, std::nullopt, "ink"},
      {built_in("gdocs"), "night", std::nullopt},
      {own, "night", "teal"},
      {own, std::nullopt, "teal"},
  };
  for (const auto& [preset, requested, look] : cases) {
    EXPECT_EQ(look_for(preset, requested), look) << preset.id << " " << requested.value_or("-");
  }
}

TEST(Build, AStrategyTheDestinationRefusesGivesItsDefault) {
  const auto& wechat = built_in("wechat");
  EXPECT_EQ(strategy_for(wechat, Strategy::KeepUrl), Strategy::KeepUrl);
  EXPECT_EQ(strategy_for(wechat, Strategy::Embed), Strategy::Steps);
  EXPECT_EQ(strategy_for(wechat, std::nullopt), Strategy::Steps);
  preset::Preset fixed = built_in("gdocs");
  // With nothing allowed even Steps is refused, and the default is returned although the list does
  // not hold it.
  fixed.image_allowed.clear();
  EXPECT_EQ(strategy_for(fixed, Strategy::Steps), fixed.image_default);
}

TEST(Build, OnlyAReadyPresetOfThatExactIdIsBuilt) {
  EXPECT_EQ((*ready_preset("notion"))->id, "notion");
  for (const std::string_view id : {"Notion", "", "notion "}) {
    const auto refused = ready_preset(id);
    ASSERT_FALSE(refused.ok()) << id;
    EXPECT_EQ(refused.error().to_value().dump(),
              R"({"code":"Localized","message":{"key":"backend.invalid","labels":{"subject":)"
              R"("ui.publishTitle"}}})");
  }
}

}  // namespace
}  // namespace kimbet::publish::pipeline
