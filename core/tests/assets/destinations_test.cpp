#include "assets/destinations.h"

#include <gtest/gtest.h>

namespace kimbet::assets {
namespace {

// Each destination as the text writes it, with the decoded text.
std::vector<std::pair<std::string, std::string>> written(std::string_view text) {
  const auto found = destinations(text);
  EXPECT_TRUE(found.ok()) << text;
  std::vector<std::pair<std::string, std::string>> out;
  if (!found.ok()) return out;
  for (const auto& [range, destination] : *found)
    out.emplace_back(std::string(text.substr(range.start, range.end - range.start)), destination);
  return out;
}

using Found = std::vector<std::pair<std::string, std::string>>;

TEST(Destinations, AreFoundWhereTheTextWritesThem) {
  const struct {
    std::string text;
    Found found;
  } cases[] = {
      {"![a](assets/a.png)", {{"assets/a.png", "assets/a.png"}}},
      {"![a](<assets/my (1).png>)", {{"<assets/my (1).png>", "assets/my (1).png"}}},
      {"![a](assets/my(1).png \"title\")", {{"assets/my(1).png", "assets/my(1).png"}}},
      {"![a](  \n assets/a.png )", {{"assets/a.png", "assets/a.png"}}},
      {"![alt [1] text](b.png)", {{"b.png", "b.png"}}},
      {"![a\\]b](c.png)", {{"c.png", "c.png"}}},
      {"![a](a\\).png)", {{"a\\).png", "a).png"}}},
      {"![a](a%20b.png)", {{"a%20b.png", "a%20b.png"}}},
      {"![a](a&amp;b.png)", {{"a&amp;b.png", "a&b.png"}}},
      // Web and inline data pictures stay as they are; so do plain links.
      {"![w](https://example.org/a.png) ![h](http://x/a.png) ![d](data:image/png;base64,AA==)", {}},
      {"[not a picture](a.png)", {}},
      // A picture inside a link, and a link around a picture's label.
      {"[![in](in.png)](page.html)", {{"in.png", "in.png"}}},
      // Reference pictures: at their definition, once however many use it.
      {"![a][pic] ![b][pic]\n\n[pic]: assets/shared.png\n",
       {{"assets/shared.png", "assets/shared.png"}}},
      {"![pic][] and ![pic]\n\n[pic]: <my pic.png> \"t\"\n", {{"<my pic.png>", "my pic.png"}}},
      // A label that matches its definition only in another case is passed over.
      {"![a][Pic]\n\n[pic]: p.png\n", {}},
      {"![[wiki.png]]", {}},
      {"`![a](code.png)`", {}},
  };
  for (const auto& [text, found] : cases) EXPECT_EQ(written(text), found) << text;
}

TEST(Destinations, RangesAreBytesOfTheWholeText) {
  const std::string text = "中文 😀\n\n![a](x.png) ![b](<y.png>)";
  const auto found = destinations(text);
  ASSERT_TRUE(found.ok());
  const std::size_t x = text.find("x.png"), y = text.find("<y.png>");
  EXPECT_EQ(*found, (Destinations{{{x, x + 5}, "x.png"}, {{y, y + 7}, "y.png"}}));
}

TEST(Destinations, ABracketTheWalkCannotBalanceIsRefused) {
  // Brackets inside a code span of the label count for the walk, not for the parser.
  for (const std::string_view text : {"![a `]` b](c.png)", "![a `[` b](c.png)"}) {
    const auto refused = destinations(text);
    ASSERT_FALSE(refused.ok()) << text;
    EXPECT_EQ(refused.error().message()->key(), "backend.updateImagePath") << text;
  }
}

}  // namespace
}  // namespace kimbet::assets
