#pragma once
// A data folder with its database open, and documents to work on: untitled ones holding a
// text, and ones read from files in the temporary folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "database/fixture.h"
#include "document/document.h"
#include "filesystem/scratch.h"

namespace kimbet::document::testing {

using kimbet::testing::put;
using kimbet::testing::take;

class Documents : public database::testing::DataFolder {
 protected:
  void SetUp() override {
    DataFolder::SetUp();
    database.emplace(open());
  }
  void TearDown() override {
    database.reset();
    DataFolder::TearDown();
  }

  static Document untitled(std::string_view text) {
    Document document = Document::create(std::nullopt).value();
    document.text = support::Rope(text);
    return document;
  }

  // A file with `bytes` under the temporary folder, opened as a document.
  Document opened(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = root / name;
    put(path, bytes);
    auto document = Document::create(std::filesystem::canonical(path));
    EXPECT_TRUE(document.ok()) << document.error().debug();
    return std::move(document).value();
  }

  std::filesystem::path base_copy(const Document& document) const {
    return database->recovery_folder() / document.id;
  }

  std::optional<database::Database> database;
};

}  // namespace kimbet::document::testing
