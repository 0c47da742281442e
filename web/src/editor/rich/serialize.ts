// From the writing view's nodes back to Markdown, with the markup each node recorded.
// Only blocks the writer changed are written this way; the others keep their bytes.
import type { Mark, Node } from "prosemirror-model";

// Text typed as text, escaped where it would start markup: a backslash, code ticks,
// brackets and angle brackets always; "*" and "_" unless white space stands on both
// sides, or, for "_", letters or digits do.
function escapeText(text: string): string {
  return text.replace(/[\\`[\]<*_]/g, (char, at: number) => {
    if (char !== "*" && char !== "_") return `\\${char}`;
    const before = text[at - 1] ?? " ";
    const after = text[at + 1] ?? " ";
    if (/\s/.test(before) && /\s/.test(after)) return char;
    if (char === "_" && /[\p{L}\p{N}]/u.test(before) && /[\p{L}\p{N}]/u.test(after)) return char;
    return `\\${char}`;
  });
}

/** A top-level block's text. */
export function serializeBlock(node: Node): string {
  return lines(node, true).join("\n");
}

// The block's lines, without the prefixes of the containers around it.
function lines(node: Node, top: boolean): string[] {
  switch (node.type.name) {
    case "paragraph":
      return withPrefixes(inline(node).split("\n"), top ? (node.attrs["prefixes"] as string[]) : []);
    case "heading":
      return `${node.attrs["open"]}${inline(node)}${node.attrs["close"]}`.split("\n");
    case "code_block": {
      const close = node.attrs["close"] as string | null;
      return [node.attrs["open"] as string, ...(node.textContent ? node.textContent.split("\n") : []), ...(close === null ? [] : [close])];
    }
    case "horizontal_rule":
      return [node.attrs["source"] as string];
    case "raw_block":
      return (node.attrs["source"] as string).split("\n");
    case "blockquote":
      return blocks(node, (line) => (line ? `> ${line}` : ">"), false);
    case "bullet_list":
    case "ordered_list": {
      const out: string[] = [];
      node.forEach((item, _offset, index) => {
        if (index > 0 && node.attrs["loose"]) out.push("");
        const marker = item.attrs["marker"] as string;
        const indent = " ".repeat(marker.length);
        let first = true;
        for (const line of blocks(item, (l) => l, !node.attrs["loose"])) {
          out.push(first ? marker + line : line ? indent + line : "");
          first = false;
        }
      });
      return out;
    }
    default:
      return [node.textContent];
  }
}

// The children's lines, a blank line between two of them (none in a tight list item),
// each line passed through `prefix`.
function blocks(node: Node, prefix: (line: string) => string, tight: boolean): string[] {
  const out: string[] = [];
  node.forEach((child, _offset, index) => {
    if (index > 0 && !tight) out.push(prefix(""));
    for (const line of lines(child, false)) out.push(prefix(line));
  });
  return out;
}

function withPrefixes(content: string[], prefixes: readonly string[]): string[] {
  return content.map((line, index) => (index === 0 ? line : (prefixes[index - 1] ?? "") + line));
}

/** The inline content of a textblock as Markdown. */
export function inline(node: Node): string {
  let out = "";
  let open: Mark[] = [];
  node.forEach((child) => {
    const marks = child.marks;
    // Close the marks the child does not carry, innermost first, then open its new ones.
    let keep = 0;
    while (keep < open.length && keep < marks.length && open[keep]!.eq(marks[keep]!)) keep++;
    for (let i = open.length - 1; i >= keep; i--) out += open[i]!.attrs["marker"];
    for (let i = keep; i < marks.length; i++) out += marks[i]!.attrs["marker"];
    open = [...marks];
    if (child.isText) {
      const code = marks.some((m) => m.type.name === "code");
      out += code ? child.text : escapeText(child.text ?? "");
    } else {
      out += child.attrs["source"];
    }
  });
  for (let i = open.length - 1; i >= 0; i--) out += open[i]!.attrs["marker"];
  return out;
}
