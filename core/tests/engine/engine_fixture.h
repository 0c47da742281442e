#pragma once
// An engine on a scratch data folder, with a workspace folder beside it and helpers to
// make files and wait for the change queue.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "filesystem/scratch.h"
#include "print_error.h"
#include "support/utf8.h"

namespace kimbet::testing {

class EngineFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(workspace);
    workspace = std::filesystem::canonical(workspace);
    platform::Services services;
    services.trash = desktop_trash ? desktop_trash : trash;
    auto started = Engine::with_open_requests(
        scratch / "data", std::make_shared<OpenRequests::element_type>(), std::move(services));
    ASSERT_TRUE(started) << started.error().debug();
    engine = *started;
  }

  // A file with `bytes` under the workspace; answers its path.
  std::filesystem::path file(const std::string& relative, const std::string& bytes = "text") {
    const auto path = workspace / relative;
    std::filesystem::create_directories(path.parent_path());
    put(path, bytes);
    return path;
  }

  // Waits (at most a minute: a bound, not a speed target) until the change queue holds an
  // event whose only path is `path`; answers whether it came.
  bool event_for(const std::filesystem::path& path) {
    const std::string text = support::utf8::path_text(path);
    for (int round = 0; round < 6000; ++round) {
      {
        auto& events = *engine->workspaces.events();
        std::lock_guard hold(events.lock);
        for (const auto& event : events.queue.events)
          if (event.paths == std::vector<std::string>{text}) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  Scratch scratch;
  std::filesystem::path workspace = scratch / "ws";
  std::shared_ptr<platform::FakeTrash> trash = std::make_shared<platform::FakeTrash>();
  // The engine's Trash in place of `trash`, when a suite sets it before SetUp.
  std::shared_ptr<platform::Trash> desktop_trash;
  std::shared_ptr<Engine> engine;
};

}  // namespace kimbet::testing
