// Builds the page into an output folder (default dist/): the entry and its lazy chunks as
// ES modules under assets/, hashed names, source maps, and index.html naming the entry and
// every chunk it imports.
// Usage: node build.mjs [output folder]
import { build } from "esbuild";
import { mkdir, readFile, rm, writeFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
// The core's built-in tables (languages, spacing steps, alert icons, fonts, hyphenation
// sets), read from where the core embeds them so that both sides set text alike.
const data = path.join(here, "..", "core", "data");
const out = path.resolve(process.argv[2] ?? path.join(here, "dist"));
const assets = path.join(out, "assets");

await rm(out, { recursive: true, force: true });
await mkdir(assets, { recursive: true });

const result = await build({
  absWorkingDir: here,
  entryPoints: { index: "src/main.tsx" },
  bundle: true,
  splitting: true,
  format: "esm",
  target: "es2022",
  minify: true,
  sourcemap: true,
  jsx: "automatic",
  jsxImportSource: "preact",
  entryNames: "[name]-[hash]",
  chunkNames: "[name]-[hash]",
  assetNames: "[name]-[hash]",
  alias: { "kimbet-data": data },
  loader: { ".woff2": "file", ".woff": "file", ".ttf": "file" },
  outdir: assets,
  metafile: true,
  legalComments: "none",
  logLevel: "warning",
});

// The entry's script and its style sheet, as the page names them.
const outputs = Object.entries(result.metafile.outputs);
const [script, entry] = outputs.find(([, o]) => o.entryPoint === "src/main.tsx") ?? [];
if (!script) throw new Error("the build wrote no entry script");
const rooted = (file) => "/" + path.relative(out, path.resolve(here, file)).split(path.sep).join("/");
// Every chunk the entry imports, however deep, is named in the page, so that all of them are
// fetched at once and not one level of imports after another.
const preloaded = new Set();
const imported = (file) => {
  for (const { path: chunk, kind } of result.metafile.outputs[file].imports) {
    if (kind !== "import-statement" || preloaded.has(chunk)) continue;
    preloaded.add(chunk);
    imported(chunk);
  }
};
imported(script);
const preloads = [...preloaded].map((chunk) => `<link rel="modulepreload" crossorigin href="${rooted(chunk)}" />`).join("\n    ");
const template = await readFile(path.join(here, "index.html"), "utf8");
const page = template.replace("/assets/index.js", rooted(script)).replace("/assets/index.css", rooted(entry.cssBundle)).replace("<!-- preloads -->", preloads);
await writeFile(path.join(out, "index.html"), page);
