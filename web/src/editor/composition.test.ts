// @vitest-environment happy-dom
// Typing through an input method, as synthetic composition events: each view sends the
// composed text once, at the composition's end, and a change from elsewhere during it is
// kept and mapped. What only the real page shows is how each engine's input method
// reaches these events.
import { ChangeSet, Text } from "@codemirror/state";
import { TextSelection } from "prosemirror-state";
import { afterEach, describe, expect, it, vi } from "vitest";
import { CompositionHold } from "./composition";
import { WritingView } from "./rich/view";
import { SourceView } from "./source";

vi.hoisted(() => Object.defineProperty(document, "compatMode", { value: "CSS1Compat" }));

const change = (length: number, spec: { from: number; to?: number; insert?: string }) => ChangeSet.of(spec, length);
const applied = (text: string, set: ChangeSet | null) => (set ? set.apply(Text.of(text.split("\n"))).toString() : text);

describe("the composition hold", () => {
  it("composes the view's own changes into one", () => {
    const hold = new CompositionHold();
    hold.own(change(3, { from: 3, insert: "k" }));
    hold.own(change(4, { from: 3, to: 4, insert: "か" }));
    hold.own(change(4, { from: 4, insert: "な" }));
    const { own, elsewhere } = hold.release();
    expect(applied("abc", own)).toBe("abcかな");
    expect(elsewhere).toBeNull();
  });

  it.each([
    ["before the composition", { from: 0, insert: ">" }, ">abくc"],
    ["at the composition's place", { from: 2, insert: "!" }, "ab!くc"],
    ["after the composition", { from: 3, insert: "?" }, "abくc?"],
  ])("maps a change from elsewhere %s over the composed text, both ways alike", (_name, spec, expected) => {
    const hold = new CompositionHold();
    const typed = change(3, { from: 2, insert: "く" });
    const other = change(3, spec);
    hold.own(typed);
    hold.elsewhere(other);
    const { own, elsewhere } = hold.release();
    // The road applies the other change, then the view's; the view the reverse.
    expect(applied(applied("abc", other), own)).toBe(expected);
    expect(applied(applied("abc", typed), elsewhere)).toBe(expected);
  });
});

interface Harness {
  /** Whether the editor itself took the composition as begun. */
  composing(): boolean;
  /** The text the view shows. */
  shown(): string;
  start(): void;
  type(text: string): void;
  end(): void;
  apply(set: ChangeSet): void;
  destroy(): void;
}

function compose(target: HTMLElement, type: "compositionstart" | "compositionend") {
  target.dispatchEvent(new CompositionEvent(type, { data: "", bubbles: true }));
}

function writing(text: string, sent: ChangeSet[]): Harness {
  const parent = document.body.appendChild(document.createElement("div"));
  const view = new WritingView(parent, {
    text,
    readOnly: false,
    label: "Writing",
    onChange: (set) => sent.push(set),
    onUndo: () => false,
    texts: { address: "", open: "", alerts: {}, toc: "", code: { language: "", plain: "" } },
    openLink: () => {},
  });
  const editor = view.view;
  editor.dispatch(editor.state.tr.setSelection(TextSelection.atEnd(editor.state.doc)));
  return {
    composing: () => editor.composing,
    shown: () => editor.state.doc.textContent,
    start: () => compose(editor.dom, "compositionstart"),
    type: (typed) => editor.dispatch(editor.state.tr.insertText(typed)),
    end: () => compose(editor.dom, "compositionend"),
    apply: (set) => view.apply(set),
    destroy: () => view.destroy(),
  };
}

function source(text: string, sent: ChangeSet[]): Harness {
  const parent = document.body.appendChild(document.createElement("div"));
  const view = new SourceView(parent, { text, readOnly: false, wrap: true, onChange: (set) => sent.push(set) });
  const editor = view.view;
  editor.dispatch({ selection: { anchor: text.length } });
  return {
    composing: () => editor.compositionStarted,
    shown: () => editor.state.doc.toString(),
    start: () => compose(editor.contentDOM, "compositionstart"),
    type: (typed) => editor.dispatch(editor.state.replaceSelection(typed)),
    end: () => compose(editor.contentDOM, "compositionend"),
    apply: (set) => view.apply(set),
    destroy: () => view.destroy(),
  };
}

let harnesses: Harness[] = [];
afterEach(() => {
  for (const harness of harnesses) harness.destroy();
  harnesses = [];
  document.body.replaceChildren();
});

describe.each([
  ["the writing view", writing],
  ["the source view", source],
])("%s", (_name, make) => {
  it("sends what was composed once, when the composition ends", async () => {
    const sent: ChangeSet[] = [];
    const harness = make("Say", sent);
    harnesses.push(harness);
    harness.start();
    expect(harness.composing()).toBe(true);
    for (const typed of ["k", "a", "な"]) harness.type(typed);
    expect(sent).toEqual([]);
    harness.end();
    await new Promise((go) => setTimeout(go, 30));
    expect(sent).toHaveLength(1);
    expect(applied("Say", sent[0]!)).toBe("Saykaな");
  });

  it("keeps a change from elsewhere until the composition ends, then maps both", async () => {
    const sent: ChangeSet[] = [];
    const harness = make("Say", sent);
    harnesses.push(harness);
    harness.start();
    harness.type("く");
    const other = change(3, { from: 0, insert: "Oh, " });
    harness.apply(other);
    expect(harness.shown()).toBe("Sayく");
    harness.end();
    await new Promise((go) => setTimeout(go, 30));
    expect(sent).toHaveLength(1);
    expect(applied(applied("Say", other), sent[0]!)).toBe("Oh, Sayく");
    expect(harness.shown()).toBe("Oh, Sayく");
  });
});
