import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

export default defineConfig({
  // The core's built-in tables, as the build reads them (build.mjs).
  resolve: { alias: { "kimbet-data": fileURLToPath(new URL("../core/data", import.meta.url)) } },
  test: {
    environment: "node",
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
    setupFiles: ["src/testing/selection-focus.ts"],
    // A limit only catches a hang: the suite often runs beside the other suites on a busy
    // machine, where a case of a few hundred milliseconds can take many seconds.
    testTimeout: 60_000,
  },
});
