#pragma once
// A fresh data folder and database per test, with short forms of the history calls the
// tests make: recordings at explicit times and the document state the history reads.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/fixture.h"
#include "history/record.h"
#include "history/store.h"
#include "platform/clock.h"

namespace kimbet::history::testing {

using Outcome = store::Recorded::Outcome;

class History : public database::testing::DataFolder {
 protected:
  void SetUp() override {
    DataFolder::SetUp();
    database = std::make_shared<database::Database>(open());
    doc = root / "notes" / "doc.md";
    std::filesystem::create_directories(doc.parent_path());
  }
  void TearDown() override {
    database.reset();
    DataFolder::TearDown();
  }

  // Records `text` for `path` at `now` with the usual pause and span.
  store::Recorded at(std::int64_t now, const std::string& text, std::string_view cause = "edit",
                     const std::filesystem::path* path = nullptr,
                     const std::optional<std::vector<edits::Span>>& spans = std::nullopt) {
    auto recorded =
        store::record(*database, path ? *path : doc, text, now, cause, spans, kPause, kSpan);
    EXPECT_TRUE(recorded.ok()) << recorded.error().debug();
    return recorded.ok() ? *recorded : store::Recorded{};
  }

  std::vector<Version> versions(const std::filesystem::path& path) {
    auto listed = store::list(*database, path);
    EXPECT_TRUE(listed.ok()) << listed.error().debug();
    return listed.ok() ? *listed : std::vector<Version>{};
  }
  std::vector<Version> versions() { return versions(doc); }

  // How many texts are stored.
  std::int64_t blobs() {
    auto count = database->with([](database::Connection& connection) -> Result<std::int64_t> {
      auto statement = KIMBET_TRY(connection.prepare("SELECT count(*) FROM history_blobs"));
      KIMBET_TRY(statement.step());
      return statement.integer(0);
    });
    EXPECT_TRUE(count.ok());
    return count.ok() ? *count : -1;
  }

  std::string text_of(std::int64_t version) {
    auto found = store::text(*database, version);
    EXPECT_TRUE(found.ok() && *found);
    return found.ok() && *found ? **found : std::string();
  }

  // The state of a saved document at `doc` holding `text` (revision 0 = saved).
  Current current(std::string_view text, std::uint64_t revision = 0) const {
    Current state;
    state.path = doc;
    state.text = text;
    state.revision = revision;
    return state;
  }

  std::shared_ptr<database::Database> database;
  std::filesystem::path doc;
  platform::SystemClock clock;
};

}  // namespace kimbet::history::testing
