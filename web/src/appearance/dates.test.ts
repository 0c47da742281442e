import { describe, expect, it } from "vitest";
import { dateText } from "./dates";

// 2026-12-17 12:00 UTC, the 8th of Rajab 1448 in the Umm al-Qura calendar.
const NOON = Date.UTC(2026, 11, 17, 12) / 1000;
// Arabic is written with Arabic-Indic digits in older locale data and with Latin ones in
// newer: the digits are read alike.
const latinDigits = (text: string) => text.replace(/[\u0660-\u0669]/g, (digit) => String(digit.charCodeAt(0) - 0x660));

describe("a date shown", () => {
  it.each([
    ["en", false, /^Dec 17, 2026, \d+:\d\d [AP]M$/],
    ["en", true, /^Dec 17, 2026, .* · Raj\. 8, 1448 AH$/],
    ["ar", true, /2026.* · 8 رجب 1448 هـ$/],
  ])("in %s with Hijri dates %s", (language, hijri, pattern) => {
    expect(latinDigits(dateText(NOON, language, hijri))).toMatch(pattern);
  });
});
