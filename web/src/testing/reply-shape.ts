// The shapes of the core's replies as tools/request_types writes them from the core's reply
// declarations (reply-shapes.gen.ts), and the check of one reply against its kind's shape
// that the contract test runs on the replies of the core and of the fake core alike.
import type { Replies } from "../services/replies";
import { RECORDS, REPLY_SHAPES } from "./reply-shapes.gen";

/** A value of its own: "true" is that value alone, "error" an error object, "message" a
 * message object, "json" any value. */
export type Word = "string" | "number" | "boolean" | "null" | "true" | "error" | "message" | "json";

export type Shape =
  Word | { nullable: Shape } | { list: Shape } | { map: Shape } | { pair: [Shape, Shape] } | { names: string[] } | { record: string } | { either: Shape[] };

/** Each record's members by name; a name ending in "?" may be left out. */
export type Records = Record<string, Record<string, Shape>>;

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);

function what(value: unknown): string {
  if (value === null) return "null";
  return Array.isArray(value) ? "an array" : typeof value;
}

function wordDepartures(word: Word, value: unknown, at: string): string[] {
  const fits: Record<Word, () => boolean> = {
    string: () => typeof value === "string",
    number: () => typeof value === "number",
    boolean: () => typeof value === "boolean",
    null: () => value === null,
    true: () => value === true,
    error: () => isObject(value) && typeof value["code"] === "string",
    message: () => isObject(value) && typeof value["key"] === "string",
    json: () => true,
  };
  return fits[word]() ? [] : [`${at}: expected ${word}, found ${what(value)}`];
}

function recordDepartures(name: string, value: unknown, at: string): string[] {
  const members = RECORDS[name];
  if (!members) return [`${at}: the table has no record ${name}`];
  if (!isObject(value)) return [`${at}: expected the record ${name}, found ${what(value)}`];
  const out: string[] = [];
  const declared = new Set<string>();
  for (const [member, shape] of Object.entries(members)) {
    const optional = member.endsWith("?");
    const field = optional ? member.slice(0, -1) : member;
    declared.add(field);
    if (field in value) out.push(...shapeDepartures(shape, value[field], `${at}.${field}`));
    else if (!optional) out.push(`${at}.${field}: missing from ${name}`);
  }
  for (const field of Object.keys(value)) {
    if (!declared.has(field)) out.push(`${at}.${field}: not a member of ${name}`);
  }
  return out;
}

function shapeDepartures(shape: Shape, value: unknown, at: string): string[] {
  if (typeof shape === "string") return wordDepartures(shape, value, at);
  if ("nullable" in shape) return value === null ? [] : shapeDepartures(shape.nullable, value, at);
  if ("list" in shape) {
    if (!Array.isArray(value)) return [`${at}: expected an array, found ${what(value)}`];
    return value.flatMap((item, index) => shapeDepartures(shape.list, item, `${at}[${index}]`));
  }
  if ("map" in shape) {
    if (!isObject(value)) return [`${at}: expected an object, found ${what(value)}`];
    return Object.entries(value).flatMap(([name, item]) => shapeDepartures(shape.map, item, `${at}[${JSON.stringify(name)}]`));
  }
  if ("pair" in shape) {
    if (!Array.isArray(value) || value.length !== 2) return [`${at}: expected a pair, found ${what(value)}`];
    return [...shapeDepartures(shape.pair[0], value[0], `${at}[0]`), ...shapeDepartures(shape.pair[1], value[1], `${at}[1]`)];
  }
  if ("names" in shape) {
    return typeof value === "string" && shape.names.includes(value) ? [] : [`${at}: expected one of ${shape.names.join(", ")}, found ${JSON.stringify(value)}`];
  }
  if ("either" in shape) {
    const each = shape.either.map((alternative) => shapeDepartures(alternative, value, at));
    return each.some((found) => found.length === 0) ? [] : each.flat();
  }
  return recordDepartures(shape.record, value, at);
}

/** Where a reply of `kind` departs from its declared shape, one line per departure
 * ("{kind}.{path}: {what}"); none for a reply that fits. */
export function departures(kind: keyof Replies, reply: unknown): string[] {
  return shapeDepartures(REPLY_SHAPES[kind], reply, kind);
}
