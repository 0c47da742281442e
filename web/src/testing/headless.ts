// The core without windows (kimbet-headless) for tests that read its real replies: one
// process on a data folder of its own, answering one request at a time for the window
// "main". Tests run it where KIMBET_HEADLESS names the driver (the build's test does).
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

/** What the driver wrote for one request: its reply, or what the core rejected it with. */
export type Answer = { ok?: unknown; err?: unknown };

export interface HeadlessCore {
  ask(request: Record<string, unknown> & { type: string }): Promise<Answer>;
  /** Ends the process, then removes its data folder. */
  end(): Promise<void>;
}

export function headlessCore(program: string): HeadlessCore {
  const data = mkdtempSync(path.join(tmpdir(), "kimbet-headless-"));
  const child = spawn(program, ["--data", data]);
  let buffer = "";
  const waiting: Array<(line: string) => void> = [];
  child.stdout.on("data", (bytes: Buffer) => {
    buffer += bytes.toString();
    for (let at = buffer.indexOf("\n"); at >= 0; at = buffer.indexOf("\n")) {
      const line = buffer.slice(0, at);
      buffer = buffer.slice(at + 1);
      waiting.shift()?.(line);
    }
  });
  return {
    ask: (request) =>
      new Promise<Answer>((resolve) => {
        waiting.push((line) => resolve(JSON.parse(line) as Answer));
        child.stdin.write(JSON.stringify({ window: "main", request }) + "\n");
      }),
    // The core still writes and removes files of its data folder until it has ended.
    end: async () => {
      const ended = new Promise((resolve) => child.once("exit", resolve));
      child.stdin.end();
      await ended;
      rmSync(data, { recursive: true, force: true });
    },
  };
}
