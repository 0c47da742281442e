/*
 * Builds Markdown for property tests by filling block templates with words picked at random. The
 * caller owns the random engine and passes it in, so its seed and the draws made before decide the
 * result. random_markdown picks a template, then puts a word in each open slot; the language tags
 * are not used here but drawn by the tests themselves. The lists must not be empty, since an index
 * is taken modulo their size, and adding or removing an entry changes what a given seed yields.
 */
#pragma once
// Test-only: random Markdown in every language, hostile where it can be (titles,
// destinations, info strings, labels), and language tags good and bad, for the property
// tests of the renderer and the typesetting pipeline.

#include <random>
#include <string>
#include <vector>

namespace kimbet::conversion::html::testing {

// Words of many scripts stand beside signs that mean something to HTML or Markdown: bare and
// broken references, raw tags, inline marks, formulas, footnote labels. No entry may contain the
// slot sign {w}: random_markdown would then fill slots that its own words opened, and might not
// end.
inline const std::vector<std::string> kWords = {"word",
                                                "Wort",
                                                "«mot»",
                                                "palabra",
                                                "слово",
                                                "kelime",
                                                "كلمة",
                                                "واژه",
                                                "מילה",
                                                "คำ",
                                                "単語",
                                                "단어",
                                                "词语",
                                                "từ",
                                                "2024",
                                                "—",
                                                "&",
                                                "&amp;",
                                                "&#x;",
                                                "<",
                                                ">",
                                                "\"",
                                                "'",
                                                "a&b",
                                                "x<y>z",
                                                "\\<",
                                                "==mark==",
                                                "~~del~~",
                                                "*em*",
                                                "**strong**",
                                                "`co<de>`",
                                                "$x<y$",
                                                "$$a&b$$",
                                                "\\(t\\)",
                                                "[^n]",
                                                "[^<x&\"y>]",
                                                "<b>bold</b>",
                                                "<script>x</script>",
                                                "<img src=x onerror=y>",
                                                "&lt;",
                                                "&#1488;",
                                                "<br>",
                                                "\U0001E900",
                                                "\u200f",
                                                "--",
                                                "...",
                                                "dog's",
                                                "1er",
                                                "z. B.",
                                                "Vienes?",
                                                "www.a--b.com/\"x\"",
                                                "｜漢字《かんじ》",
                                                "{漢字|かん|じ}",
                                                "第3章",
                                                "สวัสดีครับ",
                                                "Donaudampfschifffahrt"};

// {w} marks a slot for one word. The reference to lbl brings its definition along; as a template
// can be drawn more than once, a document may define the same label twice. The block with select 1
// has no slot, so a highlight record can match its text.
inline const std::vector<std::string> kBlocks = {
    "# {w} {w}",
    "## {w}\n\n{w} {w}",
    "> [!NOTE]\n> {w} {w}",
    "> [!CAUTION]\n> - {w}\n> - {w}",
    "> {w}\n> > {w}",
    "- {w}\n- [ ] {w}\n- [x] {w}",
    "3. {w}\n4. {w}\n\n   {w}",
    "```{w} \"x<y>&z\n{w}\n```",
    "```sql\nselect 1\n```",
    "    {w} {w}",
    "| {w} | {w} |\n|:-|-:|\n| {w} | {w} |",
    "[{w}](http://x?a=1&b=\"2\" \"t\\\"<x>&\")",
    "[{w}](<javascript:\"<x>\">)",
    "![{w} *{w}*](p\"<>&.png \"t<'&\")",
    "{w}[^lbl]\n\n[^lbl]: {w} {w}",
    "[^{w}]: {w}",
    "[{w}][ref]\n\n[ref]: /u?\"<>& 'ti\"t<l>e&'",
    "<div title=\"a\">{w}</div>",
    "\\[\nx<y\n\\]",
    "[toc]",
    "***",
    "{w}  \n{w}",
    "<{w}@example.com> <http://a.b/{w}>",
};

// Some entries are no language tags: one would close an attribute and open a tag if written
// unescaped, one is empty, one is a lone hyphen and one has an underscore.
inline const std::vector<std::string> kTags = {"en",    "de",
                                               "fr",    "es",
                                               "ja",    "th",
                                               "ar-EG", "he",
                                               "fa",    "zh-Hant",
                                               "ko",    "ru",
                                               "pt-PT", "en-GB",
                                               "de-CH", "tr",
                                               "\"><x", "a&b",
                                               "",      "-",
                                               "en_GB", "ms-Arab-u-nu-arab"};

inline std::string random_markdown(std::mt19937& random) {
  std::string out;
  // Gives 1 to 8 blocks: a draw of 15 makes 15 % 8 + 1 = 8.
  const auto blocks = random() % 8 + 1;
  for (unsigned b = 0; b < blocks; ++b) {
    std::string block = kBlocks[random() % kBlocks.size()];
    // The search starts from the front after each filling. A turn removes one slot and adds none,
    // so the loop ends.
    for (std::size_t at = block.find("{w}"); at != std::string::npos; at = block.find("{w}")) {
      // 3 is the length of {w}. A new word is drawn for each slot, so two slots of one block can
      // differ.
      block.replace(at, 3, kWords[random() % kWords.size()]);
    }
    // Without the blank line a paragraph could run on into the first line of the next block.
    out += block + "\n\n";
  }
  return out;
}

}  // namespace kimbet::conversion::html::testing
