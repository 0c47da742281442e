import { beforeEach, describe, expect, it } from "vitest";
import { useBridge } from "../services/bridge";
import * as docs from "./documents";
import * as tabs from "./tabs";
import { FakeCore } from "../testing/fake-core";
import { nameOf } from "./shown-tabs";

beforeEach(() => {
  useBridge(new FakeCore());
  docs.documents.value = new Map();
  tabs.tabs.value = [];
});

const show = (doc: docs.OpenDocument) =>
  tabs.add({
    key: doc.id,
    documentId: doc.id,
    path: doc.info.value.path,
    recoveryId: null,
    name: doc.info.value.name,
    mode: "writing",
    location: tabs.START,
    readOnly: false,
  });

describe("the name a document goes by", () => {
  it("is the interface's word for one of no file, its tab's number with it", async () => {
    const first = await docs.openUntitled("");
    const second = await docs.openUntitled("");
    expect(nameOf(second)).toBe("Untitled");
    show(first);
    show(second);
    expect([nameOf(first), nameOf(second)]).toEqual(["Untitled", "Untitled 2"]);
  });
});
