/*
 * Sends calls through the router the way a page does and reads the envelopes that come back. A
 * call carries a command, the label of its window, its arguments and a resolver, and passes the
 * window check, the handler lookup and the argument checks before any work starts. Commands that
 * need the Engine are rejected until attach is called; some then run on the pool, so their tests
 * have to wait for the answer. The Resolver and the reading of channel arguments are also tested
 * alone.
 */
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
    // Read as soon as route returns, so this fits answers given within the call. Tests whose work
    // runs on the pool keep their own Answer and wait for its text.
    return *answer.text;
  }

  support::Pool pool;
  // Takes app and pool, so it has to be declared after the pool; app belongs to the base and
  // exists already.
  Router router{app, pool};
};

// Names are matched exactly, so another case, a hyphen or a plural is unknown. The empty name is
// answered the same way, which leaves two spaces in the message.
TEST_F(RouterTest, UnknownCommandsAreRejectedByName) {
  for (std::string name : {"Request", "new-window", "close_Window", "requests", ""}) {
    EXPECT_EQ(call(name, "main", "{}"), "{\"err\":\"Command " + name + " not found\"}");
  }
}

// The window check comes before the handler lookup. That is why process|exit, which has no handler
// here either, is answered "not allowed by ACL" and not "not found".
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

// A command added without the plugin: prefix can be called from an overlay window too, as probe is
// from shot-0.
TEST_F(RouterTest, TheDesktopsOwnCommandsRouteBesideTheShells) {
  router.add("probe", [](const Invoke& invoke) { invoke.resolver->resolve(invoke.label); });
  // Adding a handler under a name the shell already uses does not replace it: the answer below
  // comes from the shell's request, never "shadowed".
  router.add("request", [](const Invoke& invoke) { invoke.resolver->resolve("shadowed"); });
  EXPECT_EQ(call("probe", "shot-0", "{}"), R"({"ok":"shot-0"})");
  EXPECT_EQ(call("Probe", "main", "{}"), R"({"err":"Command Probe not found"})");
  // The shell's own command keeps its meaning.
  EXPECT_EQ(call("request", "main", R"({"request":{"type":"openedFiles"}})"),
            R"({"err":"the application state is not ready"})");
}

// The id must be a whole number from 0 to 18446744073709551615, the largest 64-bit value. 0 is a
// real id, so callers must tell it apart from an empty optional. Extra keys beside "__CHANNEL__"
// do no harm.
TEST(ChannelArgument, TakesOnlyTheChannelForm) {
  const std::pair<std::string_view, std::optional<std::uint64_t>> cases[] = {
      {R"({"channel":{"__CHANNEL__":7}})", 7},
      {R"({"channel":{"__CHANNEL__":0,"other":1}})", 0},
      {R"({"channel":{"__CHANNEL__":18446744073709551615}})", 18446744073709551615u},
      {R"({"channel":{"__CHANNEL__":-1}})", std::nullopt},
      {R"({"channel":{"__CHANNEL__":1.5}})", std::nullopt},
      {R"({"channel":{"__CHANNEL__":"7"}})", std::nullopt},
      {R"({"channel":{"__channel__":7}})", std::nullopt},
      {R"({"channel":7})", std::nullopt},
      {R"({"other":{"__CHANNEL__":7}})", std::nullopt},
  };
  for (const auto& [arguments, expected] : cases) {
    const Invoke invoke{"search", "main", std::move(json::parse(arguments)).value(), nullptr};
    EXPECT_EQ(channel_argument(invoke, "channel"), expected) << arguments;
  }
  // Arguments can also be raw bytes, and those have no named keys, even when the bytes happen to
  // read as JSON.
  const Invoke body{"search", "main", std::string("{}"), nullptr};
  EXPECT_EQ(channel_argument(body, "channel"), std::nullopt);
}

// emit reaches every page, emit_to the one named, and a missing payload is sent as null. listen
// only hands the handler's number back.
TEST_F(RouterTest, EventCommandsReachThePages) {
  add_event_commands(router, app);
  EXPECT_EQ(call("plugin:event|emit", "shot-0", R"({"event":"kimbet:x","payload":[1]})"),
            R"({"ok":null})");
  EXPECT_EQ(call("plugin:event|emit_to", "main", R"({"target":"window-1","event":"e"})"),
            R"({"ok":null})");
  EXPECT_EQ(call("plugin:event|listen", "main", R"({"event":"e","handler":7})"), R"({"ok":7})");
  EXPECT_EQ(call("plugin:event|emit", "main", R"({"payload":1})"),
            R"({"err":"invalid args `event` for command `plugin:event|emit`: expected a text"})");
  // Just two entries: neither listen nor the emit without an event name sent anything.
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
  // Both bad calls were refused before the window was touched.
  EXPECT_TRUE(app.host->has("window-1"));
  EXPECT_EQ(call("close_window", "window-1", R"({"quitting":false})"), R"({"ok":null})");
  EXPECT_FALSE(app.host->has("window-1"));
}

// No Engine is attached here, so opening a window must not depend on one. The "window-" prefix
// matters beyond the name: the grants table matches window labels by it.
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
  // The fixture built the Engine on this same queue, so a path pushed here is what openedFiles
  // returns.
  pending->with([&](auto& locked) { return locked.push_back("/a.md"); });
  Answer answer;
  router.route(Invoke{"request", "main",
                      std::move(json::parse(R"({"request":{"type":"openedFiles"}})")).value(),
                      answer.resolver});
  // Gives up the test's own hold on the resolver. If the call then ends without settling, the last
  // owner's release rejects it and the loop below still finishes; with this hold kept, it would
  // spin for ever.
  answer.resolver.reset();
  while (answer.text->empty()) std::this_thread::yield();
  EXPECT_EQ(*answer.text, R"({"ok":["/a.md"]})");
}

