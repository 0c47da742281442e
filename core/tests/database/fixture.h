#pragma once
// A fresh data folder per test (removed afterwards), the database opened on it with every
// module's tables, and a fake of the system's recent-documents list.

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
#include "platform/recent_fake.h"
#include "print_error.h"
#include "schema/schema.h"

namespace kimbet::database::testing {

class DataFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kimbet-db-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    data = root / "data";
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  Database open() {
    auto opened = Database::open(data, schema::all());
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

  // The first column of every row of a query, as texts.
  static Result<std::vector<std::string>> column(Database& database, std::string_view sql) {
    return database.with([&](Connection& connection) -> Result<std::vector<std::string>> {
      auto statement = KIMBET_TRY(connection.prepare(sql));
      std::vector<std::string> out;
      while (KIMBET_TRY(statement.step())) out.push_back(KIMBET_TRY(statement.text(0)));
      return out;
    });
  }

  std::filesystem::path root;
  std::filesystem::path data;
  std::shared_ptr<platform::recent::FakeList> system_list =
      std::make_shared<platform::recent::FakeList>();
};

}  // namespace kimbet::database::testing
