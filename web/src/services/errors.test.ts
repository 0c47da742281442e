import { describe, expect, it } from "vitest";
import { MalformedReply } from "./bridge";
import { CoreError, errorText } from "./errors";

const texts: Record<string, string> = {
  "backend.limit": "{{subject}}: maximum {{limit}}.",
  "backend.ioFailure": "Could not complete {{operation}} for “{{path}}”: {{detail}}",
  "backend.failed": "{{subject}} failed: {{detail}}",
  "ui.newTab": "New tab",
  "ui.delete": "Delete",
  "ui.errorOtherWindow": "Already open in another window.",
  "ui.diskConflict": "The file changed on disk.",
  "ui.revisionConflict": "The document changed meanwhile.",
  "ui.malformedReply": "The application sent an answer the window cannot read.",
};
const lookup = (key: string) => texts[key];

describe("errorText", () => {
  it.each([
    [
      "a localized message with a label and a value",
      { code: "Localized", message: { key: "backend.limit", labels: { subject: "ui.newTab" }, values: { limit: "1000" } } },
      "New tab: maximum 1000.",
    ],
    [
      "a label without a text shows its key",
      { code: "Localized", message: { key: "backend.limit", labels: { subject: "backend.nowhere" }, values: { limit: "5" } } },
      "backend.nowhere: maximum 5.",
    ],
    ["a key without a text shows as itself", { code: "Localized", message: { key: "backend.unheard" } }, "backend.unheard"],
    ["a missing parameter keeps its placeholder", { code: "Localized", message: { key: "backend.limit", values: { limit: "3" } } }, "{{subject}}: maximum 3."],
    [
      "details become the detail, over a value of that name",
      {
        code: "Localized",
        message: {
          key: "backend.ioFailure",
          labels: { operation: "ui.delete" },
          values: { detail: "lost", path: "/a.md" },
          details: { code: "Invalid", message: "bad at line 3 column 7" },
        },
      },
      "Could not complete Delete for “/a.md”: bad at line 3 column 7",
    ],
    [
      "nested details render in turn",
      {
        code: "Localized",
        message: {
          key: "backend.failed",
          labels: { subject: "ui.delete" },
          details: { code: "Localized", message: { key: "backend.limit", labels: { subject: "ui.newTab" }, values: { limit: "1" } } },
        },
      },
      "Delete failed: New tab: maximum 1.",
    ],
    [
      "a value wins over a label of the same name",
      { code: "Localized", message: { key: "backend.limit", labels: { limit: "ui.newTab" }, values: { limit: "9", subject: "x" } } },
      "x: maximum 9.",
    ],
    ["OtherWindow", { code: "OtherWindow", message: "window-1" }, "Already open in another window."],
    ["Conflict", { code: "Conflict" }, "The file changed on disk."],
    ["Revision", { code: "Revision" }, "The document changed meanwhile."],
    ["Io shows its text", { code: "Io", message: "Permission denied (os error 13)" }, "Permission denied (os error 13)"],
    ["Database shows its text", { code: "Database", message: "database is locked" }, "database is locked"],
    ["Invalid shows its text", { code: "Invalid", message: "expected value at line 1 column 1" }, "expected value at line 1 column 1"],
    [
      "a plain text rejection",
      "invalid args `request` for command `request`: missing field `type`",
      "invalid args `request` for command `request`: missing field `type`",
    ],
    ["a wrapped rejection", new CoreError({ code: "Revision" }), "The document changed meanwhile."],
    ["a malformed reply", new MalformedReply(42), "The application sent an answer the window cannot read."],
    ["a code the page does not know, with a text", { code: "Later", message: "said so" }, "said so"],
    ["a code named like an object member", { code: "constructor" }, '{"code":"constructor"}'],
  ])("%s", (_name, error, text) => {
    expect(errorText(error, lookup)).toBe(text);
  });
});

describe("CoreError", () => {
  it("names the owner of an OtherWindow rejection and the key of a Localized one", () => {
    expect(new CoreError({ code: "OtherWindow", message: "window-7" }).owner).toBe("window-7");
    expect(new CoreError({ code: "Localized", message: { key: "backend.closed" } }).key).toBe("backend.closed");
    expect(new CoreError("text").code).toBeUndefined();
  });
});
