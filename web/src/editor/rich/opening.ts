// A long text opens on its first stretch: the writing view shows the blocks of about its
// first 64 KiB at once, editable, while the rest is built in the background in stretches
// that join it one after the other. Building 10 MiB takes seconds; its first screen should
// not, and each stretch is about as long as what is shown, so that the text grows by a few
// steps only, each costing the view a walk of its document.
//
// A stretch ends where a top-level block begins after a blank line. The blocks before such
// a place are closed, whatever follows, and the text after it begins a block in the whole
// text's parse as in its own, so the parts built apart give the whole text's blocks.
import { blocksInSteps, type Blocks, buildBlocks } from "./build";
import type { Definition } from "./definitions";

// Texts up to this many UTF-16 units are built whole before they show: about 0.2 s.
const WHOLE = 262_144;
// About how much of a longer text shows first.
const FIRST = 65_536;

export interface Opening {
  /** The first stretch of the text. */
  text: string;
  /** Its blocks. */
  blocks: Blocks;
  /** The text after it. */
  rest: string;
}

// The whole lines of `text` up to about `units`: a line cut short may read as another kind of block.
const windowOf = (text: string, units: number) => (text.length <= units ? text : text.slice(0, text.lastIndexOf("\n", units) + 1));

// The stretch of `text` whose blocks `built` of its window begin, up to the last top-level
// block after a blank line (left out, as the window may cut it short); null when there is none.
function stretchOf(text: string, { blocks, ranges }: Blocks): Opening | null {
  for (let k = ranges.length - 1; k >= 1; k--) {
    const cut = ranges[k]!.from;
    if (/\n[ \t]*\n/.test(text.slice(ranges[k - 1]!.to, cut))) {
      return { text: text.slice(0, cut), blocks: { blocks: blocks.slice(0, k), ranges: ranges.slice(0, k) }, rest: text.slice(cut) };
    }
  }
  return null;
}

/**
 * The first stretch of `text` and the rest after it; null for a text short enough to build
 * whole, or with no blank line before a block in its first stretch.
 */
export function opening(text: string): Opening | null {
  if (text.length <= WHOLE) return null;
  const built = buildBlocks(windowOf(text, FIRST));
  // Front matter must end inside the stretch, or the stretch cannot tell that it is any.
  if (/^(?:---|\+\+\+)/.test(text) && built.blocks[0]?.attrs["kind"] !== "FrontMatter") return null;
  return stretchOf(text, built);
}

// Thrown into a build whose text changed meanwhile, or that is no longer wanted.
const STALE = Symbol("stale");

/**
 * The rest of a long text, built in stretches after its first one, in steps (`pause`
 * between them, as `blocksInSteps` takes it), each handed to `join` once built with the
 * definitions of what stands before it; `shown` says how long that is. A rest changed
 * meanwhile is built again from its new text.
 */
export class Rest {
  private generation = 0;
  private stopped = false;
  /** Resolves once the whole rest is joined or the build is stopped; rejects as `pause` does. */
  readonly joined: Promise<void>;

  constructor(
    private text: string,
    private readonly pause: () => Promise<void>,
    private readonly before: () => { shown: number; definitions: ReadonlyMap<string, Definition> },
    private readonly join: (blocks: Blocks, text: string, last: boolean) => void,
  ) {
    // Begun after the caller has the object, which `join` may then find in place.
    this.joined = Promise.resolve().then(() => this.run());
  }

  /** The rest's text as it stands. */
  get current(): string {
    return this.text;
  }

  /** Takes the rest's new text: the stretch being built is built again. */
  retext(text: string): void {
    this.text = text;
    this.generation++;
  }

  /** Stops the build; nothing more is joined. */
  stop(): void {
    this.stopped = true;
    this.generation++;
  }

  private async run(): Promise<void> {
    // A stretch with no place to end in its window is built again in a window twice as long.
    let longer = 1;
    while (!this.stopped) {
      const generation = this.generation;
      const text = this.text;
      const pause = async () => {
        await this.pause();
        if (generation !== this.generation) throw STALE;
      };
      const { shown, definitions } = this.before();
      const window = windowOf(text, Math.max(WHOLE, shown) * longer);
      try {
        const built = await blocksInSteps(window, pause, { definitions, atStart: false });
        if (generation !== this.generation) continue;
        const stretch = window === text ? { text, blocks: built, rest: "" } : stretchOf(text, built);
        if (!stretch) {
          longer *= 2;
          continue;
        }
        longer = 1;
        this.text = stretch.rest;
        this.join(stretch.blocks, stretch.text, stretch.rest === "");
        if (stretch.rest === "") return;
      } catch (error) {
        if (error !== STALE) throw error;
      }
    }
  }
}
