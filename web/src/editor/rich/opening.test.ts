// A long text's first stretch and its rest, built apart, give the blocks of the whole text
// built at once, wherever the stretch's end falls among its constructs.
import { describe, expect, it } from "vitest";
import { blocksInSteps, buildBlocks } from "./build";
import { opening, Rest } from "./opening";

// Paragraphs of about 40 characters up to `units`, then `tail`.
function long(units: number, tail = "", lead = ""): string {
  const parts = [lead];
  for (let index = 0, length = lead.length; length < units; index++) {
    parts.push(`Paragraph ${index} of a long text, long enough.`);
    length += parts.at(-1)!.length + 2;
  }
  return `${parts.join("\n\n")}\n\n${tail}`;
}

const noPause = () => Promise.resolve();

describe("a long text's opening", () => {
  // Around 64 KiB, where the stretch ends, stands a construct that a cut inside would break;
  // the whole text is over the 256 KiB a text must pass to open in two parts.
  const crossing = (construct: string) => long(65_000, `${construct}\n\n${long(300_000)}`);
  const fence = "```\ncode\n\n\nmore code\n" + "line of code\n".repeat(400) + "```";
  const list = Array.from({ length: 300 }, (_, index) => `- item ${index}\n\n  continued ${index}`).join("\n\n");
  const cases: Array<[string, string]> = [
    ["paragraphs", long(400_000)],
    ["a fence with blank lines across the stretch's end", crossing(fence)],
    ["a loose list across it", crossing(list)],
    ["a quote across it", crossing(Array.from({ length: 400 }, (_, index) => `> quoted ${index}\n>`).join("\n"))],
    ["an HTML block with blank lines", crossing(`<div>\n\n${"<p>inside</p>\n\n".repeat(300)}</div>`)],
    ["a setext heading and a table", crossing(`Title\n=====\n\n| a | b |\n|---|---|\n${"| 1 | 2 |\n".repeat(3_000)}`)],
    ["front matter at the start", long(400_000, "", "---\ntitle: T\n---")],
    ["what reads as front matter where the rest begins", long(65_530, `---\nnot: front matter\n---\n\n${long(300_000)}`)],
  ];

  it.each(cases)("gives the whole text's blocks for %s", async (_name, text) => {
    const first = opening(text);
    expect(first).not.toBeNull();
    expect(first!.text + first!.rest).toBe(text);
    expect(first!.text.length).toBeLessThanOrEqual(65_536);
    const rest = await blocksInSteps(first!.rest, noPause, { atStart: false });
    const whole = buildBlocks(text);
    const shift = first!.text.length;
    expect([...first!.blocks.ranges, ...rest.ranges.map((range) => ({ from: range.from + shift, to: range.to + shift }))]).toEqual(whole.ranges);
    const blocks = [...first!.blocks.blocks, ...rest.blocks];
    expect(blocks.every((block, index) => block.eq(whole.blocks[index]!))).toBe(true);
  });

  it.each([
    ["a text of 256 KiB", "x".repeat(100) + "\n\n" + "y".repeat(262_042)],
    ["a first stretch with no blank line before a block", `${"word ".repeat(60_000)}\n\n${long(300_000)}`],
    ["front matter longer than the first stretch", `---\n${"key: value\n\n".repeat(7_000)}---\n\n${long(300_000)}`],
  ])("opens %s whole", (_name, text) => {
    expect(opening(text)).toBeNull();
  });
});

describe("the rest of a long text", () => {
  it("builds again from a new text given meanwhile, and joins the last one only", async () => {
    const joined: string[] = [];
    let pauses = 0;
    const rest = new Rest(
      long(400_000),
      async () => {
        // The first build is well under way when its text changes.
        if (++pauses === 2) rest.retext("# Changed\n\nbody");
        await new Promise((resolve) => setTimeout(resolve));
      },
      () => ({ shown: 0, definitions: new Map() }),
      (blocks, text) => joined.push(`${text}:${blocks.blocks.length}`),
    );
    await rest.joined;
    expect(joined).toEqual(["# Changed\n\nbody:2"]);
  });

  it("joins a long rest in stretches as long as what is shown, each beginning a block", async () => {
    const text = long(1_500_000);
    const joined: Array<{ text: string; blocks: number; last: boolean }> = [];
    let shown = 65_536;
    const rest = new Rest(
      text,
      () => Promise.resolve(),
      () => ({ shown, definitions: new Map() }),
      (blocks, stretch, last) => {
        joined.push({ text: stretch, blocks: blocks.blocks.length, last });
        shown += stretch.length;
      },
    );
    await rest.joined;
    expect(joined.map((stretch) => stretch.text).join("")).toBe(text);
    expect(joined.map((stretch) => stretch.last)).toEqual([...Array(joined.length - 1).fill(false), true]);
    expect(joined.length).toBeGreaterThan(2);
    expect(joined.length).toBeLessThan(6);
    expect(joined.slice(1).every((stretch) => stretch.text.startsWith("Paragraph"))).toBe(true);
    expect(joined.reduce((sum, stretch) => sum + stretch.blocks, 0)).toBe(buildBlocks(text).blocks.length);
  });

  it("joins nothing once stopped", async () => {
    const joined: string[] = [];
    const rest = new Rest(
      long(400_000),
      () => new Promise((resolve) => setTimeout(resolve)),
      () => ({ shown: 0, definitions: new Map() }),
      () => joined.push("joined"),
    );
    rest.stop();
    await rest.joined;
    expect(joined).toEqual([]);
  });
});
