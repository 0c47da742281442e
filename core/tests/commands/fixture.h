#pragma once
// An Engine on a fresh data folder (real SQLite, removed afterwards) with fakes of the
// desktop's windows, clock, file viewer and clipboard, and requests written as JSON texts, run
// through commands::execute exactly as the request command runs them.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/decode/request.h"
#include "commands/execute.h"
#include "commands/request_task.h"
#include "engine/engine.h"
#include "filesystem/scratch.h"
#include "platform/clock.h"
#include "platform/keychain/secret_service.h"
#include "platform/services.h"
#include "platform/window_host_fake.h"
#include "print_error.h"

namespace kimbet::commands::testing {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Services services;
    services.windows = host;
    services.clock = clock;
    services.opener = opener;
    services.default_app = default_app;
    services.clipboard = clipboard;
    services.keychain = keychain;
    auto made = Engine::with_open_requests(scratch.root() / "data", pending, std::move(services));
    ASSERT_TRUE(made.ok()) << made.error().debug();
    engine = std::move(made).value();
    // No test reaches outside: the assistant's services are a closed port on this machine.
    for (auto& [provider, base] : engine->ai_endpoints.bases)
      base = "http://127.0.0.1:1/" + provider;
    engine->ai_endpoints.catalog = "http://127.0.0.1:1/catalog";
  }

  // Decodes the request text and runs it for `window`.
  Result<nlohmann::json> run(std::string_view window, std::string_view request) {
    auto decoded = decode_request_text(request);
    if (!decoded.ok()) {
      ADD_FAILURE() << "the request does not decode: " << request << ": "
                    << decoded.error().debug();
      return decoded.error();
    }
    return execute(engine, window, std::move(decoded).value());
  }

  // The reply text, or the error's JSON text: what the page receives either way.
  std::string answer(std::string_view window, std::string_view request) {
    const auto result = run(window, request);
    return reply_text(result.ok() ? result.value() : result.error().to_value());
  }

  // Runs a request that must succeed and answers its reply.
  nlohmann::json reply(std::string_view window, std::string_view request) {
    auto result = run(window, request);
    if (!result.ok()) {
      ADD_FAILURE() << request << " failed: " << result.error().debug();
      return nullptr;
    }
    return std::move(result).value();
  }

  // Opens an untitled document holding `text` for `window` and answers its id.
  std::string untitled(std::string_view window, std::string_view text) {
    const nlohmann::json request = {{"type", "openUntitled"}, {"text", text}};
    return reply(window, request.dump())["id"].get<std::string>();
  }

  kimbet::testing::Scratch scratch;
  OpenRequests pending = std::make_shared<OpenRequests::element_type>();
  std::shared_ptr<platform::FakeWindowHost> host = std::make_shared<platform::FakeWindowHost>();
  std::shared_ptr<platform::FakeOpener> opener = std::make_shared<platform::FakeOpener>();
  std::shared_ptr<platform::default_app::FakeHandler> default_app =
      std::make_shared<platform::default_app::FakeHandler>();
  std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
  std::shared_ptr<platform::MemoryClipboard> clipboard =
      std::make_shared<platform::MemoryClipboard>();
  // The suite's own Secret Service (the ctest fixture "keyring").
  std::shared_ptr<platform::Keychain> keychain =
      std::make_shared<platform::keychain::SecretService>();
  std::shared_ptr<Engine> engine;
};

// What the sqlite3 shell prints for `query` on a data folder's database, its last line
// feed left out.
inline std::string stored(const std::filesystem::path& data, const std::string& query) {
  const std::string command =
      "sqlite3 '" + (data / "kimbet.sqlite3").string() + "' '" + query + "'";
  std::FILE* shell = ::popen(command.c_str(), "r");
  if (!shell) {
    ADD_FAILURE() << "could not run " << command;
    return "";
  }
  std::string printed;
  for (int c; (c = std::fgetc(shell)) != EOF;) printed.push_back(static_cast<char>(c));
  EXPECT_EQ(::pclose(shell), 0) << command;
  if (printed.ends_with('\n')) printed.pop_back();
  return printed;
}

// The settings row of a data folder as the sqlite3 shell prints it.
inline std::string stored_settings(const std::filesystem::path& data) {
  return stored(data, "SELECT value FROM settings");
}

// A JSON text of a request, from a JSON value (so tests write no escapes by hand).
inline std::string text_of(const nlohmann::json& request) {
  return request.dump();
}

}  // namespace kimbet::commands::testing
