import { describe, expect, it } from "vitest";

import type { LocalWindow } from "./geometry";
import { Session } from "./session";

const screen = { x: 0, y: 0, width: 800, height: 600 };
const windows: LocalWindow[] = [
  { x: 100, y: 100, width: 300, height: 200, title: "Notes", app: "Kimbet" },
  { x: 0, y: 0, width: 800, height: 560, title: "Browser", app: "Web" },
];

function dragged(session: Session, from: [number, number], ...to: [number, number][]) {
  session.press({ x: from[0], y: from[1] });
  for (const [x, y] of to) session.drag({ x, y });
  const [x, y] = to[to.length - 1] ?? from;
  session.release({ x, y });
}

describe("choosing the region", () => {
  it("takes a drag, shown as it goes, in any direction, and kept on the screen", () => {
    const session = new Session(screen, windows);
    session.press({ x: 500, y: 400 });
    session.drag({ x: 300, y: 300 });
    expect(session.region).toEqual({ x: 300, y: 300, width: 200, height: 100 });
    session.drag({ x: 900, y: 700 });
    session.release({ x: 900, y: 700 });
    expect(session.picture.region).toEqual({ x: 500, y: 400, width: 300, height: 200 });
  });

  it("takes the front-most window under a click, outlined before", () => {
    const session = new Session(screen, windows);
    expect(session.windowAt({ x: 150, y: 150 })?.title).toBe("Notes");
    dragged(session, [150, 150], [151, 151]);
    expect(session.picture.region).toEqual({ x: 100, y: 100, width: 300, height: 200 });
    expect(session.windowAt({ x: 150, y: 150 })).toBeUndefined(); // chosen: no more outlines
  });

  it("takes the whole screen for a click where no window is", () => {
    const session = new Session(screen, windows);
    dragged(session, [10, 590], [10, 590]);
    expect(session.picture.region).toEqual(screen);
  });

  it("follows its handles and moves when dragged from inside", () => {
    const session = new Session(screen, []);
    dragged(session, [100, 100], [300, 200]);
    dragged(session, [300, 200], [350, 260]); // the south-east handle
    expect(session.picture.region).toEqual({ x: 100, y: 100, width: 250, height: 160 });
    dragged(session, [200, 150], [250, 170]); // inside: moves
    expect(session.picture.region).toEqual({ x: 150, y: 120, width: 250, height: 160 });
  });
});

describe("annotating", () => {
  function annotated() {
    const session = new Session(screen, []);
    dragged(session, [100, 100], [500, 400]);
    return session;
  }

  it("draws with the tool inside the region, cut at its edge, and drops what shows nothing", () => {
    const session = annotated();
    session.tool = "arrow";
    dragged(session, [200, 200], [300, 250], [700, 250]);
    session.tool = "rectangle";
    dragged(session, [150, 150], [150, 150]); // a click: no rectangle
    expect(session.picture.annotations).toEqual([{ kind: "arrow", from: { x: 200, y: 200 }, to: { x: 500, y: 250 }, style: session.style }]);
  });

  it("takes typing into a text until another press, Escape ending only the text", () => {
    const session = annotated();
    session.tool = "text";
    dragged(session, [200, 200], [200, 200]);
    for (const c of "Hi!") session.type(c);
    session.type("", true);
    expect(session.escape()).toBeNull();
    expect(session.picture.annotations).toEqual([]); // Escape dropped it
    dragged(session, [250, 250], [250, 250]);
    session.type("ok");
    session.tool = "marker";
    dragged(session, [300, 300], [300, 300]); // the next press ends the text
    expect(session.picture.annotations.map((a) => a.kind)).toEqual(["text", "marker"]);
    expect(session.picture.annotations[0]).toMatchObject({ text: "ok" });
  });

  it("undoes and redoes annotations and region changes alike", () => {
    const session = annotated();
    session.tool = "line";
    dragged(session, [200, 200], [300, 300]);
    session.tool = null;
    dragged(session, [150, 150], [160, 150]); // moves the region
    session.undo();
    expect(session.picture.region).toEqual({ x: 100, y: 100, width: 400, height: 300 });
    expect(session.picture.annotations).toHaveLength(1);
    session.undo();
    expect(session.picture.annotations).toHaveLength(0);
    session.redo();
    session.redo();
    expect(session.picture.region?.x).toBe(110);
    expect(session.canRedo).toBe(false);
  });
});

describe("finishing", () => {
  it("cancels with Escape and confirms only with a region", () => {
    const session = new Session(screen, []);
    expect(session.confirm()).toBeNull();
    expect(session.escape()).toEqual({ kind: "cancel" });
    dragged(session, [10, 10], [110, 60]);
    session.tool = "text";
    dragged(session, [20, 20], [20, 20]);
    session.type("typed");
    // Confirming keeps the text still being typed.
    expect(session.confirm()).toMatchObject({ kind: "confirm", region: { x: 10, y: 10, width: 100, height: 50 }, annotations: [{ text: "typed" }] });
  });
});
