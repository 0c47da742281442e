/*
 * Checks how diagrams() puts drawings in place of mermaid code blocks. Each table row parses
 * Markdown into a tree, passes it on with a list of drawings, and compares the changed tree in its
 * describe form.
 */
#include "conversion/model/diagrams.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "html/document.h"
#include "markdown/describe.h"

namespace kimbet::conversion::model {
namespace {

using testing::describe;
constexpr auto parsed = html::testing::document;

TEST(Diagrams, TakeThePlaceOfTheMermaidBlocksTheyWereDrawnFrom) {
  const std::string png = "data:image/png;base64,AAAA";
  struct Case {
    const char* markdown;
    // Each entry gives the source, the SVG markup and the PNG data address, in that order.
    std::vector<Diagram> drawn;
    const char* tree;
  };
  // Trailing newlines do not matter when sources are compared, but trailing spaces do: "graph\n\n"
  // matches and "graph  " does not. The first info word must be mermaid in either case, so
  // "mermaidjs" is left alone. SVG is preferred to PNG, and a block with neither in usable form
  // stays a code block.
  const Case cases[] = {
      {"```mermaid\ngraph\n```",
       {{"graph", "<svg/>", ""}},
       "Html\"<figure class=\"diagram\"><svg/></figure>\n\""},
      {"```Mermaid theme=dark\ngraph\n```",
       {{"graph\n\n", "<svg/>", ""}},
       "Html\"<figure class=\"diagram\"><svg/></figure>\n\""},
      {"```mermaid\ngraph\n```",
       {{"graph  ", "<svg/>", ""}},
       "CodeBlock(mermaid)[Text\"graph\n\"]"},
      {"```mermaidjs\ngraph\n```",
       {{"graph", "<svg/>", ""}},
       "CodeBlock(mermaidjs)[Text\"graph\n\"]"},
      {"    graph", {{"graph", "<svg/>", ""}}, "CodeBlock[Text\"graph\n\"]"},
      {"```mermaid\ngraph\n```",
       {{"graph", "  <svg/>", png}},
       "Html\"<figure class=\"diagram\">  <svg/></figure>\n\""},
      {"```mermaid\ngraph\n```",
       {{"graph", "", png}},
       "Paragraph[Image(data:image/png;base64,AAAA)[Text\"mermaid\"]]"},
      {"```mermaid\ngraph\n```",
       {{"graph", "<div/>", "data:image/png;base64"}},
       "CodeBlock(mermaid)[Text\"graph\n\"]"},
      {"```mermaid\ngraph\n```", {}, "CodeBlock(mermaid)[Text\"graph\n\"]"},
      // The first diagram of the source wins; blocks inside containers are reached.
      {"> ```mermaid\n> a\n> ```",
       {{"a", "<svg>1</svg>", ""}, {"a", "<svg>2</svg>", ""}},
       "BlockQuote[Html\"<figure class=\"diagram\"><svg>1</svg></figure>\n\"]"},
  };
  for (const auto& c : cases) {
    auto nodes = parsed(c.markdown);
    // The tree is edited in place, so the description below sees the result.
    diagrams(nodes, c.drawn);
    EXPECT_EQ(describe(nodes), c.tree) << c.markdown;
  }
}

}  // namespace
}  // namespace kimbet::conversion::model
