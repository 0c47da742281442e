// The Markdown writer: what it writes for trees the parser builds, what it escapes, how it
// fails, and that reading its text back gives the same tree.

#include "conversion/model/markdown.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz.h"
#include "html/document.h"
#include "markdown/describe.h"

namespace kimbet::conversion::model {
namespace {

using testing::describe;
// A short name for the function that parses Markdown source into the node tree the writer takes.
constexpr auto parsed = html::testing::document;

// A failed write is recorded as a test failure and gives an empty string, so the calling test goes
// on to its other cases.
std::string written(std::span<const Node> nodes) {
  auto text = markdown(nodes);
  EXPECT_TRUE(text.ok()) << describe(nodes);
  return text.ok() ? std::move(text).value() : std::string();
}

// The tree as the round trip compares it: spans merged, neighbouring text leaves joined
// (escapes cut the parser's text), empty ones dropped.
void join_texts(std::vector<Node>& nodes) {
  std::vector<Node> out;
  for (auto& node : nodes) {
    // Works from the inside out. A container left without children is still kept, since only text
    // leaves are dropped.
    if (node.is_container()) join_texts(node.children());
    // Empty leaves go before the joining step, so they cannot keep their neighbours apart: "a",
    // "", "b" ends as the single leaf "ab".
    if (node.kind() == Kind::Text && node.text().empty()) continue;
    if (node.kind() == Kind::Text && !out.empty() && out.back().kind() == Kind::Text) {
      out.back().text() += node.text();
      continue;
    }
    // Moving empties the old nodes, so the list is unusable until it is replaced by the new one
    // after the loop.
    out.push_back(std::move(node));
  }
  nodes = std::move(out);
}

// The order matters: merging two neighbouring spans puts their texts side by side, and only then
// can the texts be joined. Emphasis "a" next to Emphasis "b" first becomes one Emphasis with two
// leaves, then one with "ab". Comparing descriptions makes a failure print both trees.
std::string compared(std::span<const Node> nodes) {
  auto merged = merge_runs(nodes);
  join_texts(merged);
  return describe(merged);
}

TEST(MarkdownWriter, WritesTheStandardForms) {
  struct Case {
    const char* markdown;
    const char* written;
  };
  // Each source is parsed and written again, and the result is the writer's own form, not the
  // author's spelling. Bullets become "*", fences four backticks and rules "___"; a metadata block
  // is left out. A list 3, 4, 5 is written 3, 3, 3, because Markdown counts on from the first
  // item's number. A code span gets a fence whose length does not occur inside it: a``b needs only
  // one backtick on each side.
  const Case cases[] = {
      {"", "\n"},
      {"# Title\n\nText *em* and **strong** and ~~gone~~.",
       "# Title\n\nText *em* and **strong** and ~~gone~~.\n"},
      {"- a\n- b", "* a\n* b\n"},
      {"3. a\n4. b\n5. c", "3. a\n3. b\n3. c\n"},
      {"- a\n\n  b\n- c", "* a\n\n  b\n\n* c\n"},
      {"- [x] done\n- [ ] open", "* [x] done\n* [ ] open\n"},
      {"> quote\n> more", "> quote\n> more\n"},
      {"> [!WARNING]\n> careful", "> [!WARNING]\n> careful\n"},
      {"```rust x\nfn main() {}\n```", "````rust x\nfn main() {}\n````\n"},
      {"    indented", "````\nindented\n````\n"},
      {"| a | b |\n|:-|-:|\n| c | d |", "| a | b |\n|:---|---:|\n| c | d |\n"},
      {"a\\\nb\nc", "a\\\nb\nc\n"},
      {"---\ntitle: x\n---\ntext", "text\n"},
      {"***", "___\n"},
      {"$x^2$ and $$y$$", "$x^2$ and $$y$$\n"},
      {"\\(a$b\\)", "\\(a$b\\)\n"},
      {"a[^n]\n\n[^n]: note\n    more", "a[^n]\n\n[^n]: note\n    more\n"},
      {"[t](http://a.example \"T\") ![i](p.png)", "[t](http://a.example \"T\") ![i](p.png)\n"},
      {"[t][r]\n\n[r]: /u", "[t][r]\n\n[r]: /u\n"},
      {"[R][] [r]\n\n[r]: /u", "[R][] [r]\n\n[R]: /u\n"},
      {"<http://a.example> <a@b.example>", "<http://a.example> <a@b.example>\n"},
      {"==mark==", "==mark==\n"},
      {"[toc]", "[toc]\n"},
      {"`a``b` `` `x` `` ```a`` ``` ` `` `", "`a``b` `` `x` `` `a`` ` ` `` `\n"},
      {"- a\n\n* b", "* a\n\n- b\n"},
      {"1. a\n\n1) b", "1. a\n\n1) b\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(written(parsed(c.markdown)), c.written) << c.markdown;
}

// The trees are built by hand, because parsed source would already have turned these characters
// into markup. The text leaves hold them literally, and the writer has to keep them literal.
TEST(MarkdownWriter, EscapesWhatWouldReadBackDifferently) {
  struct Case {
    std::vector<Node> nodes;
    const char* written;
  };
  const auto paragraph = [](std::string text) {
    return std::vector<Node>{Node::container(Kind::Paragraph, {Node::text(std::move(text))})};
  };
  // A table of one column with the head "h" and a row holding the text and then a code span with a
  // pipe. Table rows are split at pipes before code spans are read, so the pipe needs its
  // backslash inside the code as well.
  const auto cell = [](std::string text) {
    return std::vector<Node>{Node::table(
        {Alignment::None},
        {Node::container(Kind::TableHead, {Node::container(Kind::TableCell, {Node::text("h")})}),
         Node::container(Kind::TableRow,
                         {Node::container(Kind::TableCell,
                                          {Node::text(text), Node::leaf(Kind::Code, "x|y")})})})};
  };
  // Escapes depend on the place. A "#", "-", "+", ">" or "1." is escaped at the start of a line
  // but not in "a - b + c > d # e 1. f", and "=" only where it is doubled or would underline a
  // heading. Closing "#" signs would vanish from a heading, and "!" before a link would make it an
  // image. After the shortcut link [x], a "(" would start a destination and a ":" would make a
  // definition, so both are escaped; after [x](u) a "(" can stay.
  const Case cases[] = {
      {paragraph("$5 and $6"), "\\$5 and \\$6\n"},
      {paragraph("a == b ==c"), "a \\=\\= b \\=\\=c\n"},
      {paragraph("a = b"), "a = b\n"},
      {paragraph("~~x~~"), "\\~\\~x\\~\\~\n"},
      {paragraph("[^1] and [link](u)"), "\\[^1\\] and \\[link\\](u)\n"},
      {paragraph("\\(x\\) \\[y\\]"), "\\\\(x\\\\) \\\\\\[y\\\\\\]\n"},
      {paragraph("[toc]"), "\\[toc\\]\n"},
      {{Node::container(Kind::Paragraph,
                        {Node::text("[a]"), Node::leaf(Kind::SoftBreak), Node::text("[b]")})},
       "&#91;a\\]\n\\[b\\]\n"},
      {paragraph("# not a heading"), "\\# not a heading\n"},
      {paragraph("> not a quote"), "\\> not a quote\n"},
      {paragraph("- not an item"), "\\- not an item\n"},
      {paragraph("+ not an item"), "\\+ not an item\n"},
      {paragraph("1. not an item"), "1\\. not an item\n"},
      {paragraph("2024) not an item"), "2024\\) not an item\n"},
      {paragraph("a - b + c > d # e 1. f"), "a - b + c > d # e 1. f\n"},
      {paragraph("# no heading\n- no item\n12. no item\n> no quote\n+ no item"),
       "\\# no heading\n\\- no item\n12\\. no item\n\\> no quote\n\\+ no item\n"},
      {paragraph("*a* _b_ `c` <d> &amp; a|b"), "\\*a\\* \\_b\\_ \\`c\\` \\<d> \\&amp; a\\|b\n"},
      {cell("a|b"), "| h |\n|---|\n| a\\|b`x\\|y` |\n"},
      {{Node::container(Kind::Paragraph,
                        {Node::text("line"), Node::leaf(Kind::SoftBreak), Node::text("===")})},
       "line\n\\=\\=\\=\n"},
      {{Node::heading({2, {}, {}, {}}, {Node::text("C# #")})}, "## C\\# \\#\n"},
      {{Node::container(Kind::Paragraph,
                        {Node::text("wow!"), Node::link(Kind::Link, {LinkType::Inline, "u", "", ""},
                                                        {Node::text("x")})})},
       "wow\\![x](u)\n"},
      {{Node::container(Kind::Paragraph,
                        {Node::link(Kind::Link, {LinkType::Inline, "u", "", ""}, {Node::text("x")}),
                         Node::text("(y)")})},
       "[x](u)(y)\n"},
      {{Node::container(Kind::Paragraph, {Node::link(Kind::Link, {LinkType::Shortcut, "u", "", "x"},
                                                     {Node::text("x")}),
                                          Node::text("(y): z")})},
       "[x]&#40;y): z\n\n[x]: u\n"},
      {{Node::container(Kind::Paragraph, {Node::link(Kind::Link, {LinkType::Shortcut, "u", "", "x"},
                                                     {Node::text("x")}),
                                          Node::text(": z")})},
       "[x]\\: z\n\n[x]: u\n"},
  };
  // Only the exact text is checked here; that escaped text reads back as the same tree is left to
  // the tests that parse it again.
  for (const auto& c : cases) EXPECT_EQ(written(c.nodes), c.written) << describe(c.nodes);
}

TEST(MarkdownWriter, EscapesDestinationsTitlesAndAlternativeTexts) {
  // One paragraph holding a single inline link or image, so that the destination, the title and
  // the text can each be tried alone.
  const auto link = [](Kind kind, std::string destination, std::string title, std::string text) {
    return std::vector<Node>{Node::container(
        Kind::Paragraph,
        {Node::link(kind, {LinkType::Inline, std::move(destination), std::move(title), ""},
                    {Node::text(std::move(text))})})};
  };
  struct Case {
    std::vector<Node> nodes;
    const char* written;
  };
  // A destination with a space, quotes or angle brackets goes between "<" and ">", where spaces
  // and parentheses need no escape but "<", ">", "\" and "&" do. An empty one is written "<>". The
  // "&" is escaped so that it cannot begin a character reference, and "](" in an image's text so
  // that it cannot end the text early.
  const Case cases[] = {
      {link(Kind::Link, "a\" onclick=\"x", "", "t"), "[t](<a\\\" onclick=\\\"x>)\n"},
      {link(Kind::Link, "", "", "t"), "[t](<>)\n"},
      {link(Kind::Link, "/a b(c)", "", "t"), "[t](</a b(c)>)\n"},
      {link(Kind::Link, "/a<b>&c\\", "", "t"), "[t](</a\\<b\\>\\&c\\\\>)\n"},
      {link(Kind::Link, "/u", "say \"hi\" & \\", "t"), "[t](/u \"say \\\"hi\\\" \\& \\\\\")\n"},
      {link(Kind::Image, "p.png", "", "a](b) *c*"), "![a\\](b) \\*c\\*](p.png)\n"},
  };
  for (const auto& c : cases) {
    const auto text = written(c.nodes);
    EXPECT_EQ(text, c.written) << describe(c.nodes);
    // The exact text alone would not show that the parser undoes the escapes, so it is parsed
    // again and compared with the tree it came from.
    EXPECT_EQ(compared(parsed(text)), compared(c.nodes)) << text;
  }
}

TEST(MarkdownWriter, LengthensFencesAroundLongerRuns) {
  // A fence must be longer than any run of its own character in the code, or that line would close
  // the block. The first block has runs of five and four backticks, so it gets six. The second has
  // a backtick in its info string, which a backtick fence does not allow, so it takes tildes, and
  // six of them because the code holds five.
  const std::vector<Node> nodes = {Node::code_block({true, "md"}, {Node::text("`````\n````\n")}),
                                   Node::code_block({true, "a`b"}, {Node::text("~~~~~\n")})};
  const auto text = written(nodes);
  EXPECT_EQ(text, "``````md\n`````\n````\n``````\n\n~~~~~~a`b\n~~~~~\n~~~~~~\n");
  EXPECT_EQ(compared(parsed(text)), compared(nodes));
}

TEST(MarkdownWriter, TakesItsMarkersFromTheSettings) {
  // Each value differs from what the writer uses by default, as the other tests show it: "*" for
  // bullets, "." after numbers and four backticks.
  MarkdownSettings settings;
  settings.bullet = '-';
  settings.ordered_delimiter = ')';
  settings.fence = "```";
  const auto nodes = parsed("- a\n\n* b\n\n1. c\n\n1) d\n\n```\nx\n```\n\n*e* __f__");
  const auto text = markdown(nodes, settings);
  // The result is dereferenced below, so a failed write has to stop the test here.
  ASSERT_TRUE(text.ok());
  // A list right after one of its kind takes the other marker, so the two stay apart.
  EXPECT_EQ(*text, "- a\n\n* b\n\n1) c\n\n1. d\n\n```\nx\n```\n\n*e* **f**\n");
  EXPECT_EQ(compared(parsed(*text)), compared(nodes));
}

TEST(MarkdownWriter, MergesNeighbouringSpansOfOneKind) {
  // Written one after the other, the two emphases would give *a**b*, which reads back as a single
  // emphasis round a literal "**". Merging them first gives *ab*. The merge also goes inward: once
  // the two Strong nodes are one, the Strikethrough nodes inside become neighbours and merge as
  // well.
  const std::vector<Node> nodes = {Node::container(
      Kind::Paragraph,
      {Node::container(Kind::Emphasis, {Node::text("a")}),
       Node::container(Kind::Emphasis, {Node::text("b")}), Node::text(" "),
       Node::container(Kind::Strong, {Node::container(Kind::Strikethrough, {Node::text("c")})}),
       Node::container(Kind::Strong, {Node::container(Kind::Strikethrough, {Node::text("d")})})})};
  // Merging spans leaves the text leaves separate, which is why the comparison joins them in a
  // step of its own.
  EXPECT_EQ(describe(merge_runs(nodes)),
            "Paragraph[Emphasis[Text\"a\",Text\"b\"],Text\" \","
            "Strong[Strikethrough[Text\"c\",Text\"d\"]]]");
  const auto text = written(nodes);
  EXPECT_EQ(text, "*ab* **~~cd~~**\n");
  EXPECT_EQ(compared(parsed(text)), compared(nodes));
}

TEST(MarkdownWriter, FailsOnNodesTheTextCannotHold) {
  // Trees the parser would not build: an item or a cell without its list or table, a list holding
  // a paragraph directly, a paragraph in a paragraph, a heading in a heading, and a list inside a
  // table cell. Each must give an error and no partial text.
  const std::vector<std::vector<Node>> cases = {
      {Node::container(Kind::Item, {Node::text("a")})},
      {Node::container(Kind::TableCell, {Node::text("a")})},
      {Node::list({}, {Node::container(Kind::Paragraph, {Node::text("a")})})},
      {Node::container(Kind::Paragraph, {Node::container(Kind::Paragraph, {Node::text("a")})})},
      {Node::heading({1, {}, {}, {}}, {Node::heading({3, {}, {}, {}}, {})})},
      {Node::table({Alignment::None},
                   {Node::container(Kind::TableHead,
                                    {Node::container(Kind::TableCell, {Node::list({}, {})})})})},
  };
  for (const auto& nodes : cases) {
    const auto text = markdown(nodes);
    ASSERT_FALSE(text.ok()) << describe(nodes);
    EXPECT_EQ(text.error().kind(), error::Kind::Invalid);
    EXPECT_EQ(text.error().text(), "Unexpected event while reconstructing Markdown");
  }
}

// Random documents of every construct the writer writes, with the characters that mean
// something to Markdown strewn through their text.
class Documents {
 public:
  // The generator's whole state comes from the seed, so a failing document comes up again on the
  // next run with the same standard library.
  explicit Documents(unsigned seed) : rng_(seed) {}

  // Joins one to six blocks with blank lines. The source need not be well formed: whatever tree
  // the parser makes of it is the one that has to survive writing.
  std::string document() {
    std::string out;
    const auto blocks = pick(6) + 1;
    for (std::size_t i = 0; i < blocks; ++i) out += block(0) + "\n\n";
    return out;
  }

 private:
  // Gives a number from 0 to n - 1. The count must be at least 1, since n - 1 would wrap round for
  // 0.
  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
  }

  // The result refers into the list passed in. With a temporary list it lasts only to the end of
  // the full expression, so callers have to use or copy it there. The list must not be empty.
  template <class T>
  const T& one(const std::vector<T>& items) {
    return items[pick(items.size())];
  }

  // Picks one word and puts a backslash before each character of kEscapable, so "[toc]" becomes
  // "\[toc\]" and stays text. The characters outside that set go in bare, so "1." can still start
  // a list at the beginning of a line. Letters of several bytes pass through whole, because none
  // of their bytes is ASCII.
  std::string word() {
    static const std::vector<std::string> kWords = {
        "word", "Wort", "mot", "é",   "日本", "42", "1.", "2)",    "#",   ">", "-",
        "+",    "*",    "_",   "`",   "$",    "$$", "=",  "==",    "===", "~", "~~",
        "|",    "\\",   "\\(", "\\[", "[",    "]",  "[^", "[toc]", "<",   "&", "&amp;",
        "!",    "(",    ")",   ":",   "\"",   "'",  "{",  "}",     "^",   "%"};
    std::string out = one(kWords);
    // Those that mean something only escaped where the parser would take them.
    static const std::string kEscapable = "\\`*_[]<>#+-=~|$&!()";
    std::string escaped;
    for (const char c : out) {
      if (kEscapable.find(c) != std::string::npos) escaped += '\\';
      escaped += c;
    }
    return escaped;
  }

  // Strings together one to five pieces. Below depth 2 a piece may be a span, which calls back
  // with a greater depth; from depth 2 on every piece is a plain word, and that ends the
  // recursion. Link and image texts ask for depth 2 directly, so they hold words only.
  std::string phrase(int depth) {
    std::string out;
    const auto words = pick(5) + 1;
    for (std::size_t i = 0; i < words; ++i) {
      // About one gap in eight is a line break, so a word can also land at the start of a line,
      // where a marker would count.
      if (i > 0) out += pick(8) == 0 ? "\n" : " ";
      switch (depth < 2 ? pick(14) : 0) {
        case 1:
          out += "*" + phrase(depth + 1) + "*";
          break;
        case 2:
          out += "**" + phrase(depth + 1) + "**";
          break;
        case 3:
          out += "~~" + phrase(depth + 1) + "~~";
          break;
        case 4:
          // The choice "x`y" closes its span early and leaves "y`" behind as text, so unbalanced
          // backticks occur too.
          out += "`" + one(std::vector<std::string>{"c", "a*b", "|", "x`y", "$"}) + "`";
          break;
        case 5:
          out += "[" + phrase(2) + "](" +
                 one(std::vector<std::string>{"/u", "<a b>", "/(x)", "/a&amp;b", "<>"}) +
                 one(std::vector<std::string>{"", " \"t\"", " \"a\\\"b\"", " 'q'"}) + ")";
          break;
        case 6:
          out += "![" + phrase(2) + "](/p.png)";
          break;
        case 7:
          out += "$" + one(std::vector<std::string>{"x", "a+b", "\\frac{1}{2}"}) + "$";
          break;
        case 8:
          // Definitions are generated for "a" and "B" only, so a reference to "note 1" never finds
          // one.
          out += "[^" + one(std::vector<std::string>{"a", "B", "note 1"}) + "]";
          break;
        case 9:
          out += "==" + phrase(2) + "==";
          break;
        case 10:
          out += "<http://a.example/x>";
          break;
        case 11:
          // This is a link only if the document also drew the block that defines "ref"; otherwise
          // it stays bracketed text.
          out += "[ref]";
          break;
        case 12:
          out += "\\\n";
          break;
        default:
          out += word();
          break;
      }
    }
    return out;
  }

  // Puts one prefix before the text and another after each line break, which nests a block in a
  // quote or an item: "a\nb" with "* " and two spaces becomes "* a\n  b".
  std::string indented(const std::string& text, const std::string& first, const std::string& rest) {
    std::string out = first;
    for (const char c : text) {
      out += c;
      if (c == '\n') out += rest;
    }
    return out;
  }

  // Below depth 3 one of eleven outcomes is drawn, and quotes and list items call back with a
  // greater depth. From depth 3 on only a phrase is made, which bounds the nesting.
  std::string block(int depth) {
    switch (depth < 3 ? pick(11) : 0) {
      case 1:
        return std::string(pick(6) + 1, '#') + " " + word() + " " + word();
      case 2:
        // With "````" as the code, that line already closes the three-backtick fence, and the last
        // "```" then opens a new block that runs on into what follows.
        return "```" + one(std::vector<std::string>{"", "js", "a b"}) + "\n" +
               one(std::vector<std::string>{"x", "````", "a\n\nb", "*not*"}) + "\n```";
      case 3:
        return indented(block(depth + 1), "> ", "> ");
      case 4: {
        std::string out;
        const bool ordered = pick(2) == 0;
        const auto start = std::to_string(pick(3) + 1);
        const bool loose = pick(3) == 0;
        // One to three items, each a phrase or, one time in three, a whole nested block. All
        // ordered items repeat the same number.
        for (std::size_t i = 0, n = pick(3) + 1; i < n; ++i) {
          const std::string marker = ordered ? start + ". " : "* ";
          const std::string task = pick(4) == 0 ? "[x] " : "";
          // The continuation lines are indented by the width of the marker, three spaces for "2. "
          // and two for "* ", so that they stay inside the item.
          out += indented(task + (pick(3) == 0 ? block(depth + 1) : phrase(1)), marker,
                          std::string(marker.size(), ' '));
          out += loose ? "\n\n" : "\n";
        }
        // The unindented paragraph ends the list. Without it a list of the same kind in the next
        // block would be read as more items of this one.
        return out + "\nafter";
      }
      case 5:
        return "| " + word() + " | h |\n|:-|:-:|\n| " + phrase(2) + " | " + word() + " |";
      case 6:
        return "***";
      case 7:
        return "$$\n" + one(std::vector<std::string>{"x", "a\\\\b"}) + "\n$$";
      case 8:
        return "[^" + one(std::vector<std::string>{"a", "B"}) + "]: " + phrase(1);
      case 9:
        return "> [!" + one(std::vector<std::string>{"NOTE", "TIP", "CAUTION"}) + "]\n> " + word();
      case 10:
        return "[ref]: /r \"T\"";
      default:
        return phrase(0);
    }
  }

  std::mt19937 rng_;
};

TEST(MarkdownWriter, ReadsBackAsTheSameTree) {
  // The fixed seed makes the documents of a run repeatable, and one generator serves every round,
  // so each round gets the next document in the sequence.
  Documents documents(2024);
  for (std::size_t round = 0; round < kimbet::testing::fuzz_iterations(400); ++round) {
    const auto source = documents.document();
    const auto tree = parsed(source);
    const auto text = written(tree);
    // Trees are compared and not texts, since the writer may spell the same document differently.
    // The first mismatch stops the test and prints both the source and what was written from it.
    ASSERT_EQ(compared(parsed(text)), compared(tree)) << "source:\n"
                                                      << source << "\nwritten:\n"
                                                      << text;
  }
}

}  // namespace
}  // namespace kimbet::conversion::model
