// HTML pasted or dropped from a browser or an office program, as Markdown the views read.
// The HTML is made safe first: scripts, styles, embedded documents and event handlers go,
// and so do links to anything but the web, mail and relative places. Then the office
// programs' habits are undone (a document wrapped in a bold that is not bold, emphasis
// written as inline styles, tables with no header row) and the rest is converted with
// the tables, task lists and strikethrough of the dialect.
import { gfm } from "@joplin/turndown-plugin-gfm";
import TurndownService from "turndown";
import { linkClose } from "../rich/links";

// Elements with no text of the document in them: they go with all they hold. (A table's
// column widths, too, stand between it and its first row.)
const DROPPED = [
  "script",
  "style",
  "noscript",
  "template",
  "iframe",
  "frame",
  "frameset",
  "object",
  "embed",
  "applet",
  "link",
  "meta",
  "base",
  "title",
  "svg",
  "math",
  "canvas",
  "audio",
  "video",
  "select",
  "textarea",
  "button",
  "colgroup",
  "col",
].join(",");

// Attributes that hold an address.
const ADDRESSES = new Set(["href", "src", "cite", "action", "formaction", "background", "poster", "xlink:href"]);

// The schemes kept; an address with no scheme is relative and kept too.
const SAFE_SCHEME = /^(?:https?|mailto|tel|ftp):/i;
const PICTURE_DATA = /^data:image\/(?:png|jpeg|gif|webp)[;,]/i;

/** Whether `address` may stay: a web, mail or relative one, or for a picture the data of one. */
export function safeAddress(address: string, picture: boolean): boolean {
  // Browsers read an address with its controls and white space taken out.
  const read = address.replace(/[\u0000-\u0020\u007f]/g, "");
  if (!/^[a-z][a-z0-9+.-]*:/i.test(read)) return true;
  return SAFE_SCHEME.test(read) || (picture && PICTURE_DATA.test(read));
}

// What an inline style says in markup of its own, where no markup around says it already:
// the office programs write emphasis so.
function styledEmphasis(element: HTMLElement): string[] {
  const style = element.style;
  const tags: string[] = [];
  const inside = (selector: string) => element.closest(selector) !== null;
  if ((style.fontWeight === "bold" || Number(style.fontWeight) >= 600) && !inside("b, strong")) tags.push("strong");
  if (style.fontStyle === "italic" && !inside("i, em")) tags.push("em");
  if (/line-through/.test(`${style.textDecoration} ${style.textDecorationLine}`) && !inside("s, del, strike")) tags.push("s");
  return tags;
}

const isNormalWeight = (element: HTMLElement) => element.style.fontWeight === "normal" || element.style.fontWeight === "400";

/** Makes `root` safe in place and puts what its styles say into markup (see the top). */
function sanitise(root: HTMLElement): void {
  for (const element of root.querySelectorAll(DROPPED)) element.remove();
  for (const element of [...root.querySelectorAll<HTMLElement>("*")]) {
    // A bold that says it is not bold holds a whole copied document.
    if ((element.tagName === "B" || element.tagName === "STRONG") && isNormalWeight(element)) {
      element.replaceWith(...element.childNodes);
      continue;
    }
    if (element.tagName === "SPAN" && !element.closest("h1, h2, h3, h4, h5, h6, th, pre, code")) {
      for (const tag of styledEmphasis(element)) {
        const wrapper = element.ownerDocument.createElement(tag);
        wrapper.append(...element.childNodes);
        element.append(wrapper);
      }
    }
    if ((element.tagName === "TD" || element.tagName === "TH") && element.style.textAlign && !element.hasAttribute("align")) {
      element.setAttribute("align", element.style.textAlign);
    }
    for (const { name, value } of [...element.attributes]) {
      const lower = name.toLowerCase();
      const unsafe =
        lower.startsWith("on") || lower === "style" || lower === "srcset" || (ADDRESSES.has(lower) && !safeAddress(value, element.tagName === "IMG"));
      if (unsafe) element.removeAttribute(name);
    }
  }
  // White space between a table's rows and cells is no content of it, and would count as cells.
  for (const part of root.querySelectorAll("table, thead, tbody, tfoot, tr")) {
    for (const child of [...part.childNodes]) if (child.nodeType === 3 && child.textContent!.trim() === "") child.remove();
  }
  // A table without a header row gets its first row as one, as the dialect needs one.
  for (const table of root.querySelectorAll("table")) {
    const first = table.rows[0];
    if (!first || table.querySelector("th")) continue;
    for (const cell of [...first.cells]) {
      const header = cell.ownerDocument.createElement("th");
      for (const { name, value } of [...cell.attributes]) header.setAttribute(name, value);
      header.append(...cell.childNodes);
      cell.replaceWith(header);
    }
  }
}

let service: TurndownService | null = null;

function converter(): TurndownService {
  if (service) return service;
  service = new TurndownService({
    headingStyle: "atx",
    hr: "---",
    bulletListMarker: "-",
    codeBlockStyle: "fenced",
    emDelimiter: "*",
    strongDelimiter: "**",
    br: "\\",
  });
  service.use(gfm);
  // Text escaped as the converter escapes it, but for its brackets: a "[" only where a "]"
  // follows it (a link's text or a task's box could start there), a "]" only in a link's
  // text, where it would end it.
  const escape = service.escape.bind(service);
  service.escape = (text) =>
    escape(text)
      .replace(/\\([[\]])/g, "$1")
      .replace(/\[(?=[^\]]*\])/g, "\\[");
  service.addRule("link", {
    filter: (node) => node.nodeName === "A" && !!node.getAttribute("href"),
    replacement: (content, node) => {
      const link = node as HTMLElement;
      return `[${content.replace(/(?<!\\)\]/g, "\\]")}${linkClose(link.getAttribute("href")!, link.getAttribute("title") ?? "")}`;
    },
  });
  // List items with one space after the marker, their lines under their text.
  service.addRule("listItem", {
    filter: "li",
    replacement(content, node) {
      const parent = node.parentNode as HTMLElement;
      let marker = "- ";
      if (parent.nodeName === "OL") {
        const start = Number.parseInt(parent.getAttribute("start") ?? "1", 10);
        marker = `${(Number.isNaN(start) ? 1 : start) + [...parent.children].indexOf(node)}. `;
      }
      // An item of one paragraph keeps the list tight; one of several blocks makes it loose.
      const text = content.replace(/^\n+/, "").replace(/\n+$/, (end) => (/\n\n/.test(content.trim()) ? end.slice(0, 1) : ""));
      // A task's box stands before the text with one space, whatever space the page had.
      const body = text.replace(/^(\[[ xX]\]) {2,}/, "$1 ");
      return marker + body.replace(/\n/g, `\n${" ".repeat(marker.length)}`) + (node.nextSibling ? "\n" : "");
    },
  });
  service.addRule("highlight", {
    filter: "mark",
    replacement: (content) => (content ? `==${content}==` : ""),
  });
  return service;
}

/**
 * The Markdown of `html`, made safe and converted (see the top); lines of white space only
 * are empty, and no more than one blank line stands anywhere.
 */
export function htmlToMarkdown(html: string): string {
  const page = new DOMParser().parseFromString(html, "text/html");
  sanitise(page.body);
  return (
    converter()
      .turndown(page.body)
      // A table kept as HTML comes in a wrapper of the converter's own.
      .replace(/<div class="[\w-]*table-wrapper">(<table[^]*?<\/table>)<\/div>/g, "$1")
      .replace(/^[ \t\u00a0]+$/gm, "")
      .replace(/\n{3,}/g, "\n\n")
      .trim()
  );
}
