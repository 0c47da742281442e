// The Markdown of a picture link, written so that any stored name reads back as itself.

/** The alternative text as written between the brackets: brackets and backslashes escaped. */
export function altText(alt: string): string {
  return alt.replace(/[\\[\]]/g, (c) => `\\${c}`);
}

/**
 * A destination as written: bare when it holds nothing a bare one cannot, else in angle
 * brackets, with the angle brackets inside percent-escaped.
 */
export function destination(src: string): string {
  if (src !== "" && !/[\s()<>\\]/.test(src)) return src;
  return `<${src.replace(/>/g, "%3E").replace(/</g, "%3C")}>`;
}

/** `![alt](src)` from the plain alternative text. */
export function imageMarkdown(alt: string, src: string): string {
  return writtenImage(altText(alt), src);
}

/**
 * An image from its alternative text and title as already written (escapes kept) and the
 * destination to write; the title goes in double quotes, or single ones when it holds one.
 */
export function writtenImage(alt: string, src: string, title = ""): string {
  const quote = title.includes('"') ? "'" : '"';
  return `![${alt}](${destination(src)}${title ? ` ${quote}${title}${quote}` : ""})`;
}

/** The links of stored pictures side by side, each named by its file name. */
export function picturesMarkdown(assets: ReadonlyArray<{ name: string; src: string }>): string {
  return assets.map((asset) => imageMarkdown(asset.name, asset.src)).join(" ");
}

/** The destination as an image's `src` reads it: without its angle brackets. */
export function writtenSrc(src: string): string {
  return destination(src).replace(/^<(.*)>$/, "$1");
}
