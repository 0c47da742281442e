// The default-application status made of the desktop's answers and the latest claim.

#include <gtest/gtest.h>

#include "platform/default_app.h"

namespace kimbet::platform::default_app {
namespace {

TEST(DefaultApp, StatusFollowsTheMarkdownAnswerAndReadsEachRoleOnItsOwn) {
  const struct {
    Answer markdown, text;
    State status;
  } cases[] = {
      {Answer::Unsupported, Answer::Default, {}},
      {Answer::Unsupported, Answer::NotDefault, {}},
      {Answer::Default,
       Answer::Default,
       {.supported = true, .is_default = true, .text_default = true}},
      {Answer::Default, Answer::NotDefault, {.supported = true, .is_default = true}},
      // The plain-text answer never decides "supported".
      {Answer::NotDefault, Answer::Default, {.supported = true, .text_default = true}},
      {Answer::NotDefault, Answer::Unsupported, {.supported = true}},
  };
  for (const auto& [markdown, text, status] : cases) {
    FakeHandler handler;
    handler.set(Types::Markdown, markdown);
    handler.set(Types::Text, text);
    EXPECT_EQ(handler.status(), status)
        << static_cast<int>(markdown) << " " << static_cast<int>(text);
  }
}

TEST(DefaultApp, OnlyTheLatestClaimsRefusalCounts) {
  FakeHandler handler;
  EXPECT_FALSE(handler.status().refused);
  handler.refuse_claims(true);
  EXPECT_TRUE(handler.make_default().refused);
  EXPECT_TRUE(handler.status().refused);
  handler.refuse_claims(false);
  EXPECT_FALSE(handler.make_text_default().refused);
  EXPECT_EQ(handler.claims(), (std::vector<Types>{Types::Markdown, Types::Text}));
}

TEST(DefaultApp, TheStandInCannotTellAndTakesNoClaim) {
  Unsupported handler;
  EXPECT_EQ(handler.status(), State{});
  EXPECT_EQ(handler.make_default(), State{});
  EXPECT_EQ(handler.make_text_default(), State{});
}

}  // namespace
}  // namespace kimbet::platform::default_app