// No wait is needed: the body's type is checked before anything goes to the pool.
TEST_F(RouterTest, ABytesBodyIsNoRequest) {
  router.attach(engine);
  Answer answer;
  router.route(Invoke{"request", "main", std::string("\x89PNG"), answer.resolver});
  EXPECT_EQ(
      *answer.text,
      R"({"err":"invalid args `request` for command `request`: command request expected a value for key request but the IPC call used a bytes payload"})");
}

// The optional last field of a call is what the bridge already made of the request: either a
// parsed value or a mark that the text was too long. If it is set, the named arguments are not
// consulted.
TEST_F(RouterTest, ARequestTheBridgeReadAheadIsTheOneThatRuns) {
  router.attach(engine);
  pending->with([&](auto& locked) { return locked.push_back("/a.md"); });
  // The bridge found the arguments text past the size bound and never parsed it.
  Answer oversize;
  router.route(Invoke{"request", "main", json::Value{}, oversize.resolver, commands::Oversize{}});
  EXPECT_EQ(
      *oversize.text,
      R"({"err":"invalid args `request` for command `request`: command request payload exceeds the limit of 67174400 bytes"})");
  // A request the bridge read wins over the named arguments.
  Answer read;
  // The named request has a type that does not exist, so the list of paths in the answer can only
  // come from the value read ahead.
  router.route(Invoke{"request", "main",
                      std::move(json::parse(R"({"request":{"type":"nope"}})")).value(),
                      read.resolver, std::move(json::parse(R"({"type":"openedFiles"})")).value()});
  read.resolver.reset();
  while (read.text->empty()) std::this_thread::yield();
  EXPECT_EQ(*read.text, R"({"ok":["/a.md"]})");
}

// Missing keys are reported in the order id, channel, query, and the Engine is asked for last, so
// a malformed call hears about its arguments even during start-up.
TEST_F(RouterTest, SearchArgumentsAreCheckedBeforeAnythingRuns) {
  // A bare key and value without outer braces, to be spliced into the objects below.
  const std::string query =
      R"("query":{"pattern":"a","regex":false,"caseSensitive":false,"wholeWord":false,"lang":"en"})";
  const std::pair<std::string, std::string> cases[] = {
      {"{}", R"({"err":"command search missing required key id"})"},
      {R"({"id":"s",)" + query + "}", R"({"err":"command search missing required key channel"})"},
      {R"({"id":"s","channel":{"__CHANNEL__":1}})",
       R"({"err":"command search missing required key query"})"},
      {R"({"id":7,"channel":{"__CHANNEL__":1},)" + query + "}",
       R"({"err":"invalid args `id` for command `search`: expected a string"})"},
      {R"({"id":"s","channel":7,)" + query + "}",
       R"({"err":"invalid args `channel` for command `search`: expected a channel"})"},
      // Well formed, but no engine is attached yet.
      {R"({"id":"s","channel":{"__CHANNEL__":1},)" + query + "}",
       R"({"err":"the application state is not ready"})"},
  };
  for (const auto& [arguments, expected] : cases)
    EXPECT_EQ(call("search", "main", arguments), expected);
  // Even the well-formed call made no channel, because the Engine check came first.
  EXPECT_TRUE(app.channels.empty());
}

TEST_F(RouterTest, ClipboardPicturesRunOnThePoolOnceTheEngineIsThere) {
  // The order is the reverse of search: an empty call is told that the Engine is missing, not
  // which key it lacks.
  EXPECT_EQ(call("clipboard_write_png", "main", "{}"),
            R"({"err":"the application state is not ready"})");
  router.attach(engine);
  // An id of the wrong type is reported as a missing key here, unlike in search, which says what
  // it expected.
  EXPECT_EQ(call("clipboard_image", "main", R"({"id":7,"name":"Picture"})"),
            R"({"err":"command clipboard_image missing required key id"})");
  EXPECT_EQ(call("clipboard_image", "main", R"({"id":"x"})"),
            R"({"err":"command clipboard_image missing required key name"})");
  // Arguments may be named values or raw bytes, and the picture commands are tried with both. The
  // reset before the wait keeps a dropped call from hanging the test.
  const auto settled = [&](std::string command, std::variant<json::Value, std::string> arguments) {
    Answer answer;
    router.route(Invoke{std::move(command), "main", std::move(arguments), answer.resolver});
    answer.resolver.reset();
    while (answer.text->empty()) std::this_thread::yield();
    return *answer.text;
  };
  EXPECT_EQ(settled("clipboard_image", *json::parse(R"({"id":"x","name":"Picture"})")),
            R"({"ok":null})");
  EXPECT_EQ(
      settled("clipboard_write_png", *json::parse(R"({"png":[1,2]})")),
      R"({"err":{"code":"Localized","message":{"key":"backend.invalid","labels":{"subject":"backend.clipboard"}}}})");
  EXPECT_TRUE(settled("clipboard_write_png", std::string("\xFF\xD8\xFF"))
                  .starts_with(R"({"err":{"code":"Invalid",)"));
}

// The first answer wins: resolve returns true, and the late reject returns false and delivers
// nothing. The inner scopes end each resolver before the check, which shows that one already
// settled adds nothing when destroyed, while an unsettled one rejects.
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
