import { describe, expect, it } from "vitest";
import { progressed, startUpdate, updateProgress, type UpdateProgress } from "./update";

const start: UpdateProgress = { version: "0.6.0", phase: "downloading", received: 0, total: null };

describe("the update's progress", () => {
  it("follows the updater's reports from start to installation", () => {
    const reports = [
      { event: "Started", data: { contentLength: 1000 } },
      { event: "Progress", data: { chunkLength: 400 } },
      { event: "Progress", data: { chunkLength: 600 } },
      { event: "Finished" },
    ];
    const seen = [];
    let progress = start;
    for (const report of reports) seen.push((progress = progressed(progress, report)));
    expect(seen.map((p) => `${p.phase} ${p.received}/${p.total}`)).toEqual([
      "downloading 0/1000",
      "downloading 400/1000",
      "downloading 1000/1000",
      "installing 1000/1000",
    ]);
  });

  it.each([
    ["no size", { event: "Started", data: {} }, { received: 0, total: null }],
    ["a size that is no count", { event: "Started", data: { contentLength: -5 } }, { received: 0, total: null }],
    ["a chunk of no size", { event: "Progress", data: { chunkLength: "9" } }, { received: 0 }],
    ["an unknown report", { event: "Paused" }, start],
    ["no report at all", null, start],
    ["a text", "Progress", start],
  ])("takes %s without going wrong", (_name, report, expected) => {
    expect(progressed(start, report)).toMatchObject(expected);
  });

  it("is shown from the start until the installation ends", () => {
    const shown = startUpdate("0.6.0");
    shown.report({ event: "Started", data: { contentLength: 10 } });
    expect(updateProgress.value).toEqual({ version: "0.6.0", phase: "downloading", received: 0, total: 10 });
    shown.finished();
    expect(updateProgress.value).toBeNull();
  });
});
