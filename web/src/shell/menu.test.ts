import { signal } from "@preact/signals";
import { describe, expect, it } from "vitest";
import { deliver, useBridge, type Bridge, type Payload } from "../services/bridge";
import { register, type Command } from "./commands";
import { useLanguage } from "../i18n";
import { accelerator, type MenuBar, type MenuEntry, menuEntries, registerList, showMenu } from "./menu";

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

  const separator = { kind: "Predefined", item: "Separator" };

  it("puts each command in its place, separators between the sections, in the menus' order", () => {
    const list = [
      made("view.source", "mod+3"),
      made("panel.files", null),
      made("help.about", null),
      made("file.quit", "mod+q"),
      made("file.save", "mod+s"),
      made("panel.search", "mod+shift+f"),
      made("edit.find", "mod+f"),
      made("file.open", "mod+o"),
      // Placed nowhere: the last section of its group's menu, or no menu for a group without one.
      made("file.later", null),
      made("tab.next", "mod+pagedown"),
    ];
    const item = (id: string, text: string, accelerator?: string) => ({ kind: "MenuItem", id, text, accelerator });
    const recent = { kind: "MenuItem", id: "recent", text: "Open recent", enabled: false };
    expect(menuEntries(list, { "file.open": null })).toEqual([
      {
        kind: "Submenu",
        text: "File",
        items: [
          item("file.open", "Open"),
          recent,
          separator,
          item("file.save", "Save", "CmdOrCtrl+S"),
          separator,
          item("file.quit", "Open", "CmdOrCtrl+Q"),
          separator,
          item("file.later", "Open"),
        ],
      },
      { kind: "Submenu", text: "Edit", items: [item("edit.find", "Open", "CmdOrCtrl+F"), item("panel.search", "Find in folder", "CmdOrCtrl+Shift+F")] },
      { kind: "Submenu", text: "View", items: [item("view.source", "Open", "CmdOrCtrl+3"), separator, item("panel.files", "Open")] },
      { kind: "Submenu", text: "Help", items: [item("help.about", "Open")] },
    ]);
  });

  it("leaves out a menu with nothing to run, even the File menu with its recent files' place", () => {
    expect(menuEntries([made("tab.next", null)], {})).toEqual([]);
  });

  it("lists a feature's items in their submenu and runs the chosen one", async () => {
    const opened: string[] = [];
    const unlist = registerList("recent", () => ["/notes/a.md", "/notes/b.md"].map((path) => ({ title: path, run: () => void opened.push(path) })));
    const calls: Payload[] = [];
    useBridge({
      label: "main",
      async invoke(cmd, payload) {
        if (cmd === "plugin:menu|new") calls.push(payload);
        return cmd === "plugin:menu|new" ? [1, ""] : null;
      },
    });
    register(made("file.open", "mod+o"));
    const stop = await showMenu(
      () => ({}),
      () => undefined,
    );
    const { args } = calls[0] as { args: { options: MenuBar; handler: { __CHANNEL__: number } } };
    const recent = args.options.items[0]?.items?.find((entry) => entry.text === "Open recent");
    expect(recent?.items?.map((entry) => entry.text)).toEqual(["/notes/a.md", "/notes/b.md"]);
    deliver(args.handler.__CHANNEL__, JSON.stringify(recent?.items?.[1]?.id));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(opened).toEqual(["/notes/b.md"]);
    stop();
    unlist();
  });

  it("describes the bar anew in the language chosen, mirrored for Arabic", async () => {
    const bars: MenuBar[] = [];
    useBridge({
      label: "main",
      async invoke(cmd, payload) {
        if (cmd === "plugin:menu|new") bars.push((payload as { args: { options: MenuBar } }).args.options);
        return cmd === "plugin:menu|new" ? [bars.length, ""] : null;
      },
    });
    register(made("file.save", "mod+s"));
    const stop = await showMenu(
      () => ({}),
      () => undefined,
    );
    const root = { lang: "", dir: "" } as HTMLElement;
    for (const language of ["ar", "ja", "en"] as const) await useLanguage(language, root);
    await new Promise((resolve) => setTimeout(resolve, 0));
    const file = (bar: MenuBar | undefined) => bar?.items[0];
    expect(bars.map((bar) => [file(bar)?.text, file(bar)?.items?.find((entry) => entry.id === "file.save")?.text, bar.direction])).toEqual([
      ["File", "Save", "ltr"],
      ["ملف", "حفظ", "rtl"],
      ["ファイル", "保存", "ltr"],
      ["File", "Save", "ltr"],
    ]);
    stop();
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
    const stop = await showMenu(
      () => ({}),
      (error) => failures.push(error),
    );
    expect(calls.map(([cmd]) => cmd)).toEqual(["plugin:menu|new", "plugin:menu|set_as_window_menu"]);
    expect(calls[1]?.[1]).toEqual({ args: { rid: 5, window: "window-1" } });
    const handler = (calls[0]?.[1] as { args: { handler: { __CHANNEL__: number } } }).args.handler.__CHANNEL__;
    for (const message of ['"file.save"', '"no.such"', "not JSON", '"file.open"']) deliver(handler, message);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(ran).toEqual(["save"]);
    expect(failures).toEqual([new Error("no dialog")]);
    stop();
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
    const stop = await showMenu(
      () => ({}),
      () => undefined,
    );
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
    stop();
  });
});
