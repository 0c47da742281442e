// A long text opens on its first stretch: the writing view shows the blocks of about its
// first 64 KiB at once, editable, while the rest is built in the background and joined
// after them in one step. Building 10 MiB takes seconds; its first screen should not.
//
// The stretch ends where a top-level block begins after a blank line. The blocks before
// such a place are closed, whatever follows, and the text after it begins a block in the
// whole text's parse as in its own, so the two parts built apart give the whole text's blocks.
import { blocksInSteps, type Blocks, buildBlocks, type BuildContext } from "./build";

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

/**
 * The first stretch of `text` and the rest after it; null for a text short enough to build
 * whole, or with no blank line before a block in its first stretch.
 */
export function opening(text: string): Opening | null {
  if (text.length <= WHOLE) return null;
  // Whole lines only: a line cut short may read as another kind of block.
  const end = text.lastIndexOf("\n", FIRST) + 1;
  const { blocks, ranges } = buildBlocks(text.slice(0, end));
  // Front matter must end inside the stretch, or the stretch cannot tell that it is any.
  if (/^(?:---|\+\+\+)/.test(text) && blocks[0]?.attrs["kind"] !== "FrontMatter") return null;
  for (let k = ranges.length - 1; k >= 1; k--) {
    const cut = ranges[k]!.from;
    if (/\n[ \t]*\n/.test(text.slice(ranges[k - 1]!.to, cut))) {
      return { text: text.slice(0, cut), blocks: { blocks: blocks.slice(0, k), ranges: ranges.slice(0, k) }, rest: text.slice(cut) };
    }
  }
  return null;
}

// Thrown into a build whose text changed meanwhile, or that is no longer wanted.
const STALE = Symbol("stale");

/**
 * The rest of a long text, built in steps after its first stretch (`pause` between them, as
 * `blocksInSteps` takes it) and handed to `join` once built. A rest changed meanwhile is
 * built again from its new text.
 */
export class Rest {
  private generation = 0;
  private stopped = false;
  /** Resolves once the rest is joined or the build is stopped; rejects as `pause` does. */
  readonly joined: Promise<void>;

  constructor(
    private text: string,
    private readonly pause: () => Promise<void>,
    private readonly context: () => BuildContext,
    private readonly join: (blocks: Blocks, text: string) => void,
  ) {
    // Begun after the caller has the object, which `join` may then find in place.
    this.joined = Promise.resolve().then(() => this.run());
  }

  /** The rest's text as it stands. */
  get current(): string {
    return this.text;
  }

  /** Takes the rest's new text: the build begins again. */
  retext(text: string): void {
    this.text = text;
    this.generation++;
  }

  /** Stops the build; nothing is joined. */
  stop(): void {
    this.stopped = true;
    this.generation++;
  }

  private async run(): Promise<void> {
    while (!this.stopped) {
      const generation = this.generation;
      const text = this.text;
      const pause = async () => {
        await this.pause();
        if (generation !== this.generation) throw STALE;
      };
      try {
        const blocks = await blocksInSteps(text, pause, { ...this.context(), atStart: false });
        if (generation === this.generation) return this.join(blocks, text);
      } catch (error) {
        if (error !== STALE) throw error;
      }
    }
  }
}
