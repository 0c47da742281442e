// Starts the application under WebKitWebDriver with folders of its own and hands the
// tests a driven session, the application's process and its page's calls.
import { spawn, spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createServer } from "node:net";
import { Builder } from "selenium-webdriver";

export const KIMBET = process.env.KIMBET;
const DRIVER = process.env.KIMBET_WEBDRIVER ?? "/usr/bin/WebKitWebDriver";

function freePort() {
  return new Promise((resolve) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// The process ids whose parent is `pid`.
export function children(pid) {
  const found = [];
  for (const task of readdirSync(`/proc/${pid}/task`)) {
    const text = readFileSync(`/proc/${pid}/task/${task}/children`, "utf8").trim();
    if (text) found.push(...text.split(/\s+/).map(Number));
  }
  return found;
}

// Every process below `pid`, nearest first; none for a process that has gone.
export function descendants(pid) {
  const found = [];
  for (let at = [pid]; at.length > 0; ) {
    const next = at.flatMap((parent) => {
      try {
        return children(parent);
      } catch {
        return [];
      }
    });
    found.push(...next);
    at = next;
  }
  return found;
}

export function command(pid) {
  return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
}

export function alive(pid) {
  try {
    process.kill(pid, 0);
    return !readFileSync(`/proc/${pid}/stat`, "utf8").includes(") Z ");
  } catch {
    return false;
  }
}

// A PNG of the driven window, base64, once its fonts are in and its last change is drawn.
// The web view hands over a picture only with a frame it draws, and a page with nothing to
// draw again would keep the call waiting: meanwhile one unseen pixel in a corner changes
// every 50 ms, so that frames keep coming.
export async function picture(driver) {
  await driver.executeScript(`const dot = document.createElement("div");
    dot.id = "kb-test-redraw";
    dot.style.cssText = "position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none";
    document.documentElement.append(dot);
    let on = false;
    dot.dataset.timer = String(setInterval(() => {
      on = !on;
      dot.style.background = on ? "rgb(0 0 0 / 0.004)" : "transparent";
    }, 50));`);
  try {
    await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
      document.fonts.ready.then(() => requestAnimationFrame(() => requestAnimationFrame(done)));`);
    return await driver.takeScreenshot();
  } finally {
    await driver.executeScript(`const dot = document.getElementById("kb-test-redraw");
      clearInterval(Number(dot?.dataset.timer));
      dot?.remove();`);
  }
}

// Checks every 100 ms until `check` answers something, for at most `tries` checks: a
// minute unless told, as a loaded machine with the sanitizers may take many seconds over
// one step; the limit is there to report a state that never comes.
export async function until(check, what, tries = 600) {
  for (let i = 0; i < tries; i++) {
    const value = await check();
    if (value) return value;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`gave up waiting for ${what}`);
}

// Folders of one run: the XDG data, config, cache and state homes, and a runtime folder
// (the user's alone, as the desktop makes it), so that suites running side by side share
// no folder.
export function homes() {
  const root = mkdtempSync(join(tmpdir(), "kimbet-gui-"));
  const env = {};
  for (const name of ["DATA", "CONFIG", "CACHE", "STATE"]) {
    env[`XDG_${name}_HOME`] = join(root, name.toLowerCase());
  }
  env.XDG_RUNTIME_DIR = join(root, "runtime");
  mkdirSync(env.XDG_RUNTIME_DIR, { mode: 0o700 });
  return { root, env, remove: () => rmSync(root, { recursive: true, force: true }) };
}

// A driver of its own on a free port, with a session of `capabilities`: the session, the
// page's calls through the bridge (answered as their envelope) and how to stop both.
async function drive(capabilities, env = {}) {
  const port = await freePort();
  const driverProcess = spawn(DRIVER, [`--port=${port}`], {
    env: { ...process.env, ...env },
    stdio: ["ignore", "inherit", "inherit"],
  });
  const url = `http://127.0.0.1:${port}`;
  await until(async () => {
    try {
      await fetch(`${url}/status`);
      return true;
    } catch {
      return false;
    }
  }, "the driver");
  const driver = await new Builder().usingServer(url).withCapabilities(capabilities).build();
  const call = (cmd, args) =>
    driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       window.webkit.messageHandlers.kimbet.postMessage(arguments[0]).then(done, (e) => done({ thrown: String(e) }));`,
      { cmd, args },
    );
  const stop = async () => {
    try {
      await driver.quit();
    } catch {
      // The application may have ended already.
    }
    driverProcess.kill("SIGTERM");
  };
  return { driver, call, stop, driverProcess };
}

// Starts the program `binary` (the placeholder build unless told) with `args` under a
// driver of its own; `name` is the name the program gives itself to the driver.
export async function launch({ args = [], env = {}, binary = KIMBET, name = "kimbet" } = {}) {
  const driven = await drive(
    { browserName: name, "webkitgtk:browserOptions": { binary, args: ["--automation", ...args] } },
    env,
  );
  const app = await until(
    () => children(driven.driverProcess.pid).find((pid) => command(pid).startsWith(name)),
    "the application process",
  );
  return { ...driven, app };
}

// A new session with the program of `run` (launch's answer) once its page's web process
// ended, which ends the page's session too: a driver of its own reaches the program at the
// inspector address the first driver gave it. Stopping it stops the first driver too.
export async function attach(run, name = "kimbet") {
  const variable = readFileSync(`/proc/${run.app}/environ`, "utf8")
    .split("\0")
    .find((entry) => entry.startsWith("WEBKIT_INSPECTOR_SERVER="));
  const targetAddress = variable.slice(variable.indexOf("=") + 1);
  const driven = await drive({ browserName: name, "webkitgtk:browserOptions": { targetAddress } });
  const stop = async () => {
    await driven.stop();
    await run.stop();
  };
  return { ...driven, stop, app: run.app };
}

// Runs the program once more, as a desktop's second launch would.
export function launchAgain(args, env, binary = KIMBET) {
  return spawnSync(binary, args, { env: { ...process.env, ...env }, timeout: 60000 });
}
