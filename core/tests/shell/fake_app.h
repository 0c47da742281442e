#pragma once
// main::AppHandle in memory: the fake window host, every page alive unless marked dead,
// the events sent and the exits held back, read back by the tests; and an Engine on a
// fresh data folder over the same windows.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "filesystem/scratch.h"
#include "main/app_handle.h"
#include "main/resolver.h"
#include "platform/services.h"
#include "platform/window_host_fake.h"

namespace kimbet::main::testing {

// A channel whose messages the test reads; `open` false: the page is gone.
struct FakeChannel final : platform::Channel {
  bool send(std::string message) override {
    if (open) messages.push_back(std::move(message));
    return open;
  }
  bool open = true;
  std::vector<std::string> messages;
};

class FakeApp final : public AppHandle {
 public:
  platform::WindowHost& windows() override { return *host; }
  void emit(std::string_view event, const nlohmann::json& payload) override {
    sent.push_back("* " + std::string(event) + " " + payload.dump());
  }
  void emit_to(std::string_view label, std::string_view event,
               const nlohmann::json& payload) override {
    sent.push_back(std::string(label) + " " + std::string(event) + " " + payload.dump());
  }
  std::shared_ptr<platform::Channel> channel(std::string_view label, std::uint64_t id) override {
    auto& made = channels[std::string(label) + " #" + std::to_string(id)];
    if (!made) made = std::make_shared<FakeChannel>();
    return made;
  }
  std::size_t web_view_count() override { return host->labels().size(); }
  bool page_alive(std::string_view label) override {
    return host->has(label) && !dead.contains(std::string(label));
  }
  void hold_exit() override { ++held; }
  std::optional<std::filesystem::path> user_data_folder() override { return data_home; }

  std::shared_ptr<platform::FakeWindowHost> host = std::make_shared<platform::FakeWindowHost>();
  std::set<std::string> dead;
  std::map<std::string, std::shared_ptr<FakeChannel>> channels;  // by "<label> #<id>"
  std::vector<std::string> sent;                                 // "<label or *> <event> <payload>"
  int held = 0;
  std::optional<std::filesystem::path> data_home;
};

// A FakeApp with an Engine on a scratch data folder whose windows are the app's.
class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Services services;
    services.windows = app.host;
    auto made = Engine::with_open_requests(scratch.root() / "data", pending, std::move(services));
    ASSERT_TRUE(made.ok()) << made.error().debug();
    engine = std::move(made).value();
  }

  kimbet::testing::Scratch scratch;
  FakeApp app;
  OpenRequests pending = std::make_shared<OpenRequests::element_type>();
  std::shared_ptr<Engine> engine;
};

// A resolver whose answer the test reads: the envelope text, empty until settled.
struct Answer {
  std::shared_ptr<std::string> text = std::make_shared<std::string>();
  std::shared_ptr<Resolver> resolver =
      std::make_shared<Resolver>([text = text](std::string envelope) { *text = envelope; });
};

}  // namespace kimbet::main::testing
