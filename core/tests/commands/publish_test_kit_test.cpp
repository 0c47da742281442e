// "publishTestKit" through the dispatcher: the kit folder named by today's date (numbered
// when taken), its files in their order with what each holds, one paste read back by
// pandoc, and the folders it refuses.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/fixture.h"
#include "filesystem/write_ops.h"
#include "png/png.h"

namespace kimbet::commands::testing {
namespace {

namespace fs = std::filesystem;

class PublishTestKit : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    clock->set_unix_seconds(1'772'712'000);  // 2026-03-05 at noon UTC
    fs::create_directory(scratch / "out");
  }

  std::string request(const fs::path& folder) const {
    return nlohmann::json{{"type", "publishTestKit"},
                          {"folder", folder.string()},
                          {"id", ""},
                          {"revision", 0},
                          {"preset", ""},
                          {"lang", "zh-TW"},
                          {"labels", {{"image", "【圖 {n}】"}, {"links", "參考連結"}}}}
        .dump();
  }

  // What pandoc's HTML reader makes of the file, as plain text.
  static std::string read_by_pandoc(const fs::path& file) {
    const std::string command = "pandoc -f html -t plain --wrap=none '" + file.string() + "'";
    std::FILE* pandoc = ::popen(command.c_str(), "r");
    if (!pandoc) return "";
    std::string text;
    for (int c; (c = std::fgetc(pandoc)) != EOF;) text.push_back(static_cast<char>(c));
    EXPECT_EQ(::pclose(pandoc), 0) << command;
    return text;
  }
};

TEST_F(PublishTestKit, TheKitHoldsTheFixtureEveryCopyDestinationAndTheChecklist) {
  const nlohmann::json kit = reply("main", request(scratch / "out"));
  const fs::path folder = scratch / "out" / "kimbet-paste-test-20260305";
  EXPECT_EQ(kit["folder"], folder.string());
  const std::vector<std::string> files = {
      "matrix.md",  "matrix.png", "wechat.html", "wechat.txt",     "zhihu.html",    "zhihu.txt",
      "gdocs.html", "gdocs.txt",  "notion.txt",  "word-mail.html", "word-mail.txt", "CHECKLIST.md"};
  EXPECT_EQ(kit["files"], nlohmann::json(files));
  std::vector<std::string> sorted = files;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(kimbet::testing::names_in(folder), sorted);

  const std::string fixture = kimbet::testing::take(folder / "matrix.md");
  EXPECT_TRUE(fixture.starts_with("---\ntitle: Kimbet 貼上測試\n---\n\n# 一級標題 Heading 1\n"));
  const auto picture = png::decode(kimbet::testing::take(folder / "matrix.png"));
  ASSERT_TRUE(picture.ok());
  EXPECT_EQ(picture->width, 128u);
  EXPECT_EQ(picture->height, 128u);

  for (const std::string html : {"wechat", "zhihu", "gdocs", "word-mail"}) {
    SCOPED_TRACE(html);
    const std::string page = kimbet::testing::take(folder / (html + ".html"));
    EXPECT_TRUE(page.starts_with("<meta charset=\"utf-8\">")) << page.substr(0, 80);
    EXPECT_GT(page.size(), 22u);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    // The HTML destinations' text form is the fixture's own Markdown.
    EXPECT_EQ(kimbet::testing::take(folder / (html + ".txt")), fixture);
  }
  // Notion takes its own text form, with the local picture found beside the fixture.
  const std::string notion = kimbet::testing::take(folder / "notion.txt");
  EXPECT_NE(notion, fixture);
  EXPECT_NE(notion.find("一級標題 Heading 1"), std::string::npos) << notion;
  EXPECT_NE(notion.find("這是註腳的內容。"), std::string::npos) << notion;

  const std::string checklist = kimbet::testing::take(folder / "CHECKLIST.md");
  EXPECT_TRUE(checklist.starts_with("# Kimbet 貼上測試清單\n")) << checklist.substr(0, 80);
  EXPECT_NE(
      checklist.find("\n## Notion\n\n在「複製給…」選「Notion」，圖片預設「逐張貼圖」。剪貼簿內容："
                     "`notion.txt`（只有純文字，貼上時以 Markdown 文字傳送）。\n"),
      std::string::npos);
}

TEST_F(PublishTestKit, APasteReadByAnotherReaderKeepsTheFixturesText) {
  const nlohmann::json kit = reply("main", request(scratch / "out"));
  const std::string text =
      read_by_pandoc(fs::path(kit["folder"].get<std::string>()) / "gdocs.html");
  for (const std::string_view expected :
       {"一級標題 Heading 1", "六級標題 Heading 6", "巢狀第三層", "有序巢狀", "蘋果", "12.50",
        "npm run build", "function greet(name)", "這是註腳的內容。", "這是一段普通的引用",
        "Kimbet 官網", "往期文章"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
  }
}

TEST_F(PublishTestKit, ASecondKitTheSameDayTakesTheNextNumber) {
  const fs::path first = reply("main", request(scratch / "out"))["folder"].get<std::string>();
  const fs::path second = reply("main", request(scratch / "out"))["folder"].get<std::string>();
  const fs::path third = reply("main", request(scratch / "out"))["folder"].get<std::string>();
  EXPECT_EQ(first.filename(), "kimbet-paste-test-20260305");
  EXPECT_EQ(second.filename(), "kimbet-paste-test-20260305 2");
  EXPECT_EQ(third.filename(), "kimbet-paste-test-20260305 3");
  EXPECT_EQ(kimbet::testing::names_in(second).size(), 12u);
}

// The disk fills up during the fourth file: its first write takes half the bytes, the next
// none. The three files before it are whole, and nothing is left of the fourth.
int writes_until_full = 0;
ssize_t filling_writev(int fd, const struct iovec* pieces, int count) {
  if (writes_until_full-- > 0) return ::writev(fd, pieces, count);
  if (writes_until_full == -1) return ::write(fd, pieces[0].iov_base, pieces[0].iov_len / 2);
  errno = ENOSPC;
  return -1;
}

TEST_F(PublishTestKit, AFullDiskLeavesTheFilesBeforeItWholeAndNoPartOfTheNext) {
  const filesystem::WriteOps saved = filesystem::write_ops();
  writes_until_full = 3;
  filesystem::write_ops().writev = filling_writev;
  const auto result = run("main", request(scratch / "out"));
  filesystem::write_ops() = saved;
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().to_value()["code"], "Io");

  const fs::path folder = scratch / "out" / "kimbet-paste-test-20260305";
  EXPECT_EQ(kimbet::testing::names_in(folder),
            (std::vector<std::string>{"matrix.md", "matrix.png", "wechat.html"}));
  EXPECT_TRUE(kimbet::testing::take(folder / "matrix.md").ends_with("[^1]: 這是註腳的內容。\n"));
  EXPECT_TRUE(png::decode(kimbet::testing::take(folder / "matrix.png")).ok());
  EXPECT_TRUE(kimbet::testing::take(folder / "wechat.html").ends_with("</section>"));
}

TEST_F(PublishTestKit, TheFixtureIsNoOpenDocument) {
  reply("main", request(scratch / "out"));
  EXPECT_EQ(reply("main", R"({"type":"openedFiles"})"), nlohmann::json::array());
}

TEST_F(PublishTestKit, AFolderThatIsNoneWritesNothing) {
  kimbet::testing::put(scratch / "out" / "file.md", "# A\n");
  fs::create_directory_symlink(scratch / "out", scratch / "link");
  struct Case {
    fs::path folder;
    fs::path reported;
  };
  const Case cases[] = {
      {scratch / "out" / "absent", scratch / "out" / "absent"},
      {scratch / "out" / "file.md", scratch / "out" / "file.md"},
      // A link is reported resolved.
      {scratch / "link" / "file.md", scratch / "out" / "file.md"},
  };
  for (const auto& [folder, reported] : cases) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(answer("main", request(folder)),
              nlohmann::json(
                  {{"code", "Localized"},
                   {"message",
                    {{"key", "backend.pathMissing"}, {"values", {{"path", reported.string()}}}}}})
                  .dump());
  }
  EXPECT_EQ(kimbet::testing::names_in(scratch / "out"), std::vector<std::string>{"file.md"});
}

}  // namespace
}  // namespace kimbet::commands::testing
