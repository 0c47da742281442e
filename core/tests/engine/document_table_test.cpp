// The table of open documents: one document per id and per file, a file index that follows
// saves to other files and closes.

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/document_table.h"

namespace kimbet::engine {
namespace {

document::Document made(const std::string& id, std::optional<std::filesystem::path> path) {
  document::Document document;
  document.id = id;
  document.path = std::move(path);
  return document;
}

TEST(DocumentTable, OneDocumentPerIdAndPerFile) {
  DocumentTable table;
  const DocumentHandle a = table.admit(made("a", "/notes/a.md"));
  EXPECT_EQ(table.admit(made("b", "/notes/a.md")), a);  // a second document of the same file
  EXPECT_EQ(table.admit(made("a", std::nullopt)), a);   // the same id again
  const DocumentHandle untitled = table.admit(made("c", std::nullopt));
  EXPECT_NE(untitled, a);
  EXPECT_EQ(table.size(), 2u);
  EXPECT_FALSE(table.find("b"));
  EXPECT_EQ(table.find("c").value(), untitled);

  const auto holder = table.with_file("/notes/a.md");
  ASSERT_TRUE(holder);
  EXPECT_EQ(holder->id, "a");
  EXPECT_EQ(holder->handle, a);
  EXPECT_FALSE(table.with_file("/notes/b.md"));
}

TEST(DocumentTable, TheFileIndexFollowsMovesAndCloses) {
  DocumentTable table;
  table.admit(made("a", "/notes/a.md"));
  table.admit(made("c", std::nullopt));

  table.moved("a", "/notes/renamed.md");
  EXPECT_FALSE(table.with_file("/notes/a.md"));
  EXPECT_EQ(table.with_file("/notes/renamed.md")->id, "a");

  table.moved("c", "/notes/a.md");  // an untitled document saved where `a` used to be
  EXPECT_EQ(table.with_file("/notes/a.md")->id, "c");
  table.moved("gone", "/notes/gone.md");  // no such document: nothing is noted
  EXPECT_FALSE(table.with_file("/notes/gone.md"));

  table.erase("a");
  EXPECT_FALSE(table.with_file("/notes/renamed.md"));
  EXPECT_EQ(table.find("a").error(), messages::Message("backend.closed"));
  table.erase("a");
  EXPECT_EQ(table.size(), 1u);
  EXPECT_NE(table.admit(made("d", "/notes/renamed.md")), nullptr);
  EXPECT_EQ(table.with_file("/notes/renamed.md")->id, "d");
}

}  // namespace
}  // namespace kimbet::engine
