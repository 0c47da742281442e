import type { Node } from "prosemirror-model";
import { describe, expect, it } from "vitest";
import { BlockMap } from "../editor/rich/blockmap";
import { imageMarkdown, picturesMarkdown, writtenImage } from "./markdown";

// The images the writing view reads in `text`, as their attributes.
function imagesIn(text: string): Array<Record<string, unknown>> {
  const found: Array<Record<string, unknown>> = [];
  BlockMap.of(text).doc.descendants((node: Node) => {
    if (node.type.name === "image") found.push({ src: node.attrs["src"], alt: node.attrs["alt"], title: node.attrs["title"] });
  });
  return found;
}

describe("the link of a stored picture", () => {
  it.each([
    ["cat", "assets/cat.png", "![cat](assets/cat.png)", "assets/cat.png"],
    ["my (1).png", "assets/my (1).png", "![my (1).png](<assets/my (1).png>)", "assets/my (1).png"],
    ["a b", "assets/a b.png", "![a b](<assets/a b.png>)", "assets/a b.png"],
    ["截图.png", "assets/截图.png", "![截图.png](assets/截图.png)", "assets/截图.png"],
    ["[1] a]b\\", "assets/x.png", "![\\[1\\] a\\]b\\\\](assets/x.png)", "assets/x.png"],
    ["odd", "a<b>.png", "![odd](<a%3Cb%3E.png>)", "a%3Cb%3E.png"],
  ])("%s: %s", (alt, src, written, read) => {
    expect(imageMarkdown(alt, src)).toBe(written);
    expect(imagesIn(written)).toEqual([{ src: read, alt: written.slice(2, written.indexOf("](")), title: "" }]);
  });

  it("keeps a written title, in quotes it does not hold", () => {
    expect(imagesIn(writtenImage("cat", "new.png", "big cat"))).toEqual([{ src: "new.png", alt: "cat", title: "big cat" }]);
    expect(writtenImage("cat", "new.png", 'the "big" cat')).toBe(`![cat](new.png 'the "big" cat')`);
  });

  it("writes several pictures side by side", () => {
    const text = picturesMarkdown([
      { name: "a.png", src: "assets/a.png" },
      { name: "b.png", src: "assets/b c.png" },
    ]);
    expect(imagesIn(text).map((image) => image["src"])).toEqual(["assets/a.png", "assets/b c.png"]);
  });
});
