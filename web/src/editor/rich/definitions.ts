// Link definitions ("[label]: destination "title"") and the references that name them
// ("[text][label]", "[text][]", "[text]", and the same after "!" for pictures), read as the
// reader reads them: labels compared case folded, their white space one space.

export interface Definition {
  href: string;
  title: string;
}

/** A link label as labels are compared. */
export const labelKey = (label: string) => label.trim().replace(/\s+/g, " ").toLowerCase();

const DEFINITION =
  /^ {0,3}\[((?:\\.|[^\\\]])+)\]:[ \t]*\n?[ \t]*(<(?:\\.|[^\\<>\n])*>|\S+)(?:[ \t]*\n?[ \t]*("(?:\\.|[^"\\])*"|'(?:\\.|[^'\\])*'|\((?:\\.|[^()\\])*\)))?[ \t]*$/;

/** `text` with its backslash escapes taken out. */
export const unescaped = (text: string) => text.replace(/\\([!-/:-@[-`{-~])/g, "$1");

/** The label and definition of a link definition's source, or null when it is none. */
export function definitionOf(source: string): { label: string; definition: Definition } | null {
  const found = DEFINITION.exec(source.replace(/\n+$/, ""));
  if (!found) return null;
  const href = unescaped(found[2]!.replace(/^<([^]*)>$/, "$1"));
  return { label: labelKey(found[1]!), definition: { href, title: found[3] ? unescaped(found[3].slice(1, -1)) : "" } };
}

const REFERENCE = /^!?\[((?:\\.|[^\\\]])*)\](?:\[((?:\\.|[^\\\]])*)\])?$/;

/** Whether `source` is written in a reference form, named or not. */
export const isReference = (source: string) => REFERENCE.test(source);

/** The text of a reference written `source` and the definition it names in `definitions`; null when it names none there. */
export function resolved(source: string, definitions: ReadonlyMap<string, Definition>): { text: string; definition: Definition } | null {
  const parts = REFERENCE.exec(source);
  const definition = parts && definitions.get(labelKey(parts[2] || parts[1]!));
  return parts && definition ? { text: unescaped(parts[1]!), definition } : null;
}
