import { describe, expect, it } from "vitest";
import { localDate, postPath, proposeSlug, stem } from "./site";

describe("the slug proposed for a post", () => {
  it.each([
    ["Hello, World!", "hello-world"],
    ["  Ｆｕｌｌ　Ｗｉｄｔｈ  ", "full-width"],
    ["Ⅻ Chapters", "xii-chapters"],
    ["旅行 — 筆記", "旅行-筆記"],
    ["2024年 计划", "2024年-计划"],
    ["a - - b", "a-b"],
    ["-lead and trail-", "-lead-and-trail"],
    ["C++ & Rust", "c-rust"],
    ["Привет, мир", "привет-мир"],
    ["", "post"],
    ["!!! ???", "post"],
    ["😀", "post"],
  ])("from %j is %j", (title, slug) => {
    expect(proposeSlug(title)).toBe(slug);
  });

  it.each([
    ["a longer title, at 80 units", "a".repeat(100), "a".repeat(80)],
    ["a cut that ends on a hyphen, without it", `${"a".repeat(79)} b`, "a".repeat(79)],
    ["a cut through a letter outside the basic plane, without its half", `${"a".repeat(79)}𠀀`, "a".repeat(79)],
  ])("is cut for %s", (_, title, slug) => {
    expect(proposeSlug(title)).toBe(slug);
  });
});

describe("the post's place", () => {
  it.each([
    ["hugo", false, "content/posts/trip/index.md"],
    ["hugo", true, "content/posts/trip/index.md"],
    ["jekyll", false, "_posts/2026-01-05-trip.md"],
    ["jekyll", true, "_drafts/trip.md"],
    ["astro", false, "src/content/blog/trip.md"],
    ["astro", true, "src/content/blog/trip.md"],
    ["hexo", false, "source/_posts/trip.md"],
    ["hexo", true, "source/_drafts/trip.md"],
  ] as const)("for %s, draft %s, is %s", (generator, draft, path) => {
    expect(postPath(generator, "trip", "2026-01-05", draft)).toBe(path);
  });

  it("is dated with the local day, in two-digit months and days", () => {
    expect(localDate(new Date(2026, 0, 5, 23, 59))).toBe("2026-01-05");
    expect(localDate(new Date(2026, 11, 31, 0, 0))).toBe("2026-12-31");
  });

  it.each([
    ["/home/w/Travel notes.md", "Travel notes"],
    ["/home/w/archive.tar.md", "archive.tar"],
    ["/home/w/.notes", ".notes"],
    ["/home/w/README", "README"],
    [null, ""],
  ])("takes its name from the file %s as %j", (path, name) => {
    expect(stem(path)).toBe(name);
  });
});
