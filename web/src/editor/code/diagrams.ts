// Diagrams drawn from the code of "mermaid" blocks, by the diagram library, which loads as a
// lazy chunk the first time a document has such a block. The library sanitises what it
// draws; labels are drawn as SVG text rather than embedded HTML, so that a drawing also
// becomes a PNG picture for a word processor's file.

/** A diagram drawn: its SVG, or the library's reason why it could not be. */
export type Drawn = { svg: string } | { error: string };

type Library = (typeof import("mermaid"))["default"];

let library: Promise<Library> | null = null;

function loaded(): Promise<Library> {
  library ??= import("mermaid").then(({ default: mermaid }) => {
    mermaid.initialize({
      startOnLoad: false,
      securityLevel: "strict",
      htmlLabels: false,
      flowchart: { htmlLabels: false },
      suppressErrorRendering: true,
    });
    return mermaid;
  });
  return library;
}

/** Whether a fence's info string names a diagram: its first word is "mermaid", in any case. */
export function isDiagram(language: string): boolean {
  return language.toLowerCase() === "mermaid";
}

let drawings = 0;
// One drawing at a time: the library lays each one out in the page's document.
let queue: Promise<unknown> = Promise.resolve();

/** Draws the diagram `source`; answers its SVG or the reason it failed. */
export function drawDiagram(source: string): Promise<Drawn> {
  const drawn = queue.then(async (): Promise<Drawn> => {
    try {
      const mermaid = await loaded();
      const { svg } = await mermaid.render(`kb-diagram-${++drawings}`, source);
      return { svg };
    } catch (error) {
      return { error: error instanceof Error ? error.message : String(error) };
    }
  });
  queue = drawn;
  return drawn;
}

/** `svg` drawn as a PNG picture, a "data:image/png;base64," address; null where the page cannot draw it. */
export async function pngOf(svg: string): Promise<string | null> {
  const picture = new Image();
  picture.src = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
  try {
    await picture.decode();
    // Twice the drawing's size, for a sharp picture on a printed page.
    const scale = 2;
    const canvas = document.createElement("canvas");
    canvas.width = Math.max(1, Math.ceil(picture.naturalWidth * scale));
    canvas.height = Math.max(1, Math.ceil(picture.naturalHeight * scale));
    const context = canvas.getContext("2d");
    if (!context) return null;
    context.fillStyle = "#ffffff";
    context.fillRect(0, 0, canvas.width, canvas.height);
    context.drawImage(picture, 0, 0, canvas.width, canvas.height);
    return canvas.toDataURL("image/png");
  } catch {
    return null;
  }
}
