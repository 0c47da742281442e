// The shape check on a reply that is one of two records told apart by their members.
import { describe, expect, it } from "vitest";
import { departures } from "./reply-shape";

describe("a reply of either record", () => {
  it("fits when one alternative fits", () => {
    expect(departures("publishSiteWrite", { exists: ["a.md"] })).toEqual([]);
    expect(departures("publishSiteWrite", { images: 1, missing: [], path: "/s/a.md", shown: "a.md" })).toEqual([]);
  });

  it("tells how each alternative departs when none fits", () => {
    expect(departures("publishSiteWrite", { exists: "a.md" })).toEqual([
      "publishSiteWrite.exists: expected an array, found string",
      "publishSiteWrite.images: missing from SiteWritten",
      "publishSiteWrite.missing: missing from SiteWritten",
      "publishSiteWrite.path: missing from SiteWritten",
      "publishSiteWrite.shown: missing from SiteWritten",
      "publishSiteWrite.exists: not a member of SiteWritten",
    ]);
  });
});
