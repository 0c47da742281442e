// HTML written in a document, drawn in the writing view as the core's HTML import keeps it:
// only the elements of its allow-list (the others give way to their content; script and
// style go with theirs), only their allowed attributes, addresses only relative or with a
// scheme of the list, no comments. The text is parsed in a document of its own, which runs
// nothing and loads nothing; only what passes is made in the page.

const KEPT_ELEMENTS = new Set(
  (
    "a abbr acronym area article aside b bdi bdo blockquote br caption center cite code col colgroup data dd del details " +
    "dfn div dl dt em figcaption figure footer h1 h2 h3 h4 h5 h6 header hgroup hr i img ins kbd li map mark nav ol p pre " +
    "q rp rt rtc ruby s samp small span strike strong sub summary sup table tbody td th thead time tr tt u ul var wbr input"
  ).split(" "),
);
const DROPPED_ELEMENTS = new Set(["script", "style"]);
const URL_SCHEMES = new Set(
  "bitcoin ftp ftps geo http https im irc ircs magnet mailto mms mx news nntp openpgp4fpr sip sms smsto ssh tel url webcal wtai xmpp".split(" "),
);
const ALIGNED = ["align", "char", "charoff"];
const KEPT_ATTRIBUTES: Readonly<Record<string, readonly string[]>> = {
  a: ["href", "hreflang"],
  bdo: ["dir"],
  blockquote: ["cite"],
  col: [...ALIGNED, "span"],
  colgroup: [...ALIGNED, "span"],
  del: ["cite", "datetime"],
  ins: ["cite", "datetime"],
  hr: ["align", "size", "width"],
  img: ["align", "alt", "height", "src", "width"],
  ol: ["start"],
  q: ["cite"],
  table: [...ALIGNED, "summary"],
  tbody: ALIGNED,
  tfoot: ALIGNED,
  thead: ALIGNED,
  tr: ALIGNED,
  td: [...ALIGNED, "colspan", "headers", "rowspan"],
  th: [...ALIGNED, "colspan", "headers", "rowspan", "scope"],
  input: ["type", "checked"],
  code: ["class"],
};

/**
 * The scheme of `url` in lower case as a browser reads it (C0 controls and spaces at the
 * ends and every tab and line break left out), or null for a relative address.
 */
export function urlScheme(url: string): string | null {
  // eslint-disable-next-line no-control-regex
  const bare = url.replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, "").replace(/[\t\n\r]/g, "");
  return /^([A-Za-z][A-Za-z0-9+.-]*):/.exec(bare)?.[1]?.toLowerCase() ?? null;
}

/** Whether an address may stand in a link or picture: relative, or with a scheme of the list. */
export function allowedUrl(url: string): boolean {
  const scheme = urlScheme(url);
  return scheme === null || URL_SCHEMES.has(scheme);
}

function attributeKept(element: string, name: string, value: string): boolean {
  if (!(name === "lang" || name === "title" || KEPT_ATTRIBUTES[element]?.includes(name))) return false;
  return name === "href" || name === "src" ? allowedUrl(value) : true;
}

// The copy of `from`'s children that passes, put into `to` (an element of the page).
function copyInto(from: Node, to: Node): void {
  const page = to.ownerDocument ?? document;
  // Each frame: the node whose children are copied, the next child, and where they go.
  const stack: Array<{ node: Node; next: ChildNode | null; into: Node }> = [{ node: from, next: from.firstChild, into: to }];
  while (stack.length > 0) {
    const frame = stack[stack.length - 1]!;
    const child = frame.next;
    if (!child) {
      stack.pop();
      continue;
    }
    frame.next = child.nextSibling;
    if (child.nodeType === 3 || child.nodeType === 4) {
      frame.into.appendChild(page.createTextNode(child.textContent ?? ""));
      continue;
    }
    if (child.nodeType !== 1) continue;
    const element = child as Element;
    const html = element.namespaceURI === "http://www.w3.org/1999/xhtml";
    const name = element.localName;
    if (html && DROPPED_ELEMENTS.has(name)) continue;
    // A template's content stands apart from its children.
    const content = name === "template" ? (element as HTMLTemplateElement).content : element;
    if (!(html && KEPT_ELEMENTS.has(name))) {
      stack.push({ node: content, next: content.firstChild, into: frame.into });
      continue;
    }
    const made = page.createElement(name);
    for (const { name: attribute, value } of Array.from(element.attributes)) {
      if (attributeKept(name, attribute, value)) made.setAttribute(attribute, value);
    }
    // A box drawn from the document's HTML takes no clicks of its own.
    if (name === "input") made.setAttribute("disabled", "");
    frame.into.appendChild(made);
    stack.push({ node: content, next: content.firstChild, into: made });
  }
}

/**
 * The HTML `html` as the page's elements, cleaned as the core's HTML import cleans it. Links
 * and pictures keep their allowed addresses; a picture the page may not load (the page
 * loads only web and data addresses) shows its alternative text.
 */
export function sanitizedHtml(html: string): DocumentFragment {
  const parsed = new DOMParser().parseFromString(`<!doctype html><body>${html}`, "text/html");
  const fragment = document.createDocumentFragment();
  copyInto(parsed.body, fragment);
  for (const img of Array.from(fragment.querySelectorAll("img"))) {
    const scheme = urlScheme(img.getAttribute("src") ?? "");
    if (scheme === "http" || scheme === "https" || scheme === "data") continue;
    img.replaceWith(document.createTextNode(img.getAttribute("alt") ?? ""));
  }
  return fragment;
}
