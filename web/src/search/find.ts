// Find and replace in one document. The core matches: the source view asks "fileSearch"
// over the text it holds, the writing view "textSearch" over its blocks, each after the
// document's earlier edits have been answered, so that the core's text is the view's. A
// plan belongs to the text it was made for; one used after the text changed is made
// again first. Replacing is the writer's own edit in the view, so it undoes like typing.
import { signal } from "@preact/signals";
import { catalogue } from "../i18n";
import type { Plan } from "../services/replies";
import { request } from "../services/request";
import type { Query } from "../services/requests.gen";
import type { OpenDocument } from "../stores/documents";
import type { SearchOptions } from "./option-toggles";
import { othersOf, type Change, type FindTarget } from "../editor/targets";

/** A plan in the view's positions, with the text it was made for. */
export interface Planned {
  matches: Array<{ from: number; to: number }>;
  changes: Change[];
  truncated: boolean;
  token: unknown;
  replacement: string | null;
  /** The query it was made for. */
  query: Query;
}

export const pattern = signal("");
export const replacement = signal("");
export const options = signal<SearchOptions>({ regex: false, caseSensitive: false, wholeWord: false });
/** The matches of the last search, and which one is current (-1 for none). */
export const planned = signal<Planned | null>(null);
export const current = signal(-1);
/** The failure of the last search or replace; null when it went well. */
export const failure = signal<unknown>(null);
/**
 * The same search in the document's other views (split view): each view counts its own
 * text, so their matches are found apart and marked too, none of them current.
 */
export const beside = signal<readonly Planned[]>([]);

/** The matches to mark in the text `token` stands for, and which is current (-1 for none). */
export function marksFor(token: unknown): { matches: Planned["matches"]; current: number } | null {
  const plan = planned.value;
  if (plan && plan.token === token) return { matches: plan.matches, current: current.value };
  const other = beside.value.find((made) => made.token === token);
  return other ? { matches: other.matches, current: -1 } : null;
}

/** Forgets the plans: no view shows marks. */
export function clear(): void {
  planned.value = null;
  current.value = -1;
  beside.value = [];
  asked += 1;
}

// Counts the searches, so that the other views' plans of an older one are not shown.
let asked = 0;

// Plans the search in the document's views other than `target`; a view whose plan fails is left unmarked.
async function markBeside(doc: OpenDocument, target: FindTarget): Promise<void> {
  const mine = ++asked;
  const others = othersOf(doc.id).filter((other) => other !== target);
  const made = others.length === 0 ? [] : await Promise.allSettled(others.map((other) => plan(doc, other, false)));
  if (mine !== asked) return;
  beside.value = made.flatMap((result) => (result.status === "fulfilled" ? [result.value] : []));
}

function query(doc: OpenDocument): Query {
  return { pattern: pattern.value, ...options.value, lang: doc.info.value.language ?? catalogue.value.language };
}

/**
 * Asks the core for the matches of `asked` (the find bar's query unless given) in
 * `target`'s text, and with `withReplacement` their changes.
 */
export async function plan(doc: OpenDocument, target: FindTarget, withReplacement: boolean, asked = query(doc)): Promise<Planned> {
  const insert = withReplacement ? replacement.value : null;
  const run = async (revision: number) => {
    const token = target.token();
    if (target.kind === "writing") {
      const segments = target.segments?.() ?? [];
      return { token, shift: 0, plan: await request("textSearch", { id: doc.id, revision, segments, query: asked, replacement: insert }) };
    }
    const { text, offset } = target.source?.() ?? { text: "", offset: 0 };
    const found = await request("fileSearch", { id: doc.id, query: asked, from: offset, to: offset + text.length, replacement: insert });
    return { token, shift: offset, plan: found };
  };
  const made = await (doc.queue ? doc.queue.after(run) : run(doc.info.value.revision));
  return { ...shifted(made.plan, made.shift, made.token, insert), query: asked };
}

/** The matches of `asked` in the whole text of `doc` (ascending offsets), after its earlier edits. */
export async function textMatches(doc: OpenDocument, asked: Query): Promise<Plan["matches"]> {
  const run = () => request("fileSearch", { id: doc.id, query: asked, from: 0, to: doc.queue?.text.length ?? 0, replacement: null });
  return (await (doc.queue ? doc.queue.after(run) : run())).matches;
}

function shifted(plan: Plan, by: number, token: unknown, insert: string | null): Omit<Planned, "query"> {
  return {
    matches: plan.matches.map((m) => ({ from: m.from - by, to: m.to - by })),
    changes: plan.changes.map((c) => ({ from: c.from - by, to: c.to - by, insert: c.insert })),
    truncated: plan.truncated,
    token,
    replacement: insert,
  };
}

// Whether queries `a` and `b` ask the same.
const same = (a: Query, b: Query) =>
  a.pattern === b.pattern && a.regex === b.regex && a.caseSensitive === b.caseSensitive && a.wholeWord === b.wholeWord && a.lang === b.lang;

// The plan when it still fits the text shown and carries the query and the replacement the
// fields hold now (a search of what was typed last may still be on its way); else a new one.
async function fresh(doc: OpenDocument, target: FindTarget, withReplacement: boolean): Promise<Planned> {
  const known = planned.value;
  const insert = withReplacement ? replacement.value : null;
  const fits = known && known.token === target.token() && same(known.query, query(doc));
  if (fits && (!withReplacement || known.replacement === insert)) return known;
  return search(doc, target, withReplacement);
}

/** Searches again and selects the first match at or after the selection's start. */
export async function search(doc: OpenDocument, target: FindTarget, withReplacement = false): Promise<Planned> {
  failure.value = null;
  const made = await plan(doc, target, withReplacement);
  show(made, target, target.selection().from);
  await markBeside(doc, target);
  return made;
}

// Makes `made` the plan and selects its first match at or after `from`, around the end.
function show(made: Planned, target: FindTarget, from: number): void {
  planned.value = made;
  const at = made.matches.findIndex((m) => m.from >= from);
  current.value = made.matches.length === 0 ? -1 : at < 0 ? 0 : at;
  const match = made.matches[current.value];
  if (match) target.select(match.from, match.to);
}

/** Selects the next match (`step` 1) or the previous one (-1), around the ends. */
export async function step(doc: OpenDocument, target: FindTarget, by: 1 | -1): Promise<void> {
  const known = planned.value;
  const made = await fresh(doc, target, false);
  const count = made.matches.length;
  // A plan made again has selected the match at the selection: forward, that is the next.
  if (count === 0 || (made !== known && by === 1)) return;
  current.value = (current.value + by + count) % count;
  const match = made.matches[current.value] as { from: number; to: number };
  target.select(match.from, match.to);
}

/** Replaces the current match, then selects the one after it. */
export async function replaceOne(doc: OpenDocument, target: FindTarget): Promise<void> {
  const made = await fresh(doc, target, true);
  const at = current.value;
  const change = made.changes[at];
  if (!change) return;
  target.change([change]);
  show(await plan(doc, target, true), target, change.from + change.insert.length);
  await markBeside(doc, target);
}

/**
 * Replaces every match in one edit. A plan cut at its limit is refused: replacing only
 * the first part of the matches would look like all of them. Answers how many.
 */
export async function replaceAll(doc: OpenDocument, target: FindTarget): Promise<number> {
  const made = await fresh(doc, target, true);
  if (made.truncated) throw new TooMany();
  if (made.changes.length > 0) target.change(made.changes);
  clear();
  return made.changes.length;
}

/** Replace all met more matches than one plan holds. */
export class TooMany extends Error {
  constructor() {
    super("too many matches");
  }
}
