// The shared case file of the text passes (core/tests/fixtures/render/cases.json), which the
// core's suite runs against its own passes: both sides must show the same text.
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { spliced } from "./characters";
import { autospace, takesMark } from "./cjk";
import { hyphenator, softHyphenEdits } from "./hyphenation";
import { rubies } from "./ruby";
import { rules } from "./rules";
import { raises } from "./superscript";
import { quoteMarks, typeset } from "./typeset";

interface Shown {
  lang: string;
  text: string;
  shows: string;
}

const cases = JSON.parse(readFileSync(new URL("../../../core/tests/fixtures/render/cases.json", import.meta.url), "utf8")) as {
  typography: Shown[];
  autospace: Shown[];
  softHyphens: Shown[];
  emphasisMarks: { lang: string; text: string; marked: string }[];
  superscripts: Shown[];
  ruby: Shown[];
};

const label = (c: { lang: string; text: string }) => `[${c.lang}] ${JSON.stringify(c.text)}`;

describe("the shared cases", () => {
  it.each(cases.typography.map((c) => [label(c), c] as const))("typography %s", (_, c) => {
    const run = Array.from(c.text);
    const marks = quoteMarks(c.lang);
    expect(marks ? spliced(run, typeset(run, marks)) : c.text).toBe(c.shows);
  });

  it.each(cases.autospace.map((c) => [label(c), c] as const))("autospace %s", (_, c) => {
    const run = Array.from(c.text);
    const separator = rules(c.lang)?.autospace?.space;
    expect(separator === undefined ? c.text : spliced(run, autospace(run, separator))).toBe(c.shows);
  });

  it.each(cases.softHyphens.map((c) => [label(c), c] as const))("soft hyphens %s", async (_, c) => {
    const run = Array.from(c.text);
    const made = await hyphenator(c.lang);
    expect(made ? spliced(run, softHyphenEdits(run, made)) : c.text).toBe(c.shows);
  });

  it.each(cases.emphasisMarks.map((c) => [label(c), c] as const))("emphasis marks %s", (_, c) => {
    const style = rules(c.lang)?.emphasis ?? "italic";
    const marked = style === "italic" ? [] : Array.from(c.text).filter((ch) => takesMark(ch, style));
    expect(marked.join("")).toBe(c.marked);
  });

  it.each(cases.superscripts.map((c) => [label(c), c] as const))("superscripts %s", (_, c) => {
    const run = Array.from(c.text);
    const rule = rules(c.lang)?.superscripts;
    const edits = rule ? raises(run, rule).map((r) => ({ ...r, text: `^{${r.text}}` })) : [];
    expect(spliced(run, edits)).toBe(c.shows);
  });

  it.each(cases.ruby.map((c) => [label(c), c] as const))("ruby %s", (_, c) => {
    const run = Array.from(c.text);
    const found = rules(c.lang)?.ruby ? rubies(run) : [];
    const edits = found.map((r) => ({
      start: r.from,
      end: r.to,
      text: r.readings.length ? `⟨${run.slice(r.baseFrom, r.baseTo).join("")}|${r.readings.join("|")}⟩` : "",
    }));
    expect(spliced(run, edits)).toBe(c.shows);
  });
});
