// "publishSiteWrite" through the dispatcher: a document written as a post into a real site
// folder for each generator, with its front matter, its pictures copied and renamed, the
// answer when the post is there already, and the refusals of bad slugs, dates and folders.

#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/fixture.h"
#include "publish/recent/recent.h"

namespace kimbet::commands::testing {
namespace {

namespace fs = std::filesystem;
using kimbet::testing::put_with_folders;
using kimbet::testing::take;

// The bytes of a PNG file as far as its signature, then `rest`: a picture by its first bytes.
std::string picture(std::string_view rest) {
  return "\x89PNG\r\n\x1A\n" + std::string(rest);
}

class PublishSite : public EngineTest {
 protected:
  // Opens the file `name` in the scratch folder, holding `text`, for "main".
  std::string opened(const std::string& name, const std::string& text) {
    put_with_folders(scratch / "docs" / name, text);
    return reply("main",
                 text_of({{"type", "open"}, {"path", (scratch / "docs" / name).string()}}))["id"];
  }

  nlohmann::json request(const std::string& id, nlohmann::json site) {
    if (!site.contains("folder")) site["folder"] = folder.string();
    if (!site.contains("date")) site["date"] = "2024-05-01";
    if (!site.contains("slug")) site["slug"] = "hello";
    return {{"type", "publishSiteWrite"},
            {"id", id},
            {"revision", 0},
            {"preset", "static-site"},
            {"site", site}};
  }

  nlohmann::json write(const std::string& id, const nlohmann::json& site) {
    return reply("main", text_of(request(id, site)));
  }

  std::string refusal(const std::string& id, const nlohmann::json& site) {
    return answer("main", text_of(request(id, site)));
  }

  fs::path folder = [this] {
    fs::create_directories(scratch / "site");
    return fs::canonical(scratch / "site");
  }();
};

TEST_F(PublishSite, EachGeneratorsPostText) {
  struct Case {
    std::string generator;
    bool draft;
    std::string post, shown, text;
  };
  const Case cases[] = {
      {"jekyll", false, "_posts/2024-05-01-hello.md", "_posts/2024-05-01-hello.md",
       "---\ntitle: \"hello\"\ndate: 2024-05-01\ntags: []\n---\n\nSome *text*.\n"},
      {"jekyll", true, "_drafts/hello.md", "_drafts/hello.md",
       "---\ntitle: \"hello\"\ndate: 2024-05-01\ntags: []\n---\n\nSome *text*.\n"},
      {"hugo", true, "content/posts/hello/index.md", "content/posts/hello/",
       "---\ntitle: \"hello\"\ndate: 2024-05-01\ndraft: true\ntags: []\n---\n\nSome *text*.\n"},
      {"astro", false, "src/content/blog/hello.md", "src/content/blog/hello.md",
       "---\ntitle: \"hello\"\ndate: 2024-05-01\ndraft: false\ntags: []\n---\n\nSome *text*.\n"},
      {"hexo", true, "source/_drafts/hello.md", "source/_drafts/hello.md",
       "---\ntitle: \"hello\"\ndate: 2024-05-01\ntags: []\n---\n\nSome *text*.\n"},
  };
  const std::string id = untitled("main", "Some *text*.");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.generator + (c.draft ? " draft" : ""));
    const nlohmann::json written = write(id, {{"generator", c.generator}, {"draft", c.draft}});
    EXPECT_EQ(written, (nlohmann::json{{"images", 0},
                                       {"missing", nlohmann::json::array()},
                                       {"path", (folder / c.post).string()},
                                       {"shown", c.shown}}));
    EXPECT_EQ(take(folder / c.post), c.text);
  }
}

