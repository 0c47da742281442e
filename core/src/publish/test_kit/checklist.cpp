/*
 * Builds the paste-test form as one Markdown string: a fixed introduction, a section for each
 * preset given, then one for each extra editor. Both kinds of section go through append_section,
 * so their tables have the same rows and results can be compared between destinations.
 */
#include "publish/test_kit/checklist.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "publish/test_kit/names.h"

namespace kimbet::publish::test_kit {
namespace {

// Ends with one line feed. The line feed that starts each section then makes the blank line before
// its heading.
constexpr std::string_view kIntroduction =
    "# Kimbet 貼上測試清單\n"
    "\n"
    "用 Kimbet 打開這個資料夾裡的 `matrix.md`，按 ⌘⇧E（Windows：Ctrl+Shift+E）開啟「複製給…」，"
    "選擇目的地後按「複製」，到目的地貼上（⌘V／Ctrl+V）。圖片若是「逐張貼圖」，"
    "再按視窗底部的編號按鈕，把每張圖貼到對應的【圖 n】位置。\n"
    "\n"
    "每個目的地填一張表：在「保留」「走樣」「遺失」其中一欄打 ✓，有需要再寫備註。"
    "`<目的地>.html` 與 `<目的地>.txt` 是 Kimbet 這次放進剪貼簿的內容，回報問題時一併附上。\n"
    "\n"
    "日文標音只在日文文件中轉換；這份文件以中文排版，標音那列看「漢字《かんじ》」貼上後的樣子即可。"
    "\n";

// These are the table's rows, in order. The size is part of the type: an extra row does not
// compile until the count is raised, while a removed one leaves an empty row at the end until it
// is lowered.
constexpr std::array<std::string_view, 20> kElements = {
    "標題 H1–H3",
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
    "中英混排（空格、標點）",
};

// Editors without a preset of their own, checked with the Google Docs copy.
constexpr std::array<std::string_view, 2> kExtraSections = {"飛書文件", "釘釘文檔"};
constexpr std::string_view kExtraDescription =
    "在「複製給…」選「Google "
    "Docs」，圖片「內嵌」；若圖片沒有進來，改用「逐張貼圖」再試一次並註明。";

// The image strategies' names in the kit's texts, in the order of preset::Strategy.
constexpr std::array<std::string_view, 3> kStrategyWords = {"內嵌", "逐張貼圖", "保留網址"};

// What the kit holds of the preset's clipboard content, for its description line.
std::string clipboard_files(const preset::Preset& preset) {
  if (preset.output == preset::Output::Html) {
    return "`" + preset.id + ".html`、`" + preset.id + ".txt`";
  }
  return "`" + preset.id + ".txt`（只有純文字，貼上時以 Markdown 文字傳送）";
}

void append_section(std::string& out, std::string_view name, std::string_view description) {
  out.append("\n## ").append(name).append("\n\n").append(description).append("\n\n");
  // The heading row, the delimiter row and the rows below have five cells each. A change of
  // columns must touch all three, since Markdown does not take the lines for a table when the
  // first two disagree.
  out.append("| 元素 | 保留 | 走樣 | 遺失 | 備註 |\n|---|:-:|:-:|:-:|---|\n");
  for (const std::string_view element : kElements) {
    out.append("| ").append(element).append(" |  |  |  |  |\n");
  }
  // The line closes with a blank one, leaving room for a free answer about pictures.
  out.append("\n圖片的情況（內嵌是否進來、逐張貼圖是否順利、網路圖片是否被轉存）：\n\n");
}

}  // namespace

std::string checklist(std::span<const preset::Preset* const> built) {
  std::string out(kIntroduction);
  for (const preset::Preset* preset : built) {
    const std::string name = destination_name(preset->id);
    const std::string description =
        "在「複製給…」選「" + name + "」，圖片預設「" +
        std::string(kStrategyWords[static_cast<std::size_t>(preset->image_default)]) +
        "」。剪貼簿內容：" + clipboard_files(*preset) + "。";
    append_section(out, name, description);
  }
  // These sections do not depend on `built`, so they appear even when it is empty.
  for (const std::string_view name : kExtraSections) append_section(out, name, kExtraDescription);
  return out;
}

}  // namespace kimbet::publish::test_kit
