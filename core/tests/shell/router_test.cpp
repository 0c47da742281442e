#include "main/router.h"

#include <thread>

#include <gtest/gtest.h>

#include "fake_app.h"
#include "main/events.h"

namespace kimbet::main {
namespace {

using testing::Answer;
using testing::AppTest;

class RouterTest : public AppTest {
 protected:
  // Routes a call with named arguments written as JSON and answers its envelope; calls
  // that answer from the pool are waited for by the pool's end.
  std::string call(std::string command, std::string_view label, std::string_view arguments) {
    Answer answer;
    auto parsed = json::parse(arguments);
    EXPECT_TRUE(parsed.ok()) << arguments;
    router.route(
        Invoke{std::move(command), std::string(label), std::move(parsed).value(), answer.resolver});
    return *answer.text;
  }

  support::Pool pool;
  Router router{app, pool};
};

TEST_F(RouterTest, UnknownCommandsAreRejectedByName) {
  for (std::string name : {"Request", "new-window", "close_Window", "requests", ""}) {
    EXPECT_EQ(call(name, "main", "{}"), "{\"err\":\"Command " + name + " not found\"}");
  }
}

TEST_F(RouterTest, FrameworkCommandsFollowTheTable) {
  router.add("plugin:window|title",
             [](const Invoke& invoke) { invoke.resolver->resolve("Kimbet"); });
  EXPECT_EQ(call("plugin:window|title", "main", "{}"), R"({"ok":"Kimbet"})");
  EXPECT_EQ(call("plugin:window|title", "shot-0", "{}"),
            R"({"err":"Command plugin:window|title not allowed by ACL"})");
  EXPECT_EQ(call("plugin:process|exit", "main", "{}"),
            R"({"err":"Command plugin:process|exit not allowed by ACL"})");
  // Granted, but nothing in this build handles it.
  EXPECT_EQ(call("plugin:updater|check", "main", "{}"),
            R"({"err":"Command plugin:updater|check not found"})");
}

TEST_F(RouterTest, EventCommandsReachThePages) {
  add_event_commands(router, app);
  EXPECT_EQ(call("plugin:event|emit", "shot-0", R"({"event":"kimbet:x","payload":[1]})"),
            R"({"ok":null})");
  EXPECT_EQ(call("plugin:event|emit_to", "main", R"({"target":"window-1","event":"e"})"),
            R"({"ok":null})");
  EXPECT_EQ(call("plugin:event|listen", "main", R"({"event":"e","handler":7})"), R"({"ok":7})");
  EXPECT_EQ(call("plugin:event|emit", "main", R"({"payload":1})"),
            R"({"err":"invalid args `event` for command `plugin:event|emit`: expected a text"})");
  EXPECT_EQ(app.sent, (std::vector<std::string>{"* kimbet:x [1]", "window-1 e null"}));
}

TEST_F(RouterTest, CloseWindowTakesABooleanQuitting) {
  router.attach(engine);
  app.host->add("main");
  app.host->add("window-1");
  EXPECT_EQ(call("close_window", "window-1", "{}"),
            R"({"err":"command close_window missing required key quitting"})");
  EXPECT_EQ(call("close_window", "window-1", R"({"quitting":"yes"})"),
            R"({"err":"invalid args `quitting` for command `close_window`: expected a boolean"})");
  EXPECT_TRUE(app.host->has("window-1"));
  EXPECT_EQ(call("close_window", "window-1", R"({"quitting":false})"), R"({"ok":null})");
  EXPECT_FALSE(app.host->has("window-1"));
}

TEST_F(RouterTest, NewWindowAnswersItsLabel) {
  const auto answer = nlohmann::json::parse(call("new_window", "main", "{}"));
  const std::string label = answer["ok"].get<std::string>();
  EXPECT_TRUE(label.starts_with("window-")) << label;
  EXPECT_TRUE(app.host->has(label));
}

TEST_F(RouterTest, RequestWaitsForTheEngineAndThenRunsOnThePool) {
  EXPECT_EQ(call("request", "main", R"({"request":{"type":"openedFiles"}})"),
            R"({"err":"the application state is not ready"})");
  router.attach(engine);
  pending->lock()->push_back("/a.md");
  Answer answer;
  router.route(Invoke{"request", "main",
                      std::move(json::parse(R"({"request":{"type":"openedFiles"}})")).value(),
                      answer.resolver});
  answer.resolver.reset();
  while (answer.text->empty()) std::this_thread::yield();
  EXPECT_EQ(*answer.text, R"({"ok":["/a.md"]})");
}

TEST_F(RouterTest, ABytesBodyIsNoRequest) {
  router.attach(engine);
  Answer answer;
  router.route(Invoke{"request", "main", std::string("\x89PNG"), answer.resolver});
  EXPECT_EQ(
      *answer.text,
      R"({"err":"invalid args `request` for command `request`: command request expected a value for key request but the IPC call used a bytes payload"})");
}

TEST_F(RouterTest, UnbuiltCommandsSayWhatIsMissing) {
  EXPECT_EQ(
      call("search", "main", "{}"),
      R"({"err":{"code":"Localized","message":{"key":"backend.unavailable","values":{"feature":"search"}}}})");
}

TEST_F(RouterTest, ClipboardPicturesRunOnThePoolOnceTheEngineIsThere) {
  EXPECT_EQ(call("clipboard_write_png", "main", "{}"),
            R"({"err":"the application state is not ready"})");
  router.attach(engine);
  EXPECT_EQ(call("clipboard_image", "main", R"({"id":7})"),
            R"({"err":"command clipboard_image missing required key id"})");
  const auto settled = [&](std::string command, std::variant<json::Value, std::string> arguments) {
    Answer answer;
    router.route(Invoke{std::move(command), "main", std::move(arguments), answer.resolver});
    answer.resolver.reset();
    while (answer.text->empty()) std::this_thread::yield();
    return *answer.text;
  };
  EXPECT_EQ(settled("clipboard_image", *json::parse(R"({"id":"x"})")), R"({"ok":null})");
  EXPECT_EQ(
      settled("clipboard_write_png", *json::parse(R"({"png":[1,2]})")),
      R"({"err":{"code":"Localized","message":{"key":"backend.invalid","labels":{"subject":"backend.clipboard"}}}})");
  EXPECT_TRUE(settled("clipboard_write_png", std::string("\xFF\xD8\xFF"))
                  .starts_with(R"({"err":{"code":"Invalid",)"));
}

TEST(Resolver, SettlesOnceAndRejectsWhenDropped) {
  std::vector<std::string> delivered;
  {
    Resolver resolver([&](std::string text) { delivered.push_back(std::move(text)); });
    EXPECT_TRUE(resolver.resolve(1));
    EXPECT_FALSE(resolver.reject("late"));
  }
  {
    Resolver dropped([&](std::string text) { delivered.push_back(std::move(text)); });
  }
  EXPECT_EQ(delivered, (std::vector<std::string>{R"({"ok":1})",
                                                 R"({"err":"the call ended without an answer"})"}));
}

}  // namespace
}  // namespace kimbet::main
