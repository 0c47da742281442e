// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import { pastePicture } from "./delivery";

// The bytes of a PNG file's signature and the start of its header chunk.
const BYTES = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0xff];

afterEach(() => document.body.replaceChildren());

function editor(): { element: HTMLElement; pasted: Promise<File[]> } {
  const element = document.createElement("div");
  element.contentEditable = "true";
  document.body.append(element);
  const pasted = new Promise<File[]>((resolve) =>
    element.addEventListener("paste", (event) => resolve([...((event as ClipboardEvent).clipboardData?.files ?? [])])),
  );
  return { element, pasted };
}

describe("a finished capture pasted into the document's editor", () => {
  it("arrives as one PNG file of the picture's bytes under its name", async () => {
    const { pasted } = editor();
    expect(pastePicture(btoa(String.fromCharCode(...BYTES)), "Screenshot 1.png")).toBe(true);
    const [file, ...rest] = await pasted;
    expect(rest).toEqual([]);
    expect(file?.name).toBe("Screenshot 1.png");
    expect(file?.type).toBe("image/png");
    expect([...new Uint8Array(await file!.arrayBuffer())]).toEqual(BYTES);
  });

  it("goes to the editor that has the focus, else to the first one", async () => {
    const first = editor();
    const second = editor();
    second.element.focus();
    pastePicture(btoa("x"), "a.png");
    expect((await second.pasted).length).toBe(1);
    second.element.blur();
    pastePicture(btoa("x"), "b.png");
    expect((await first.pasted)[0]?.name).toBe("b.png");
  });

  it("is refused when the window shows no editor", () => {
    expect(pastePicture(btoa("x"), "a.png")).toBe(false);
  });
});