// A front matter keeps its own title line; without one the title is the first level-1
// heading's text, or the slug when that heading is empty or there is none.
TEST_F(PublishSite, TheTitleFromTheFirstTopHeadingElseTheSlug) {
  struct Case {
    std::string document, title;
  };
  const Case cases[] = {
      {"## Second\n\n#   Top  \n\n# Later\n", R"("Top")"},
      {"Set *text*\n===\n", R"("Set text")"},
      {"# Say \"hi\" \\ now\n", R"("Say \"hi\" \\ now")"},
      {"#\n\n# Later\n", R"("hello")"},
      {"Plain.\n", R"("hello")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    const std::string id = untitled("main", c.document);
    const std::string post = write(id, {{"generator", "jekyll"}, {"replace", true}})["path"];
    EXPECT_EQ(take(post),
              "---\ntitle: " + c.title + "\ndate: 2024-05-01\ntags: []\n---\n\n" + c.document);
  }
}

TEST_F(PublishSite, TomlFrontMatterStaysToml) {
  const std::string id =
      untitled("main", "+++\ntitle = \"Kept\"\ndate = 2020-01-01\n+++\r\n\r\nBody\nend");
  const std::string post = write(id, {{"generator", "hugo"}})["path"];
  EXPECT_EQ(
      take(post),
      "+++\ntitle = \"Kept\"\ndate = 2024-05-01\ndraft = false\ntags = []\n+++\n\nBody\nend\n");
}

TEST_F(PublishSite, PicturesAreCopiedRenamedAndRelinked) {
  put_with_folders(scratch / "docs/a/Photo.png", picture("first"));
  put_with_folders(scratch / "docs/b/photo.png", picture("second"));
  put_with_folders(scratch / "docs/scan", picture("third"));
  const std::string id =
      opened("post.md",
             "![one](a/Photo.png) ![two](b/photo.png) ![again](a/Photo.png)\n"
             "![three](<scan>) ![gone](nothing.png) ![web](https://example.invalid/x.png) "
             "![data](data:image/png;base64,AAAA) ![gone again](nothing.png)\n");
  const nlohmann::json written = write(id, {{"generator", "astro"}});
  EXPECT_EQ(written["images"], 3);
  EXPECT_EQ(written["missing"], (nlohmann::json{"nothing.png", "nothing.png"}));
  EXPECT_EQ(take(folder / "src/content/blog/hello.md"),
            "---\ntitle: \"hello\"\ndate: 2024-05-01\ndraft: false\ntags: []\n---\n\n"
            "![one](</images/hello/Photo.png>) ![two](</images/hello/photo-2.png>) "
            "![again](</images/hello/Photo.png>)\n"
            "![three](</images/hello/scan>) ![gone](nothing.png) "
            "![web](https://example.invalid/x.png) ![data](data:image/png;base64,AAAA) "
            "![gone again](nothing.png)\n");
  EXPECT_EQ(take(folder / "public/images/hello/Photo.png"), picture("first"));
  EXPECT_EQ(take(folder / "public/images/hello/photo-2.png"), picture("second"));
  EXPECT_EQ(take(folder / "public/images/hello/scan"), picture("third"));
  EXPECT_EQ(kimbet::testing::names_in(folder / "public/images/hello"),
            (std::vector<std::string>{"Photo.png", "photo-2.png", "scan"}));
}

// A document someone sent may name any file: only pictures of at most 8 MiB reach the site,
// whatever their names say, and the rest keep their links and are listed as missing.
TEST_F(PublishSite, OnlyPicturesWithinTheLimitAreCopied) {
  put_with_folders(scratch / "home/.ssh/id_rsa", "-----BEGIN OPENSSH PRIVATE KEY-----\n");
  put_with_folders(scratch / "etc/passwd", "root:x:0:0:root:/root:/bin/bash\n");
  // One byte over the limit, named and begun as a picture.
  put_with_folders(scratch / "docs/deep/huge.png", picture(std::string(8'388'601, '\0')));
  put_with_folders(scratch / "docs/deep/fine.png", picture("fine"));
  fs::create_symlink(scratch / "home/.ssh/id_rsa", scratch / "docs/deep/key.png");
  const std::string key = (scratch / "home/.ssh/id_rsa").string();
  const std::string text = "![k](<" + key + ">) ![p](../../etc/passwd) ![h](huge.png) " +
                           "![l](key.png) ![f](fine.png)\n";
  const std::string id = opened("deep/post.md", text);
  const nlohmann::json written = write(id, {{"generator", "jekyll"}});
  EXPECT_EQ(written["images"], 1);
  EXPECT_EQ(written["missing"], (nlohmann::json{key, "../../etc/passwd", "huge.png", "key.png"}));
  EXPECT_EQ(kimbet::testing::names_in(folder / "assets/images/hello"),
            std::vector<std::string>{"fine.png"});
  EXPECT_EQ(take(folder / "_posts/2024-05-01-hello.md"),
            "---\ntitle: \"hello\"\ndate: 2024-05-01\ntags: []\n---\n\n"
            "![k](<" +
                key +
                ">) ![p](../../etc/passwd) ![h](huge.png) ![l](key.png) "
                "![f](</assets/images/hello/fine.png>)\n");
}

TEST_F(PublishSite, APostSweepsWhatKilledPostsLeftInItsFolders) {
  put_with_folders(folder / "_posts" / ".kimbet-Killed00.tmp", "half a post");
  put_with_folders(folder / "assets/images/hello/.kimbet-Killed01.tmp", "half a picture");
  put_with_folders(scratch / "docs/pic.png", picture("pic"));
  const std::string id = opened("post.md", "![p](pic.png)\n");
  EXPECT_EQ(write(id, {{"generator", "jekyll"}})["images"], 1);
  EXPECT_EQ(kimbet::testing::names_in(folder / "_posts"),
            std::vector<std::string>{"2024-05-01-hello.md"});
  EXPECT_EQ(kimbet::testing::names_in(folder / "assets/images/hello"),
            std::vector<std::string>{"pic.png"});
}

TEST_F(PublishSite, HugoBundlesLinkByBareName) {
  put_with_folders(scratch / "docs/pic.png", picture("pic"));
  const std::string id = opened("post.md", "![p](pic.png)\n");
  EXPECT_EQ(write(id, {{"generator", "hugo"}})["shown"], "content/posts/hello/");
  EXPECT_EQ(
      take(folder / "content/posts/hello/index.md"),
      "---\ntitle: \"hello\"\ndate: 2024-05-01\ndraft: false\ntags: []\n---\n\n![p](<pic.png>)\n");
  EXPECT_EQ(take(folder / "content/posts/hello/pic.png"), picture("pic"));
}

TEST_F(PublishSite, ATakenPostAnswersExistsUntilReplaceIsSet) {
  put_with_folders(scratch / "docs/pic.png", picture("pic"));
  put_with_folders(scratch / "docs/other.png", picture("other"));
  const std::string id = opened("post.md", "![p](pic.png) ![o](other.png)\n");
  const nlohmann::json site = {{"generator", "jekyll"}};
  ASSERT_EQ(write(id, site)["images"], 2);
  fs::remove(folder / "assets/images/hello/other.png");
  struct stat before {};
  ASSERT_EQ(::stat((folder / "assets/images/hello/pic.png").c_str(), &before), 0);
  put_with_folders(folder / "_posts/2024-05-01-hello.md", "changed by hand");

  EXPECT_EQ(
      write(id, site),
      (nlohmann::json{{"exists", {"_posts/2024-05-01-hello.md", "assets/images/hello/pic.png"}}}));
  EXPECT_EQ(take(folder / "_posts/2024-05-01-hello.md"), "changed by hand");
  EXPECT_FALSE(fs::exists(folder / "assets/images/hello/other.png"));

  nlohmann::json replacing = site;
  replacing["replace"] = true;
  EXPECT_EQ(write(id, replacing)["images"], 2);
  EXPECT_NE(take(folder / "_posts/2024-05-01-hello.md"), "changed by hand");
  EXPECT_EQ(take(folder / "assets/images/hello/other.png"), picture("other"));
  struct stat after {};
  ASSERT_EQ(::stat((folder / "assets/images/hello/pic.png").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // the same bytes are not written again
}

TEST_F(PublishSite, TheFolderIsRememberedPerGeneratorAndTheChoicePerDocument) {
  const std::string id = opened("post.md", "Text\n");
  clock->set_unix_seconds(1'700'000'000);
  write(id, {{"generator", "hexo"}});
  EXPECT_EQ(reply("main", text_of({{"type", "publishPresets"}, {"id", id}}))["folders"],
            (nlohmann::json{{"hexo", folder.string()}}));
  EXPECT_EQ(
      reply("main", text_of({{"type", "publishPresets"}, {"id", id}}))["last"],
      (nlohmann::json{{"imageStrategy", "embed"}, {"preset", "static-site"}, {"theme", "hexo"}}));
}

TEST_F(PublishSite, SlugsAndDatesTheWriterMayGive) {
  const std::string id = untitled("main", "Text\n");
  struct Case {
    std::string slug, date, post;
  };
  const Case cases[] = {
      {"  spaced  ", "2024-05-01", "source/_posts/spaced.md"},
      {"a b", "2024-05-01", "source/_posts/a b.md"},
      {"v1.2", "2024-05-01", "source/_posts/v1.2.md"},
      {"日记", "2024-05-01", "source/_posts/日记.md"},
      {"hello", "2024-13-45", "source/_posts/hello.md"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slug + " " + c.date);
    const nlohmann::json written =
        write(id, {{"generator", "hexo"}, {"slug", c.slug}, {"date", c.date}});
    EXPECT_EQ(written["shown"], c.post);
    EXPECT_NE(take(folder / c.post).find("date: " + c.date + "\n"), std::string::npos);
  }
}

TEST_F(PublishSite, BadSlugsAndDatesAreRefusedBeforeAnythingIsWritten) {
  const std::string id = untitled("main", "Text\n");
  const std::string slug =
      R"({"code":"Localized","message":{"key":"backend.invalid","labels":{"subject":"ui.publishSlug"}}})";
  const std::string date =
      R"({"code":"Localized","message":{"key":"backend.invalid","labels":{"subject":"ui.publishDate"}}})";
  for (const std::string bad :
       {"a/b", "../up", ".hidden", "end.", "", "   ", "a\\b", "x:y", "CON", "a?b", "tab\tin"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(refusal(id, {{"generator", "hexo"}, {"slug", bad}, {"date", "2024/05/01"}}), slug);
  }
  for (const std::string bad : {"2024-5-1", "2024/05/01", "24-05-01", "2024-05-011",
                                "２０２４-05-01", " 2024-05-01", "2024-0a-01"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(refusal(id, {{"generator", "hexo"}, {"date", bad}}), date);
  }
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(PublishSite, SiteFoldersThatCannotTakeThePost) {
  const std::string id = untitled("main", "Text\n");
  const std::string absent = (scratch / "no/such").string();
  EXPECT_EQ(
      refusal(id, {{"generator", "hugo"}, {"folder", absent}}),
      text_of({{"code", "Localized"},
               {"message", {{"key", "backend.pathMissing"}, {"values", {{"path", absent}}}}}}));
  put_with_folders(scratch / "file", "not a folder");
  fs::create_symlink(scratch / "file", scratch / "link");
  EXPECT_EQ(refusal(id, {{"generator", "hugo"}, {"folder", (scratch / "link").string()}}),
            text_of({{"code", "Localized"},
                     {"message",
                      {{"key", "backend.pathMissing"},
                       {"values", {{"path", fs::canonical(scratch / "file").string()}}}}}}));
  // The post's folder is a file: the write stops there, and the site is not remembered.
  put_with_folders(folder / "source/_posts", "in the way");
  const auto blocked = run("main", text_of(request(id, {{"generator", "hexo"}})));
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error().to_value()["code"], "Io");
  EXPECT_EQ(reply("main", R"({"type":"publishPresets"})")["folders"], nlohmann::json::object());
}

TEST_F(PublishSite, AnotherWindowsOrAStaleDocumentIsRefused) {
  const std::string id = untitled("main", "Text\n");
  EXPECT_EQ(answer("window-2", text_of(request(id, {{"generator", "hugo"}}))),
            R"({"code":"OtherWindow","message":"main"})");
  nlohmann::json stale = request(id, {{"generator", "hugo"}});
  stale["revision"] = 3;
  EXPECT_EQ(run("main", text_of(stale)).error().to_value()["code"], "Revision");
  EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
}  // namespace kimbet::commands::testing
