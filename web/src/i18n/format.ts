// Filling an interface text: placeholders are written {{name}}; a name without a
// parameter stays as written, so a missing parameter shows rather than vanishing.

/** Looks an interface text up in the current language; undefined when it has none. */
export type Lookup = (key: string) => string | undefined;

export function fill(text: string, params: Readonly<Record<string, string>>): string {
  return text.replace(/\{\{([A-Za-z0-9_]+)\}\}/g, (whole, name: string) => (Object.hasOwn(params, name) ? (params[name] as string) : whole));
}

/** The placeholder names of a text, in order of first appearance. */
export function placeholders(text: string): string[] {
  const names: string[] = [];
  for (const match of text.matchAll(/\{\{([A-Za-z0-9_]+)\}\}/g)) {
    const name = match[1] as string;
    if (!names.includes(name)) names.push(name);
  }
  return names;
}
