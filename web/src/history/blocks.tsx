// A comparison of two texts shown block by block: each block names what became of it
// (unchanged, removed, changed, added), may carry an action beside that name, and shows its
// text with the stretches that differ marked, struck through where they were taken out
// and underlined where they were put in. The history panel and the conflict dialog show
// their comparisons through it.
import type { ComponentChildren } from "preact";
import { t } from "../i18n";
import "./blocks.css";

export type BlockStatus = "same" | "removed" | "changed" | "added";

/** Ranges [from, to) of a text, ascending and apart. */
export type Marks = ReadonlyArray<readonly [number, number]>;

const BLOCK_KEYS = { same: "ui.blockSame", removed: "ui.blockRemoved", changed: "ui.blockChanged", added: "ui.blockAdded" } as const;

/** `text` with its `marks` taken out ("del") or put in ("ins"). */
export function MarkedText({ text, marks = [], as = "del" }: { text: string; marks?: Marks; as?: "del" | "ins" }) {
  const Mark = as;
  const parts: ComponentChildren[] = [];
  let at = 0;
  for (const [from, to] of marks) {
    if (from > at) parts.push(text.slice(at, from));
    parts.push(<Mark key={from}>{text.slice(from, to)}</Mark>);
    at = to;
  }
  parts.push(text.slice(at));
  return (
    <div class="kb-block-text" dir="auto">
      {parts}
    </div>
  );
}

/** One block: the name of its status, `action` beside it, then its texts. */
export function ComparedBlock({ status, action, children }: { status: BlockStatus; action?: ComponentChildren; children: ComponentChildren }) {
  return (
    <div class={`kb-block kb-block-${status}`}>
      <div class="kb-block-head">
        <span>{t(BLOCK_KEYS[status])}</span>
        {action}
      </div>
      {children}
    </div>
  );
}
