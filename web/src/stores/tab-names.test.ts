import { describe, expect, it } from "vitest";
import { labels } from "./tab-names";

const file = (path: string) => ({ path, name: path.slice(path.lastIndexOf("/") + 1) });
const untitled = { path: null, name: "未命名.md" };

describe("tab labels", () => {
  it("call documents of no file by the interface's word, numbered from the second", () => {
    expect(labels([untitled, file("/a/x.md"), untitled, untitled]).map((l) => l.name)).toEqual(["Untitled", "x.md", "Untitled 2", "Untitled 3"]);
  });

  it.each([
    ["different names show no folder", ["/a/x.md", "/b/y.md"], [null, null]],
    ["the same name shows its folder", ["/w/notes/x.md", "/w/drafts/x.md", "/w/y.md"], ["notes", "drafts", null]],
    ["folders of the same name show one more", ["/w/a/notes/x.md", "/w/b/notes/x.md"], ["a/notes", "b/notes"]],
    ["a file at the root shows the root", ["/x.md", "/home/x.md"], ["/", "home"]],
    ["a name met three times tells each apart", ["/p/a/x.md", "/p/b/x.md", "/q/a/x.md"], ["p/a", "p/b", "q/a"]],
  ])("%s", (_case, paths, folders) => {
    expect(labels(paths.map(file)).map((l) => l.folder)).toEqual(folders);
  });
});
