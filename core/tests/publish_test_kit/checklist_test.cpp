/*
 * Checks the Markdown checklist that goes with the paste test. `checklist` takes the presets that
 * were built and writes an introduction, then a section with instructions and an empty table for
 * each preset, then two fixed sections for editors that have no preset in the list. The tests
 * split the text into lines and find sections by `## ` and tables by their header row, so the
 * positions of neighbouring lines matter.
 */
#include "publish/test_kit/checklist.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "publish/preset/preset.h"

namespace kimbet::publish::test_kit {
namespace {

// `getline` drops the line ends, so a text that ends in two of them yields just one empty last
// line. That is why the ending is checked on the text itself.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The copy destinations as the kit builds them.
std::vector<const preset::Preset*> copy_presets() {
  // The order of these ids is the order in which the sections are expected.
  std::vector<const preset::Preset*> built;
  for (const char* id : {"wechat", "zhihu", "gdocs", "notion", "word-mail"})
    built.push_back(preset::PRESETS.find(id));
  return built;
}

TEST(Checklist, TheIntroductionThenOneSectionPerDestinationThenTheTwoEditors) {
  const std::string text = checklist(copy_presets());
  const auto lines = lines_of(text);
  // Stops the test before the lines up to index 6 are read from a text that is too short.
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[0], "# Kimbet 貼上測試清單");
  EXPECT_EQ(lines[1], "");
  EXPECT_TRUE(lines[2].starts_with("用 Kimbet 打開這個資料夾裡的 `matrix.md`，按 ⌘⇧E"));
  EXPECT_TRUE(lines[2].ends_with("把每張圖貼到對應的【圖 n】位置。"));
  EXPECT_TRUE(lines[4].starts_with("每個目的地填一張表："));
  EXPECT_EQ(lines[6],
            "日文標音只在日文文件中轉換；這份文件以中文排版，標音那列看「漢字《かんじ》」"
            "貼上後的樣子即可。");
  EXPECT_TRUE(text.ends_with("網路圖片是否被轉存）：\n\n"));

  std::vector<std::string> sections;
  std::vector<std::string> descriptions;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The first line starts with a single `#`, so a match is never at index 0 and `lines[i - 1]`
    // exists.
    if (!lines[i].starts_with("## ")) continue;
    sections.push_back(lines[i].substr(3));
    EXPECT_EQ(lines[i - 1], "");
    EXPECT_EQ(lines[i + 1], "");
    descriptions.push_back(lines[i + 2]);
  }
  EXPECT_EQ(sections, (std::vector<std::string>{"微信公眾號", "知乎", "Google Docs", "Notion",
                                                "Word・郵件", "飛書文件", "釘釘文檔"}));
  // Both editors get this same text: they borrow the Google Docs copy and name no clipboard files
  // of their own.
  const std::string extra =
      "在「複製給…」選「Google "
      "Docs」，圖片「內嵌」；若圖片沒有進來，改用「逐張貼圖」再試一次並註明。";
  // Notion is the one destination here with only a `.txt` file, since it receives Markdown as
  // plain text.
  EXPECT_EQ(
      descriptions,
      (std::vector<std::string>{
          "在「複製給…」選「微信公眾號」，圖片預設「逐張貼圖」。剪貼簿內容："
          "`wechat.html`、`wechat.txt`。",
          "在「複製給…」選「知乎」，圖片預設「內嵌」。剪貼簿內容：`zhihu.html`、`zhihu.txt`。",
          "在「複製給…」選「Google Docs」，圖片預設「內嵌」。剪貼簿內容："
          "`gdocs.html`、`gdocs.txt`。",
          "在「複製給…」選「Notion」，圖片預設「逐張貼圖」。剪貼簿內容："
          "`notion.txt`（只有純文字，貼上時以 Markdown 文字傳送）。",
          "在「複製給…」選「Word・郵件」，圖片預設「內嵌」。剪貼簿內容："
          "`word-mail.html`、`word-mail.txt`。",
          extra, extra}));
}

TEST(Checklist, EveryTableHasTwentyRowsOfFiveColumnsLeftEmpty) {
  const auto lines = lines_of(checklist(copy_presets()));
  const std::vector<std::string> elements = {"標題 H1–H3",
                                             "標題 H4–H6",
                                             "巢狀清單（無序、有序）",
                                             "待辦清單",
                                             "表格與欄位對齊",
                                             "程式碼區塊（語言、120 字元長行）",
                                             "行內程式碼",
                                             "行內公式",
                                             "區塊公式",
                                             "註腳",
                                             "提示框（NOTE）",
                                             "日文標音（ruby）",
                                             "本機圖片",
                                             "網路圖片",
                                             "外部連結",
                                             "公眾號連結（mp.weixin.qq.com）",
                                             "引用",
                                             "分隔線",
                                             "粗體／斜體／刪除線／螢光",
                                             "中英混排（空格、標點）"};
  std::size_t tables = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != "| 元素 | 保留 | 走樣 | 遺失 | 備註 |") continue;
    ++tables;
    // From the header at `i`, the rule is at `i + 1`, the twenty rows run from `i + 2` to `i +
    // 21`, an empty line follows at `i + 22` and the question about pictures at `i + 23`. A new
    // element moves the last two, so these numbers change with the list.
    ASSERT_LT(i + 23, lines.size());
    EXPECT_EQ(lines[i + 1], "|---|:-:|:-:|:-:|---|");
    for (std::size_t row = 0; row < elements.size(); ++row) {
      EXPECT_EQ(lines[i + 2 + row], "| " + elements[row] + " |  |  |  |  |");
    }
    EXPECT_EQ(lines[i + 22], "");
    EXPECT_EQ(lines[i + 23], "圖片的情況（內嵌是否進來、逐張貼圖是否順利、網路圖片是否被轉存）：");
  }
  // Five presets and the two editors; without this count a changed header row would let the loop
  // pass without checking anything.
  EXPECT_EQ(tables, 7u);
}

TEST(Checklist, TheTwoEditorsFollowWhateverWasBuilt) {
  // With no preset at all the two editors are still there.
  const auto lines = lines_of(checklist({}));
  std::vector<std::string> sections;
  for (const auto& line : lines)
    if (line.starts_with("## ")) sections.push_back(line);
  EXPECT_EQ(sections, (std::vector<std::string>{"## 飛書文件", "## 釘釘文檔"}));
}

}  // namespace
}  // namespace kimbet::publish::test_kit
