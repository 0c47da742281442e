// @vitest-environment happy-dom
// HTML from elsewhere as Markdown: made safe before it is converted, a browser's and an
// office program's HTML in the dialect's forms.
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { htmlToMarkdown, safeAddress } from "./html";

const fixtures = path.join(path.dirname(fileURLToPath(import.meta.url)), "fixtures");
const fixture = (name: string) => readFileSync(path.join(fixtures, name), "utf8");

describe("HTML to Markdown", () => {
  it("drops scripts, styles, event handlers and script addresses", () => {
    const markdown = htmlToMarkdown(
      `<p onclick="steal()">Hi <a href="javascript:alert(1)">there</a>,<script>alert(2)</script> you</p>` +
        `<style>p { color: red }</style><img src="pic.png" alt="pic" onerror="alert(3)">` +
        `<a href=" JaVa\tScRiPt:alert(4)">x</a> <a href="vbscript:msgbox">y</a> <a href="data:text/html,<b>z</b>">z</a>` +
        `<iframe srcdoc="&lt;p&gt;framed&lt;/p&gt;"></iframe><object data="evil.swf">fallback</object>`,
    );
    expect(markdown).toBe("Hi there, you\n\n![pic](pic.png)x y z");
  });

  it.each([
    ["https://example.org/a", false, true],
    ["mailto:me@example.org", false, true],
    ["notes/a.md#top", false, true],
    ["javascript:alert(1)", false, false],
    ["java\nscript:alert(1)", false, false],
    ["data:image/png;base64,AAAA", true, true],
    ["data:image/png;base64,AAAA", false, false],
    ["data:text/html;base64,AAAA", true, false],
    ["file:///etc/passwd", false, false],
  ])("%s is safe (as a picture: %s): %s", (address, picture, safe) => {
    expect(safeAddress(address, picture)).toBe(safe);
  });

  it("converts a browser's copy of a page: heading, emphasis, link, task list, table, code", () => {
    expect(htmlToMarkdown(fixture("browser.html"))).toBe(
      [
        "## Packing list",
        "Bring **boots**, a *map* and [the trail guide](https://example.org/maps).",
        "- [x] tent\n- [ ] stove",
        "| Item | Weight |\n| :--- | ---: |\n| Tent | 2 kg |",
        "```sh\nls -l trail/\n```",
        "Do not open this link![a pixel](https://example.org/pixel.png)",
      ].join("\n\n"),
    );
  });

  it("converts an office program's document: its first table row the header", () => {
    expect(htmlToMarkdown(fixture("office.html"))).toBe(
      [
        "# Harvest notes",
        "The **pears** came in *early* this year, see [the orchard page](https://example.org/pears).",
        "- Pears\n- Figs",
        "1. Pick\n2. Sort",
        "| Fruit | Crates |\n| --- | --- |\n| Pears | 12  |",
        "Last line.",
      ].join("\n\n"),
    );
  });

  it("reads emphasis written as styles, and a wrapper that says it is not bold", () => {
    const html = `<b style="font-weight:normal;" id="docs-internal-guid-1"><p><span style="font-weight:700">Bold</span> and <span style="font-style:italic">slanted</span> and <span style="text-decoration:line-through">struck</span></p></b>`;
    expect(htmlToMarkdown(html)).toBe("**Bold** and *slanted* and ~~struck~~");
  });

  it("writes line breaks and highlights as the dialect does", () => {
    expect(htmlToMarkdown("<p>one<br>two <mark>marked</mark></p>")).toBe("one\\\ntwo ==marked==");
  });
});
