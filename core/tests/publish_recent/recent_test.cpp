// The last publishing choices on a real database with every module's tables.

#include <string>

#include "database/fixture.h"
#include "publish/recent/recent.h"

namespace kimbet::publish::recent {
namespace {

using database::Connection;
using PublishRecent = database::testing::DataFolder;

TEST_F(PublishRecent, LastChoiceOfTheDocumentOrOfAnyDocument) {
  auto database = open();
  // Nothing remembered yet is a success that holds no choice, not an error, so `value()` can be
  // read and compared with nullopt.
  EXPECT_EQ(last(database, std::nullopt).value(), std::nullopt);
  EXPECT_EQ(last(database, std::filesystem::path("/a.md")).value(), std::nullopt);

  ASSERT_TRUE(remember(database, "/a.md", "wechat", "ink", "steps", 100));
  ASSERT_TRUE(remember(database, "/b.md", "zhihu", std::nullopt, "embed", 200));
  EXPECT_EQ(last(database, std::filesystem::path("/a.md")).value(),
            (Recent{"steps", "wechat", "ink"}));
  // A document without a row of its own gets the choice with the latest time: /b.md at 200 wins
  // over /a.md at 100.
  EXPECT_EQ(last(database, std::filesystem::path("/new.md")).value(),
            (Recent{"embed", "zhihu", std::nullopt}));
  EXPECT_EQ(last(database, std::nullopt).value(), (Recent{"embed", "zhihu", std::nullopt}));

  // A path that is not UTF-8 finds the row remembered under its text.
  const std::filesystem::path odd("/x\xFF.md");
  // Its time, 50, is older than both other rows. Falling back to the latest choice would give
  // "embed", so "keep-url" shows that the row itself was found.
  ASSERT_TRUE(remember(database, "/x\xEF\xBF\xBD.md", "gdocs", std::nullopt, "keep-url", 50));
  EXPECT_EQ(last(database, odd).value(), (Recent{"keep-url", "gdocs", std::nullopt}));
}

TEST_F(PublishRecent, RememberingAgainKeepsTheFolderAndTrimsTo500Rows) {
  auto database = open();
  ASSERT_TRUE(remember_folder(database, "jekyll", "/sites/blog", 10));
  // The key `site:jekyll` is the row that `remember_folder` made for "jekyll". The second call
  // fills in the same row and must leave its folder standing.
  ASSERT_TRUE(remember(database, "site:jekyll", "static-site", "jekyll", "embed", 20));
  EXPECT_EQ(folders(database).value(),
            (std::map<std::string, std::string>{{"jekyll", "/sites/blog"}}));
  // Joining with `||` gives NULL as soon as one part is NULL, so this single text also shows that
  // the four columns are filled and that the time moved from 10 to 20.
  EXPECT_EQ(column(database,
                   "SELECT preset||','||theme||','||image_strategy||','||at FROM "
                   "publish_recent")
                .value(),
            std::vector<std::string>{"static-site,jekyll,embed,20"});

  // These rows carry the times 100 to 599. With the site row at 20 that makes 501, one over the
  // limit, and the row with the smallest time is the one to go.
  for (int i = 0; i < 500; ++i) {
    ASSERT_TRUE(
        remember(database, "/doc" + std::to_string(i), "gdocs", std::nullopt, "embed", 100 + i));
  }
  EXPECT_EQ(column(database, "SELECT CAST(count(*) AS TEXT) FROM publish_recent").value(),
            std::vector<std::string>{"500"});
  EXPECT_TRUE(folders(database).value().empty());  // the oldest row went
}

TEST_F(PublishRecent, FoldersListOnlySiteRowsWithAFolder) {
  auto database = open();
  ASSERT_TRUE(remember(database, "/a.md", "wechat", std::nullopt, "steps", 1));
  ASSERT_TRUE(remember(database, "site:hugo", "static-site", "hugo", "embed", 2));
  EXPECT_TRUE(folders(database).value().empty());
  // The folder is what brings the hugo row into the list; its earlier choice alone did not.
  ASSERT_TRUE(remember_folder(database, "hugo", "/h", 3));
  ASSERT_TRUE(remember_folder(database, "astro", std::filesystem::path("/a\xFF"), 4));
  EXPECT_EQ(folders(database).value(),
            (std::map<std::string, std::string>{{"astro", "/a\xEF\xBF\xBD"}, {"hugo", "/h"}}));
  // A site row whose look was lost cannot be read back.
  ASSERT_TRUE(exec(database, "UPDATE publish_recent SET theme=NULL WHERE path='site:hugo'"));
  // One unreadable row fails the whole listing; the astro row, which is untouched, is not returned
  // on its own.
  EXPECT_FALSE(folders(database).ok());
}

}  // namespace
}  // namespace kimbet::publish::recent
