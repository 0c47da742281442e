/*
 * Checks how a picture's address becomes an `ImageRef` and how rendering uses such references.
 * `find` sorts an address into a data URL, a web address or a file beside the document, `sniff`
 * tells the type from the first bytes, and `find_ref` goes back from a placeholder to its
 * reference. The last test runs `render` on whole documents, where the placeholders stand in the
 * body and the addresses stay in the image list.
 */
#include "publish/render/refs.h"

#include <gtest/gtest.h>

#include "assets/pictures.h"
#include "engine/engine_fixture.h"
#include "publish/render/render.h"

namespace kimbet::publish::render {
namespace {

// The document has a path inside the workspace, so relative addresses such as `a.jpg` are looked
// up next to it.
class Refs : public testing::EngineFolder {
 protected:
  void SetUp() override {
    EngineFolder::SetUp();
    document.path = workspace / "post.md";
  }
  ImageRef find_at(std::string_view address, std::uint64_t index = 1) {
    return find(*engine, document, index, address, "alt");
  }
  document::Document document;
};

TEST_F(Refs, WhatAnAddressTells) {
  file("a.jpg", std::string("\xFF\xD8\xFF", 3));
  // One byte short of a GIF signature: the file is found and its five bytes are counted, but it
  // gets no type, whatever its extension says.
  file("b.gif", "GIF89");
  file("c.png", assets::testing::kPng);
  struct Case {
    std::string address;
    std::optional<std::string> mime;
    std::uint64_t bytes;
    bool path, url, data;
  };
  // The size of a data URL is not the plain length of its payload: `hello` has five characters and
  // counts as 4. For files the type comes from the content, and `c%2Epng` finds `c.png` only once
  // the escape is decoded.
  const Case cases[] = {
      {"data:image/gif", "image/gif", 10, false, false, true},
      {"data:image/png;base64,AAAA", "image/png", 3, false, false, true},
      {"data:text/plain,hello", std::nullopt, 4, false, false, true},
      // Capitals make no data URL: the address is a file's, and none is there.
      {"DATA:image/png,xx", std::nullopt, 0, false, false, false},
      {"https://example.org/p.png", std::nullopt, 0, false, true, false},
      {"a.jpg", "image/jpeg", 3, true, false, false},
      {"b.gif", std::nullopt, 5, true, false, false},
      {"c%2Epng", "image/png", 16, true, false, false},
      {"missing.png", std::nullopt, 0, false, false, false},
  };
  for (const auto& c : cases) {
    const auto ref = find_at(c.address, 3);
    EXPECT_EQ(ref.placeholder, "kimbet-image:3") << c.address;
    EXPECT_EQ(ref.src, c.address);
    EXPECT_EQ(ref.index, 3u);
    EXPECT_EQ(ref.mime, c.mime) << c.address;
    EXPECT_EQ(ref.bytes, c.bytes) << c.address;
    EXPECT_EQ(ref.path.has_value(), c.path) << c.address;
    EXPECT_EQ(ref.url.has_value(), c.url) << c.address;
    EXPECT_EQ(ref.data.has_value(), c.data) << c.address;
  }
}

TEST(Sniff, SignaturesAlone) {
  EXPECT_EQ(sniff(assets::testing::kPng), "image/png");
  // Seven of the eight signature bytes are not enough.
  EXPECT_EQ(sniff(std::string("\x89PNG\r\n\x1A", 7)), std::nullopt);
  EXPECT_EQ(sniff(std::string("\xFF\xD8\xFF", 3)), "image/jpeg");
  EXPECT_EQ(sniff("GIF87a"), "image/gif");
  EXPECT_EQ(sniff("GIF89"), std::nullopt);
  EXPECT_EQ(sniff(assets::testing::kWebp), "image/webp");
  EXPECT_EQ(sniff("RIFF\x1A\0\0\0WAVE"), std::nullopt);
  EXPECT_EQ(sniff("<svg"), std::nullopt);
}

TEST(FindRef, ThePlaceholderExactly) {
  std::vector<ImageRef> refs(3);
  refs[0].placeholder = "kimbet-image:1";
  refs[1].placeholder = "kimbet-image:10";
  refs[2].placeholder = "kimbet-image:10";
  // The first placeholder is a prefix of the one sought and must not match; of two equal ones the
  // first is returned.
  EXPECT_EQ(find_ref(refs, "kimbet-image:10"), &refs[1]);
  EXPECT_EQ(find_ref(refs, "kimbet-image:"), nullptr);
}

TEST_F(Refs, RenderingPutsPlaceholdersForEveryPicture) {
  document.text = support::Rope(
      "---\ntitle: \"   \"\n---\n# The *title*\n\n![one](a.png)\n\n> ![two](https://x.org/b.png)"
      "\n\nNote[^n].\n\n[^n]: ![three](data:image/gif,x)\n");
  RenderInput input;
  input.typesetting.language = "en";
  input.heading_rules = false;
  const auto rendered = render(*engine, document, input);
  ASSERT_TRUE(rendered) << rendered.error().debug();
  EXPECT_EQ(rendered->title, "The title");
  EXPECT_EQ(rendered->lang, "en");
  EXPECT_FALSE(rendered->heading_rules);
  ASSERT_EQ(rendered->images.size(), 3u);
  // The picture in the footnote comes last, after those in the paragraph and the quote.
  EXPECT_EQ(rendered->images[2].src, "data:image/gif,x");
  for (const char* placeholder : {"kimbet-image:1", "kimbet-image:2", "kimbet-image:3"}) {
    EXPECT_NE(rendered->body.find(std::string("src=\"") + placeholder + "\""), std::string::npos)
        << rendered->body;
  }
  EXPECT_EQ(rendered->body.find("a.png"), std::string::npos);
  EXPECT_NE(rendered->body.find("class=\"footnotes\""), std::string::npos);
  EXPECT_NE(rendered->stylesheet.find(":root{"), std::string::npos);

  // A title in the front matter wins over the heading. The blank one above did not count, so the
  // text of the first-level heading was used, without its emphasis; a second-level heading gives
  // no title.
  document.text = support::Rope("---\ntitle: Given\n---\n# Heading\n");
  EXPECT_EQ(render(*engine, document, input)->title, "Given");
  document.text = support::Rope("## Second only\n");
  EXPECT_EQ(render(*engine, document, input)->title, std::nullopt);
}

}  // namespace
}  // namespace kimbet::publish::render
