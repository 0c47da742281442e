// @vitest-environment happy-dom
// Pictures going into each view as the writer pastes or drops them, and the writing view's
// image pointed at another picture from its dialog.
import { Text, type ChangeSet } from "@codemirror/state";
import { TextSelection } from "prosemirror-state";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { ImageAsset } from "../services/replies";
import { useBridge } from "../services/bridge";
import type { PictureInput, Place } from "./input";
import { insertPictures, pictureTargets } from "./insert";
import { imageAt, sourcePictures } from "./source";
import { writingImages, writingPictures } from "./writing";

vi.hoisted(() => Object.defineProperty(document, "compatMode", { value: "CSS1Compat" }));
import { WritingView } from "../editor/rich/view";
import { SourceView } from "../editor/source";

const noDialog = () => {};

const CAT: ImageAsset = { name: "cat.png", src: "assets/cat.png" };
const SHOT: ImageAsset = { name: "my shot.png", src: "assets/my shot.png" };

// Takes every paste and drop, and places `assets` at once.
function input(assets: ImageAsset[]): PictureInput & { pastes: number } {
  const taken = { pastes: 0 };
  const take = (data: DataTransfer | null, place: Place) => {
    taken.pastes++;
    place(assets);
    return data !== null;
  };
  return Object.assign(taken, { paste: take, drop: take, files: async (_paths: readonly string[], place: Place) => place(assets) });
}

let destroy: Array<() => void> = [];

afterEach(() => {
  for (const done of destroy) done();
  destroy = [];
  document.body.replaceChildren();
});

function host(): HTMLElement {
  const parent = document.createElement("div");
  document.body.append(parent);
  return parent;
}

function recorder(text: string) {
  const changes: ChangeSet[] = [];
  return {
    onChange: (change: ChangeSet) => void changes.push(change),
    after: () => changes.reduce((doc, c) => c.apply(doc), Text.of(text.split("\n"))).toString(),
  };
}

function paste(target: HTMLElement): void {
  const event = new Event("paste", { bubbles: true, cancelable: true });
  Object.defineProperty(event, "clipboardData", { value: { files: [], types: [], getData: () => "" } });
  target.dispatchEvent(event);
}

function writing(text: string, assets: ImageAsset[], opened: Array<(src: string) => void> = []) {
  const changes = recorder(text);
  const view = new WritingView(host(), {
    text,
    readOnly: false,
    label: "Writing",
    onChange: changes.onChange,
    onUndo: () => false,
    plugins: [writingImages({ watch: () => () => {}, errorText: String, open: (_src, relink) => void opened.push(relink) }), writingPictures(input(assets))],
    texts: { address: "Link address", open: "Open link", alerts: {}, toc: "Contents", code: { language: "Code language", plain: "Plain text" } },
    openLink: () => {},
  });
  destroy.push(() => view.destroy());
  return { view, after: changes.after };
}

describe("a pasted picture", () => {
  it.each([
    ["one", [CAT], "Hello ![cat.png](assets/cat.png)world"],
    ["two", [CAT, SHOT], "Hello ![cat.png](assets/cat.png) ![my shot.png](<assets/my shot.png>)world"],
  ])("goes in at the caret of the writing view (%s)", (_name, assets, written) => {
    const { view, after } = writing("Hello world", assets);
    view.view.dispatch(view.view.state.tr.setSelection(TextSelection.create(view.view.state.doc, 8)));
    paste(view.view.dom);
    expect(after()).toBe(written);
  });

  it("goes in at the caret of the source view, in place of the selection", () => {
    const changes = recorder("Hello world");
    const view = new SourceView(host(), {
      text: "Hello world",
      readOnly: false,
      wrap: true,
      onChange: changes.onChange,
      onUndo: () => false,
      extensions: sourcePictures(input([CAT]), noDialog),
    });
    destroy.push(() => view.destroy());
    view.view.dispatch({ selection: { anchor: 6, head: 11 } });
    paste(view.view.contentDOM);
    expect(changes.after()).toBe("Hello ![cat.png](assets/cat.png)");
  });

  it("is left alone by a view the writer cannot edit", () => {
    const pictures = input([CAT]);
    const view = new SourceView(host(), { text: "Hello", readOnly: true, wrap: true, onChange: () => {}, extensions: sourcePictures(pictures, noDialog) });
    destroy.push(() => view.destroy());
    paste(view.view.contentDOM);
    expect(pictures.pastes).toBe(0);
    expect(view.view.state.doc.toString()).toBe("Hello");
  });
});

