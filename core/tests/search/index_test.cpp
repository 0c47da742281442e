// The workspace index job over real folders and the real `files` table.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "database/fixture.h"
#include "search/index.h"
#include "search/store.h"

namespace kimbet::search {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

class Index : public database::testing::DataFolder {
 protected:
  // The workspace's rows as "relative path, bytes".
  static Paths rows(database::Database& database, const fs::path& workspace) {
    return column(database, "SELECT substr(path," + std::to_string(workspace.string().size() + 2) +
                                ")||' '||bytes FROM files WHERE workspace='" + workspace.string() +
                                "' ORDER BY path")
        .value();
  }
};

TEST_F(Index, WritesTheDocumentFilesTheWalkKeeps) {
  auto database = open();
  const fs::path ws = root / "ws";
  for (const char* name : {"notes.md", "list.txt", ".hidden.md", ".git/x.md", "node_modules/m.md",
                           "picture.png", "sub/deep.markdown", "sub/page.HTML"})
    file("ws/" + std::string(name));
  file("ws/.gitignore");
  std::ofstream(ws / ".gitignore") << "node_modules/\n";
  fs::create_symlink(ws / "notes.md", ws / "link.md");
  fs::create_directory_symlink(ws / "sub", ws / "linked");
  ASSERT_TRUE(store::index_batch(database, "/other", {{"/other/a.md", 1}}));

  const std::atomic<bool> running{false};
  for (int run = 0; run < 2; ++run) {  // a second run leaves one row per file
    const auto count = index(ws, database, running);
    ASSERT_TRUE(count) << count.error().debug();
    EXPECT_EQ(*count, 4u);
    EXPECT_EQ(rows(database, ws),
              (Paths{"list.txt 4", "notes.md 4", "sub/deep.markdown 4", "sub/page.HTML 4"}));
  }
  EXPECT_EQ(rows(database, "/other"), Paths{"a.md 1"});
}

TEST_F(Index, BatchesOf256AndTheStopFlag) {
  auto database = open();
  const fs::path ws = root / "ws";
  for (int i = 0; i < 256; ++i) file("ws/n" + std::to_string(i) + ".md");
  const std::atomic<bool> running{false};
  EXPECT_EQ(index(ws, database, running).value(), 256u);
  EXPECT_EQ(rows(database, ws).size(), 256u);

  // A flag raised before the walk: the rows are emptied and nothing is written.
  const std::atomic<bool> stopped{true};
  EXPECT_EQ(index(ws, database, stopped).value(), 0u);
  EXPECT_TRUE(rows(database, ws).empty());

  // A flag raised once the first batch is in: everything appended until then is written.
  for (int i = 256; i < 3000; ++i) file("ws/n" + std::to_string(i) + ".md");
  std::atomic<bool> stop{false};
  std::thread raiser([&] {
    while (rows(database, ws).size() < 256) std::this_thread::yield();
    stop = true;
  });
  const auto count = index(ws, database, stop);
  raiser.join();
  ASSERT_TRUE(count);
  EXPECT_GE(*count, 256u);
  EXPECT_EQ(rows(database, ws).size(), *count);
}

TEST_F(Index, AFailedWriteIsTheAnswer) {
  auto database = open();
  file("ws/a.md");
  ASSERT_TRUE(exec(database, "DROP TABLE files"));
  const std::atomic<bool> running{false};
  const auto count = index(root / "ws", database, running);
  ASSERT_FALSE(count);
  EXPECT_TRUE(count.error().is(error::Kind::Database));
}

}  // namespace
}  // namespace kimbet::search
