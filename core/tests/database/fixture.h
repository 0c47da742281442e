#pragma once
// A fresh data folder per test (removed afterwards), the database opened on it, and a
// fake of the system's recent-documents list installed for the test's length.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/database.h"
#include "platform/recent.h"

namespace kimbet::error {
inline void PrintTo(const Error& error, std::ostream* out) { *out << error.debug(); }
}  // namespace kimbet::error

namespace kimbet::database::testing {

// The system list as a desktop keeps it: newest on top, each path once.
class FakeRecentList : public platform::recent::List {
 public:
  void note(std::string_view path) override {
    std::erase(items, std::string(path));
    items.insert(items.begin(), std::string(path));
  }
  void clear() override {
    items.clear();
    ++clears;
  }
  std::vector<std::string> items;
  int clears = 0;
};

class DataFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kimbet-db-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    data = root / "data";
    platform::recent::install(system_list);
  }
  void TearDown() override {
    platform::recent::install(nullptr);
    std::filesystem::remove_all(root);
  }

  Database open() {
    auto opened = Database::open(data);
    if (!opened) {
      ADD_FAILURE() << opened.error().debug();
      std::abort();
    }
    return std::move(opened).value();
  }

  // A file under the temporary root with some content.
  std::filesystem::path file(const std::string& name) {
    const auto path = root / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "text";
    return path;
  }

  static Status exec(Database& database, std::string_view sql) {
    return database.with([&](Connection& connection) { return connection.execute(sql); });
  }

  std::filesystem::path root;
  std::filesystem::path data;
  std::shared_ptr<FakeRecentList> system_list = std::make_shared<FakeRecentList>();
};

}  // namespace kimbet::database::testing