describe("pictures chosen for Insert Picture", () => {
  // The desktop's file dialog answering `chosen`, the options it was asked with kept.
  function chooser(chosen: string[] | null) {
    const asked: unknown[] = [];
    useBridge({
      label: "main",
      invoke: (cmd, payload) => {
        if (cmd !== "plugin:dialog|open") return Promise.reject(new Error(cmd));
        asked.push(payload);
        return Promise.resolve(chosen);
      },
    });
    return asked;
  }

  function source(text: string, assets: ImageAsset[], readOnly = false) {
    const changes = recorder(text);
    const view = new SourceView(host(), { text, readOnly, wrap: true, onChange: changes.onChange, extensions: sourcePictures(input(assets), noDialog) });
    destroy.push(() => view.destroy());
    return { view, after: changes.after };
  }

  it("go in at the caret of the view focused last", async () => {
    const asked = chooser(["/pictures/cat.png"]);
    const rich = writing("Hello world", [CAT]);
    const plain = source("Hello world", [SHOT]);
    plain.view.view.dispatch({ selection: { anchor: 5 } });
    plain.view.view.contentDOM.dispatchEvent(new Event("focus"));
    await insertPictures();
    expect(plain.after()).toBe("Hello![my shot.png](<assets/my shot.png>) world");
    expect(rich.after()).toBe("Hello world");
    expect(asked).toMatchObject([{ args: { options: { multiple: true, filters: [{ extensions: ["png", "jpg", "jpeg", "gif", "webp"] }] } } }]);

    rich.view.view.dispatch(rich.view.view.state.tr.setSelection(TextSelection.create(rich.view.view.state.doc, 8)));
    rich.view.view.dom.dispatchEvent(new Event("focus"));
    await insertPictures();
    expect(rich.after()).toBe("Hello ![cat.png](assets/cat.png)world");
  });

  it("change nothing when the writer cancels, and are greyed for a view the writer cannot edit", async () => {
    chooser(null);
    const plain = source("Hello", [CAT]);
    await insertPictures();
    expect(plain.after()).toBe("Hello");
    plain.view.view.destroy();
    destroy = [];
    source("Hello", [CAT], true);
    expect(pictureTargets.state.value).toBe(false);
  });
});

describe("the image dialog's new link", () => {
  it("points the image at the new picture, its text and title kept", () => {
    const opened: Array<(src: string) => void> = [];
    const { view, after } = writing('Look: ![a \\[b\\]](old.png "Old") end', [], opened);
    view.view.dom.querySelector(".kb-image")!.dispatchEvent(new Event("dblclick"));
    opened[0]!("assets/new name.png");
    expect(after()).toBe('Look: ![a \\[b\\]](<assets/new name.png> "Old") end');
  });
});

describe("the image a place of the source view's markup stands in", () => {
  it.each([
    ["![cat](assets/cat.png)", "cat", "assets/cat.png"],
    ["![cat](assets/cat.png)", "assets", "assets/cat.png"],
    ['![cat](<assets/my shot.png> "A shot")', "shot.png", "assets/my shot.png"],
    ['![cat](<assets/my shot.png> "A shot")', "A shot", "assets/my shot.png"],
    ["A [link](x.md) and ![a](b.png)", "b.png", "b.png"],
    ["A [link](x.md) and ![a](b.png)", "x.md", null],
    ["![cat][ref]\n\n[ref]: cat.png", "cat]", null],
    ["Plain text", "text", null],
  ])("in %j at %j: %j", (text, at, src) => {
    const view = new SourceView(host(), { text, readOnly: false, wrap: true, onChange: () => {}, extensions: [] });
    destroy.push(() => view.destroy());
    expect(imageAt(view.view.state, text.indexOf(at))?.src ?? null).toBe(src);
  });

  it("far into a long text the view has not parsed yet", () => {
    const text = "A paragraph of the text before.\n\n".repeat(200) + "![cat](assets/cat.png)";
    const view = new SourceView(host(), { text, readOnly: false, wrap: true, onChange: () => {}, extensions: [] });
    destroy.push(() => view.destroy());
    expect(imageAt(view.view.state, text.indexOf("cat"))?.src).toBe("assets/cat.png");
  });
});
