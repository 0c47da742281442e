#pragma once
// An Engine on a fresh data folder whose PDF printer is a fake that holds each print until
// the test lets it go (the desktop's printer ends too quickly to be caught in the middle),
// with the conversion requests written as JSON and run through commands::execute.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/decode/request.h"
#include "commands/execute.h"
#include "commands/request_task.h"
#include "conversion_jobs/jobs.h"
#include "engine/engine.h"
#include "filesystem/scratch.h"
#include "platform/opener.h"
#include "platform/pdf.h"
#include "platform/services.h"
#include "print_error.h"
#include "support/base64.h"

namespace kimbet::conversion_jobs::testing {

// A printer that holds each print until the test lets it go, then writes "%PDF-held", or
// answers "backend.cancelled" when its print was ended first: by cancel(), or by a stop of
// its own token (counted). Opening a preview succeeds and is counted.
class HeldPrinter final : public platform::pdf::Native {
 public:
  Status print(std::string_view, const std::filesystem::path& destination, bool,
               platform::pdf::PageOptions, double, std::stop_token stop) override {
    std::unique_lock hold(lock_);
    const int ticket = ++begun_;
    changed_.notify_all();
    if (!changed_.wait(hold, stop, [&] { return released_ >= ticket || all_ || ended_; })) {
      ++stopped_;
      changed_.notify_all();
      return messages::Message("backend.cancelled");
    }
    if (ended_) return messages::Message("backend.cancelled");
    kimbet::testing::put(destination, "%PDF-held");
    return {};
  }
  Status print_panel(std::string_view, double, std::stop_token) override { return {}; }
  Status preview(const std::filesystem::path&) override {
    const std::lock_guard hold(lock_);
    ++previews_;
    return {};
  }
  void cancel() override {
    const std::lock_guard hold(lock_);
    ended_ = true;
    changed_.notify_all();
  }

  // Waits until `count` prints have begun.
  void wait_for_print(int count = 1) {
    std::unique_lock hold(lock_);
    changed_.wait(hold, [&] { return begun_ >= count; });
  }
  // Waits until `count` prints have been ended by their own stop.
  void wait_for_stopped(int count) {
    std::unique_lock hold(lock_);
    changed_.wait(hold, [&] { return stopped_ >= count; });
  }
  // Lets the prints begun so far go; later ones are held again.
  void let_go() {
    const std::lock_guard hold(lock_);
    released_ = begun_;
    changed_.notify_all();
  }
  // Lets every print, now and later, go.
  void let_all_go() {
    const std::lock_guard hold(lock_);
    all_ = true;
    changed_.notify_all();
  }
  int previews() {
    const std::lock_guard hold(lock_);
    return previews_;
  }

 private:
  std::mutex lock_;
  std::condition_variable_any changed_;  // waits on a print's stop token too
  int begun_ = 0;
  int stopped_ = 0;
  int released_ = 0;
  int previews_ = 0;
  bool all_ = false;
  bool ended_ = false;
};

// A picture of one pixel.
inline const std::string kPng = *support::base64_decode(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+"
    "M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");

// The message key of an error's JSON value, or its code when it carries none.
inline std::string key_of(const nlohmann::json& error) {
  if (error.contains("message") && error["message"].is_object())
    return error["message"]["key"].get<std::string>();
  return error["code"].get<std::string>();
}

class ConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Services services;
    services.pdf = printer;
    services.opener = opener;
    auto made = Engine::with_open_requests(scratch.root() / "data", pending, std::move(services));
    ASSERT_TRUE(made.ok()) << made.error().debug();
    engine = std::move(made).value();
  }

  void TearDown() override {
    // No worker may outlive the test's engine and folder.
    printer->let_all_go();
    EXPECT_TRUE(stop_all(*engine, std::chrono::seconds(30), [] {}));
  }

  Result<nlohmann::json> run(std::string_view window, const nlohmann::json& request) {
    auto decoded = commands::decode_request_text(request.dump());
    if (!decoded.ok()) {
      ADD_FAILURE() << "the request does not decode: " << request << ": "
                    << decoded.error().debug();
      return decoded.error();
    }
    return commands::execute(engine, window, std::move(decoded).value());
  }

  // The reply, or the error's JSON value: what the page receives either way.
  nlohmann::json answer(std::string_view window, const nlohmann::json& request) {
    const auto result = run(window, request);
    return result.ok() ? result.value() : result.error().to_value();
  }

  nlohmann::json reply(std::string_view window, const nlohmann::json& request) {
    auto result = run(window, request);
    if (!result.ok()) {
      ADD_FAILURE() << request << " failed: " << result.error().debug();
      return nullptr;
    }
    return std::move(result).value();
  }

  // Opens the file at `path` with `text` for `window`; answers the document's id.
  std::string open(std::string_view window, const std::filesystem::path& path,
                   const std::string& text) {
    kimbet::testing::put_with_folders(path, text);
    return reply(window, {{"type", "open"}, {"path", path.string()}})["id"].get<std::string>();
  }

  // An export of document `id` at revision 0 to `path` (none: a preview) in `format`, with
  // the fields of `more` over the defaults.
  static nlohmann::json exporting(const std::string& id, std::optional<std::filesystem::path> path,
                                  std::string_view format,
                                  nlohmann::json more = nlohmann::json::object()) {
    nlohmann::json input = {{"kind", "export"}, {"id", id}, {"revision", 0}, {"format", format}};
    if (path) input["path"] = path->string();
    input.update(more);
    return {{"type", "convert"}, {"input", input}};
  }

  nlohmann::json poll(std::string_view window, const nlohmann::json& id) {
    return answer(window, {{"type", "conversion"}, {"id", id}});
  }

  // Polls until the job has ended and answers its last progress.
  nlohmann::json finished(std::string_view window, const nlohmann::json& id) {
    for (;;) {
      nlohmann::json progress = poll(window, id);
      if (!progress.contains("state") || progress["state"] != "running") return progress;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // Starts the export and answers its ended progress.
  nlohmann::json exported(std::string_view window, const nlohmann::json& request) {
    const nlohmann::json id = reply(window, request);
    if (!id.is_string()) return id;
    return finished(window, id);
  }

  kimbet::testing::Scratch scratch;
  OpenRequests pending = std::make_shared<OpenRequests::element_type>();
  std::shared_ptr<HeldPrinter> printer = std::make_shared<HeldPrinter>();
  std::shared_ptr<platform::FakeOpener> opener = std::make_shared<platform::FakeOpener>();
  std::shared_ptr<Engine> engine;
};

}  // namespace kimbet::conversion_jobs::testing
