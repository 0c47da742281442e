#pragma once
// A fresh data folder per test, removed afterwards, and the database opened on it.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "database/database.h"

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
    auto opened = Database::open(data);
    if (!opened) ADD_FAILURE() << opened.error().debug();
    return std::move(opened).value();
  }

  std::filesystem::path root;
  std::filesystem::path data;
};

}  // namespace kimbet::database::testing
