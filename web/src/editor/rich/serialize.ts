// From the writing view's nodes back to Markdown, with the markup each node recorded.
// Only blocks the writer changed are written this way; the others keep their bytes.
import type { Mark, Node } from "prosemirror-model";

// Text typed as text, escaped where it would start markup: a backslash, code ticks,
// brackets and angle brackets always, and in a table cell the pipe; "*" and "_" unless
// white space stands on both sides, or, for "_", letters or digits do.
function escapeText(text: string, inCell: boolean): string {
  return text.replace(inCell ? /[\\`[\]<*_|]/g : /[\\`[\]<*_]/g, (char, at: number) => {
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
    case "table":
      return table(node).split("\n");
    case "blockquote": {
      const marker = node.attrs["marker"] as string;
      const quoted = (line: string) => (line ? `> ${line}` : ">");
      const inner = blocks(node, quoted, false);
      return marker ? [...marker.split("\n").map(quoted), ...inner] : inner;
    }
    case "footnote":
      return blocks(node, (line) => line, false).map((line, index) =>
        index === 0 ? (node.attrs["open"] as string) + line : line ? `    ${line}` : "",
      );
    case "toc":
      return [node.attrs["source"] as string];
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

// A table: its rows with what stands between them, the alignment row after the first.
function table(node: Node): string {
  let out = "";
  node.forEach((row, _offset, index) => {
    if (index > 0) out += row.attrs["before"];
    row.forEach((cell) => {
      out += cell.attrs["open"] + inline(cell, true);
    });
    out += row.attrs["close"];
    if (index === 0) out += node.attrs["delimiter"];
  });
  return out;
}

const opening = (mark: Mark): string => (mark.type.name === "link" ? "[" : mark.attrs["marker"]);
const closing = (mark: Mark): string => (mark.type.name === "link" ? mark.attrs["close"] : mark.attrs["marker"]);

// The Markdown of an inline atom: its source, or for a task box one written as it now is.
function atom(node: Node): string {
  if (node.type.name !== "task_marker") return node.attrs["source"];
  const source = node.attrs["source"] as string;
  const checked = node.attrs["checked"] as boolean;
  if (/^\[[xX]\]$/.test(source) === checked) return source;
  return checked ? "[x]" : "[ ]";
}

/** The inline content of a textblock as Markdown; in a table cell pipes are escaped. */
export function inline(node: Node, inCell = false): string {
  let out = "";
  let open: Mark[] = [];
  node.forEach((child) => {
    const marks = child.marks;
    // Marks stay open from the outermost in while the child carries them; the rest close,
    // innermost first, and the child's other marks open.
    let keep = 0;
    while (keep < open.length && open[keep]!.isInSet(marks)) keep++;
    for (let i = open.length - 1; i >= keep; i--) out += closing(open[i]!);
    open = open.slice(0, keep);
    for (const mark of marks) {
      if (mark.isInSet(open)) continue;
      out += opening(mark);
      open.push(mark);
    }
    if (child.isText) {
      const code = marks.some((m) => m.type.name === "code");
      out += code ? child.text : escapeText(child.text ?? "", inCell);
    } else {
      out += atom(child);
    }
  });
  for (let i = open.length - 1; i >= 0; i--) out += closing(open[i]!);
  return out;
}
