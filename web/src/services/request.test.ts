import { describe, expect, it } from "vitest";
import { deliver, useBridge, type Bridge, type Payload } from "./bridge";
import { channel } from "./channels";
import { CoreError } from "./errors";
import { emit, listen } from "./events";
import { closeWindow, saveDialog } from "./framework";
import { request } from "./request";

class Recording implements Bridge {
  readonly label = "window-1";
  readonly calls: Array<[string, Payload]> = [];
  constructor(private readonly answer: (cmd: string, payload: Payload) => unknown) {}
  async invoke(cmd: string, payload: Payload) {
    this.calls.push([cmd, payload]);
    return this.answer(cmd, payload);
  }
}

describe("request", () => {
  it('sends the kind and its fields as the one argument "request"', async () => {
    const bridge = new Recording(() => ({ from: 4 }));
    useBridge(bridge);
    await expect(request("locate", { id: "d", line: 2 })).resolves.toEqual({ from: 4 });
    expect(bridge.calls).toEqual([["request", { args: { request: { type: "locate", id: "d", line: 2 } } }]]);
  });

  it.each([[{ code: "Revision" }], [{ code: "OtherWindow", message: "main" }], ["invalid args `request` for command `request`: missing field `type`"]])(
    "rejects with a CoreError holding %j",
    async (rejection) => {
      useBridge(new Recording(() => Promise.reject(rejection)));
      const failure = await request("status", { id: "d" }).catch((e: unknown) => e);
      expect(failure).toBeInstanceOf(CoreError);
      expect((failure as CoreError).value).toEqual(rejection);
    },
  );
});

describe("events and channels", () => {
  it("listens through the event commands and hands each delivery's payload over", async () => {
    const bridge = new Recording((cmd) => (cmd === "plugin:event|listen" ? 41 : null));
    useBridge(bridge);
    const got: unknown[] = [];
    const stop = await listen<string>("kimbet:quit", (payload) => got.push(payload));
    const [, payload] = bridge.calls[0] as [string, { args: { event: string; handler: number } }];
    expect(payload.args.event).toBe("kimbet:quit");
    deliver(payload.args.handler, JSON.stringify({ event: "kimbet:quit", payload: null }));
    deliver(payload.args.handler, "not json");
    await stop();
    deliver(payload.args.handler, JSON.stringify({ event: "kimbet:quit", payload: "late" }));
    expect(got).toEqual([null]);
    expect(bridge.calls.at(-1)).toEqual(["plugin:event|unlisten", { args: { event: "kimbet:quit", eventId: 41 } }]);
    await emit("kimbet:settings", { a: 1 });
    expect(bridge.calls.at(-1)).toEqual(["plugin:event|emit", { args: { event: "kimbet:settings", payload: { a: 1 } } }]);
  });

  it("gives a channel's messages in order until it closes", () => {
    const got: unknown[] = [];
    const events = channel<number>((n) => got.push(n));
    deliver(events.id, "1");
    deliver(events.id, "2");
    events.close();
    deliver(events.id, "3");
    expect(got).toEqual([1, 2]);
    expect(events.arg).toEqual({ __CHANNEL__: events.id });
  });

  it("names the framework's commands and this window's own", async () => {
    const bridge = new Recording(() => null);
    useBridge(bridge);
    await saveDialog({ defaultPath: "a.md" });
    await closeWindow(true);
    expect(bridge.calls.map(([cmd, payload]) => [cmd, payload])).toEqual([
      ["plugin:dialog|save", { args: { options: { defaultPath: "a.md" } } }],
      ["close_window", { args: { quitting: true } }],
    ]);
  });
});
