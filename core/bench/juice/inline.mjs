// Inlines the page in the file named by the first argument with juice's default options
// and prints the milliseconds the call took and the length of its output.
import { readFileSync } from "node:fs";
import juice from "juice";

const html = readFileSync(process.argv[2], "utf8");
const start = performance.now();
const out = juice(html);
const took = performance.now() - start;
process.stdout.write(`${took} ${out.length}\n`);
