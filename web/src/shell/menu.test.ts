import { signal } from "@preact/signals";
import { describe, expect, it } from "vitest";
import { deliver, useBridge, type Bridge, type Payload } from "../services/bridge";
import { register, type Command } from "./commands";
import { accelerator, type MenuEntry, menuEntries, showMenu } from "./menu";

const made = (id: string, binding: string | null, run: () => void = () => undefined): Command => ({
  id,
  titleKey: id === "file.save" ? "ui.save" : "ui.open",
  binding,
  run,
});

describe("the menu bar", () => {
  it.each([
    ["mod+s", "CmdOrCtrl+S"],
    ["mod+shift+s", "CmdOrCtrl+Shift+S"],
    ["alt+1", "Alt+1"],
    ["f12", "F12"],
    ["mod+f13", undefined],
    ["alt+enter", undefined],
    ["hyper+s", undefined],
    [null, undefined],
  ])("shows the binding %s as %s", (binding, shown) => {
    expect(accelerator(binding)).toBe(shown);
  });

  it("groups the registry's commands, files first, with the writer's bindings", () => {
    const list = [made("view.source", "mod+3"), made("file.save", "mod+s"), made("help.about", null), made("file.open", "mod+o")];
    expect(menuEntries(list, { "file.open": null })).toEqual([
      {
        kind: "Submenu",
        text: "File",
        items: [
          { kind: "MenuItem", id: "file.save", text: "Save", accelerator: "CmdOrCtrl+S" },
          { kind: "MenuItem", id: "file.open", text: "Open", accelerator: undefined },
        ],
      },
      { kind: "Submenu", text: "View", items: [{ kind: "MenuItem", id: "view.source", text: "Open", accelerator: "CmdOrCtrl+3" }] },
    ]);
  });

  it("stands commands of a submenu together in it, and greys those that do not apply", () => {
    const list: Command[] = [
      { id: "format.bold", titleKey: "ui.formatBold", binding: "mod+b", run: () => undefined },
      { id: "format.heading1", titleKey: "ui.formatHeading1", binding: "mod+shift+1", submenuKey: "ui.formatHeadings", run: () => undefined },
      { id: "format.quote", titleKey: "ui.formatQuote", binding: null, enabled: () => false, run: () => undefined },
      { id: "format.heading2", titleKey: "ui.formatHeading2", binding: null, submenuKey: "ui.formatHeadings", run: () => undefined },
    ];
    expect(menuEntries(list, {})).toEqual([
      {
        kind: "Submenu",
        text: "Format",
        items: [
          { kind: "MenuItem", id: "format.bold", text: "Bold", accelerator: "CmdOrCtrl+B" },
          {
            kind: "Submenu",
            text: "Heading",
            items: [
              { kind: "MenuItem", id: "format.heading1", text: "Heading 1", accelerator: "CmdOrCtrl+Shift+1" },
              { kind: "MenuItem", id: "format.heading2", text: "Heading 2", accelerator: undefined },
            ],
          },
          { kind: "MenuItem", id: "format.quote", text: "Quote", accelerator: undefined, enabled: false },
        ],
      },
    ]);
  });

  it("hands the shell its menu and runs the command of the chosen item", async () => {
    const calls: Array<[string, Payload]> = [];
    const bridge: Bridge = {
      label: "window-1",
      async invoke(cmd, payload) {
        calls.push([cmd, payload]);
        return cmd === "plugin:menu|new" ? [5, ""] : null;
      },
    };
    useBridge(bridge);
    const ran: string[] = [];
    const failures: unknown[] = [];
    register(made("file.save", "mod+s", () => void ran.push("save")));
    register(made("file.open", "mod+o", () => Promise.reject(new Error("no dialog"))));
    await showMenu({}, (error) => failures.push(error));
    expect(calls.map(([cmd]) => cmd)).toEqual(["plugin:menu|new", "plugin:menu|set_as_window_menu"]);
    expect(calls[1]?.[1]).toEqual({ args: { rid: 5, window: "window-1" } });
    const handler = (calls[0]?.[1] as { args: { handler: { __CHANNEL__: number } } }).args.handler.__CHANNEL__;
    for (const message of ['"file.save"', '"no.such"', "not JSON", '"file.open"']) deliver(handler, message);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(ran).toEqual(["save"]);
    expect(failures).toEqual([new Error("no dialog")]);
  });

  it("describes the menu anew when a command comes to apply, and runs no greyed item", async () => {
    const made: unknown[] = [];
    useBridge({
      label: "window-1",
      async invoke(cmd, payload) {
        if (cmd === "plugin:menu|new") made.push(payload);
        return cmd === "plugin:menu|new" ? [made.length, ""] : null;
      },
    });
    const applies = signal(false);
    const ran: string[] = [];
    register({ id: "format.italic", titleKey: "ui.formatItalic", binding: "mod+i", enabled: () => applies.value, run: () => void ran.push("italic") });
    await showMenu({}, () => undefined);
    const italic = (index: number) =>
      (made[index] as { args: { options: { items: MenuEntry[] } } }).args.options.items
        .flatMap((entry) => entry.items ?? [])
        .find((item) => item.id === "format.italic");
    expect(italic(0)?.enabled).toBe(false);
    const handler = (made[0] as { args: { handler: { __CHANNEL__: number } } }).args.handler.__CHANNEL__;
    deliver(handler, '"format.italic"');
    applies.value = true;
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(made).toHaveLength(2);
    expect(italic(1)?.enabled).toBeUndefined();
    expect(ran).toEqual([]);
  });
});
