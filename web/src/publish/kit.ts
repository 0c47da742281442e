// The paste-test kit: a fixture that holds every element the publisher handles, written by
// the core with each destination's copy of it and a checklist into a folder the writer
// picks. The page draws the fixture's code and formulas, as it does for a document.
import { piecesOf, type PageLook } from "../pieces/pieces";
import { publishTestKit, type PublishOptions } from "./calls";
import type { TestKit } from "../services/replies";

const LONG_LINE = `這是一行很長的程式碼字串，用來看看目的地怎麼處理超過一百二十個字元的長行：它會自動換行、出現捲軸，還是把整行截斷不見了呢？請仔細看清楚${"abcdefghij".repeat(6)}`;

/** The fixture the core writes as "matrix.md"; its code block and formulas are the ones drawn here. */
const FIXTURE = [
  "---",
  "title: Kimbet 貼上測試",
  "---",
  "",
  "# 一級標題 Heading 1",
  "",
  "這是一段中英混排的文字：Kimbet 在 macOS 與 Windows 上都能用，版本 0.5.0 於 2026 年發佈。**粗體**、*斜體*、~~刪除線~~、==螢光標記==，以及行內程式碼 `npm run build`。",
  "",
  "## 二級標題 Heading 2",
  "",
  "### 三級標題 Heading 3",
  "",
  "#### 四級標題 Heading 4",
  "",
  "##### 五級標題 Heading 5",
  "",
  "###### 六級標題 Heading 6",
  "",
  "## 清單",
  "",
  "- 第一項",
  "  - 巢狀第二層",
  "    - 巢狀第三層",
  "- 第二項",
  "",
  "1. 有序一",
  "2. 有序二",
  "   1. 有序巢狀",
  "",
  "- [ ] 尚未完成的待辦",
  "- [x] 已完成的待辦",
  "",
  "## 表格",
  "",
  "| 靠左 | 置中 | 靠右 |",
  "|:---|:---:|---:|",
  "| 蘋果 | 3 | 12.50 |",
  "| 香蕉 **粗** | 10 | 8.00 |",
  "",
  "## 程式碼",
  "",
  "```js",
  "function greet(name) {",
  "  return `你好，${name}！`;",
  "}",
  `const longLine = "${LONG_LINE}";`,
  "```",
  "",
  "## 公式",
  "",
  "質能等價 $E = mc^2$ 是一個行內公式。",
  "",
  "$$",
  "\\int_0^1 x^2 \\, dx = \\frac{1}{3}",
  "$$",
  "",
  "## 註腳與提示框",
  "",
  "這句話帶有一個註腳[^1]。",
  "",
  "> [!NOTE]",
  "> 提示框裡也有**粗體文字**。",
  "",
  "> 這是一段普通的引用。",
  "",
  "日文標音：漢字《かんじ》を読む。",
  "",
  "---",
  "",
  "## 圖片",
  "",
  "![本機圖片](matrix.png)",
  "",
  "![網路圖片](https://upload.wikimedia.org/wikipedia/commons/4/47/PNG_transparency_demonstration_1.png)",
  "",
  "## 連結",
  "",
  "[Kimbet 官網](https://kimbet.app/)",
  "",
  "[往期文章](https://mp.weixin.qq.com/s/kimbet-paste-test)",
  "",
  "[^1]: 這是註腳的內容。",
  "",
].join("\n");

/**
 * Writes the kit into a new folder inside `folder`, sent without a document, at revision 0
 * and without a destination, with the fixture's code and formulas drawn for a page in
 * Traditional Chinese. Fails when the folder is not there or the kit's cannot be made.
 */
export async function writeTestKit(look: PageLook, labels: PublishOptions["labels"], folder: string): Promise<TestKit> {
  const pieces = await piecesOf(FIXTURE, { ...look, lang: "zh-TW" }, "png");
  return publishTestKit({ id: "", revision: 0, preset: "", imageStrategy: null, theme: null, ...pieces, labels }, folder);
}
