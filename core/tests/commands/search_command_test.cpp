// The search command: a workspace search on the request pool, its events on the page's
// channel, its cancel flag registered for the search's run only.

#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/fixture.h"
#include "commands/search_task.h"
#include "platform/channel_fake.h"
#include "support/pool.h"

namespace kimbet::commands::testing {
namespace {

using kimbet::testing::put_with_folders;

class SearchCommand : public EngineTest {
 protected:
  // Runs the search `id` of `window` to its settling and answers the settled value's text,
  // prefixed "ok " or "err ".
  std::string search(const std::string& window, const std::string& id, const std::string& pattern,
                     const std::shared_ptr<platform::Channel>& channel) {
    std::promise<Settled> settled;
    commands::search(engine, pool, window, id, search::Query{.pattern = pattern, .lang = {}},
                     channel, [&](Settled value) { settled.set_value(std::move(value)); });
    const Settled value = settled.get_future().get();
    return (value.resolved ? "ok " : "err ") + reply_text(value.value);
  }

  void with_workspace(const std::string& window) {
    put_with_folders(scratch.root() / "ws" / "a.md", "needle\nhay\nneedle\n");
    engine->workspaces.set_folder(window, scratch.root() / "ws");
  }

  support::Pool pool;
};

TEST_F(SearchCommand, StreamsTheWorkspacesHitsThenAnswersNull) {
  with_workspace("main");
  const auto channel = std::make_shared<platform::FakeChannel>();
  EXPECT_EQ(search("main", "s-1", "needle", channel), "ok null");
  const std::vector<std::string> messages = channel->messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(nlohmann::json::parse(messages[0])["hits"].size(), 2u);
  EXPECT_EQ(messages[1],
            R"({"type":"done","count":2,"cancelled":false,"truncated":false,"errors":0})");
  EXPECT_FALSE(engine->searches.has("s-1"));
}

TEST_F(SearchCommand, TheRegistryIsEmptyAfterEveryEnd) {
  with_workspace("main");
  const auto channel = std::make_shared<platform::FakeChannel>();
  EXPECT_EQ(search("main", "bad", "", channel),
            R"(err {"code":"Localized","message":{"key":"backend.searchLength"}})");
  EXPECT_EQ(search("main", "bad", std::string(4097, 'a'), channel),
            R"(err {"code":"Localized","message":{"key":"backend.searchLength"}})");
  EXPECT_EQ(search("window-2", "none", "needle", channel),
            R"(err {"code":"Localized","message":{"key":"ui.searchNeedsWorkspace"}})");
  EXPECT_EQ(channel->offered(), 0u);
  for (const char* id : {"bad", "none"}) EXPECT_FALSE(engine->searches.has(id)) << id;
}

TEST_F(SearchCommand, ARefusingChannelEndsTheSearchAsCancelledWithoutFailingIt) {
  std::string many;
  for (int i = 0; i < 200; ++i) many += "needle\n";
  put_with_folders(scratch.root() / "ws" / "many.md", many);
  engine->workspaces.set_folder("main", scratch.root() / "ws");
  const auto channel = std::make_shared<platform::FakeChannel>(0);
  EXPECT_EQ(search("main", "s-1", "needle", channel), "ok null");
  // The first batch was refused: the search stopped there, its done event refused as well.
  EXPECT_EQ(channel->offered(), 2u);
  EXPECT_FALSE(engine->searches.has("s-1"));
}

// A channel that cancels its own search, through the request road, when the first batch
// arrives: as the page does when the writer cancels while hits come in.
class CancellingChannel final : public platform::Channel {
 public:
  explicit CancellingChannel(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  bool send(std::string message) override {
    if (messages.empty()) cancel_();
    messages.push_back(std::move(message));
    return true;
  }
  std::vector<std::string> messages;

 private:
  std::function<void()> cancel_;
};

TEST_F(SearchCommand, ACancelDuringTheSearchEndsItWithItsHitsSoFar) {
  for (int file = 0; file < 20; ++file) {
    std::string many;
    for (int i = 0; i < 64; ++i) many += "needle\n";
    put_with_folders(scratch.root() / "ws" / ("f" + std::to_string(file) + ".md"), many);
  }
  engine->workspaces.set_folder("main", scratch.root() / "ws");
  const auto channel = std::make_shared<CancellingChannel>([this] {
    EXPECT_TRUE(engine->searches.has("s-1"));
    EXPECT_EQ(answer("main", R"({"type":"cancelSearch","id":"s-1"})"), "null");
  });
  EXPECT_EQ(search("main", "s-1", "needle", channel), "ok null");
  EXPECT_FALSE(engine->searches.has("s-1"));
  ASSERT_EQ(channel->messages.size(), 2u);
  EXPECT_EQ(channel->messages[1],
            R"({"type":"done","count":64,"cancelled":true,"truncated":false,"errors":0})");
}

}  // namespace
}  // namespace kimbet::commands::testing
