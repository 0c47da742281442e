import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useBridge } from "../services/bridge";
import type { CoreError } from "../services/errors";
import { FakeCore, settle } from "../testing/fake-core";
import { filesChanged, forgetDocument, type Picture, watchImage } from "./images";

let core: FakeCore;
let id: string;

beforeEach(async () => {
  core = new FakeCore();
  useBridge(core);
  id = ((await core.invoke("request", { args: { request: { type: "openUntitled", text: "" } } })) as { id: string }).id;
  core.images.set("cat.png", "data:image/png;base64,AAAA");
});

afterEach(() => {
  forgetDocument(id);
  vi.useRealTimers();
});

function shown(src: string) {
  const seen: Picture[] = [];
  const stop = watchImage(id, src, (picture) => seen.push(picture));
  return { seen, stop };
}

describe("the pictures of a document", () => {
  it("asks the core once per document and link, however often the link is shown", async () => {
    const first = shown("cat.png");
    const second = shown("cat.png");
    await settle();
    expect(first.seen).toEqual([{ url: "data:image/png;base64,AAAA" }]);
    expect(second.seen).toEqual(first.seen);
    expect(core.requests("image")).toEqual([{ type: "image", id, src: "cat.png" }]);
  });

  it.each(["https://example.org/a.png", "data:image/gif;base64,R0lG"])("shows %s as it is, without asking", async (src) => {
    const { seen } = shown(src);
    await settle();
    expect(seen).toEqual([{ url: src }]);
    expect(core.requests("image")).toEqual([]);
  });

  it("hands on why a picture is missing", async () => {
    const { seen } = shown("gone.png");
    await settle();
    const [picture] = seen;
    expect(picture && "error" in picture && (picture.error as CoreError).value).toEqual({ code: "Localized", message: { key: "backend.imageMissing" } });
  });

  it("asks again when an event names the picture's file, and stops when no longer shown", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    core.images.set("./pics/cat%20one.png", "data:image/png;base64,AAAA");
    const { seen, stop } = shown("./pics/cat%20one.png");
    await vi.advanceTimersByTimeAsync(0);
    core.images.set("./pics/cat%20one.png", "data:image/png;base64,BBBB");
    core.events.push({ sequence: 1, paths: ["/notes/pics/cat one.png"], error: null });
    await vi.advanceTimersByTimeAsync(2000);
    expect(seen.map((p) => ("url" in p ? p.url : null))).toEqual(["data:image/png;base64,AAAA", "data:image/png;base64,BBBB"]);
    expect(core.requests("events").map((r) => r["after"])).toEqual([0]);
    stop();
    filesChanged(["/notes/pics/cat one.png"]);
    await vi.advanceTimersByTimeAsync(4000);
    expect(seen).toHaveLength(2);
    expect(core.requests("events")).toHaveLength(1);
  });

  it("shows nothing once the picture is no longer shown, when its reply comes late", async () => {
    core.hold("image");
    const { seen, stop } = shown("cat.png");
    stop();
    forgetDocument(id);
    core.release("image");
    await settle();
    expect(seen).toEqual([]);
  });
});
