// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { addReceiver, deliver, dropReceiver, MalformedReply, openEnvelope, shellBridge } from "./bridge";

describe("openEnvelope", () => {
  it.each([
    [{ ok: 1 }, { ok: true, value: 1 }],
    [{ ok: null }, { ok: true, value: null }],
    ['{"ok":{"a":2}}', { ok: true, value: { a: 2 } }],
    [{ err: { code: "Revision" } }, { ok: false, value: { code: "Revision" } }],
    ['{"err":"text"}', { ok: false, value: "text" }],
  ])("opens %j", (reply, opened) => {
    expect(openEnvelope(reply)).toEqual(opened);
  });

  it.each([[null], [undefined], [7], ["{"], ["[]"], [{}], [{ ok: 1, err: 2 }], [{ value: 1 }], [[{ ok: 1 }]]])("refuses %j", (reply) => {
    expect(() => openEnvelope(reply)).toThrow(MalformedReply);
  });
});

describe("shellBridge", () => {
  it("posts {cmd, args} and settles by the envelope", async () => {
    const sent: unknown[] = [];
    const target = Object.assign(new EventTarget(), {
      webkit: {
        messageHandlers: { kimbet: { postMessage: async (m: unknown) => (sent.push(m), sent.length === 1 ? { ok: "yes" } : '{"err":{"code":"Conflict"}}') } },
      },
      __KIMBET__: Object.freeze({ label: "window-1" }),
    }) as unknown as Window;
    const bridge = shellBridge(target);
    expect(bridge?.label).toBe("window-1");
    await expect(bridge?.invoke("request", { args: { request: { type: "settings" } } })).resolves.toBe("yes");
    await expect(bridge?.invoke("clipboard_write_png", { body: new Uint8Array([1]) })).rejects.toEqual({ code: "Conflict" });
    expect(sent).toEqual([
      { cmd: "request", args: { request: { type: "settings" } } },
      { cmd: "clipboard_write_png", body: new Uint8Array([1]) },
    ]);
    const heard: string[] = [];
    const quit = addReceiver((text) => heard.push(text), "kimbet:quit");
    target.dispatchEvent(new CustomEvent("kimbet-event", { detail: { event: "kimbet:close", payload: null } }));
    target.dispatchEvent(new CustomEvent("kimbet-event", { detail: { event: "kimbet:quit", payload: null } }));
    target.dispatchEvent(new CustomEvent("kimbet-event", { detail: "not an event" }));
    dropReceiver(quit);
    expect(heard).toEqual(['{"event":"kimbet:quit","payload":null}']);

    const messages: string[] = [];
    const channel = addReceiver((text) => messages.push(text));
    for (const detail of [
      { id: channel, message: '{"type":"batch"}' },
      { id: channel + 1, message: "elsewhere" },
      { id: String(channel), message: "id as a text" },
      { id: channel, message: { type: "done" } },
      null,
      { id: channel, message: '{"type":"done"}' },
    ]) {
      target.dispatchEvent(new CustomEvent("kimbet-channel", { detail }));
    }
    dropReceiver(channel);
    expect(messages).toEqual(['{"type":"batch"}', '{"type":"done"}']);
  });

  it("is absent outside the application", () => {
    expect(shellBridge({} as Window)).toBeNull();
    expect(shellBridge({ __KIMBET__: { label: "main" } } as unknown as Window)).toBeNull();
  });
});

describe("deliveries", () => {
  it("reach their receiver in order and stop once it is dropped", () => {
    const got: string[] = [];
    const id = addReceiver((text) => got.push(text));
    deliver(id, "a");
    deliver(id, "b");
    deliver(id + 1000, "elsewhere");
    dropReceiver(id);
    deliver(id, "late");
    expect(got).toEqual(["a", "b"]);
  });
});
