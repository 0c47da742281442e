// The real application (the program with its front end) driven as a writer would: open a
// file, pick a view, type, save, read the status bar, quit, be killed and start again.
// Each session keeps its XDG folders across restarts, so a restart finds what the last
// run left behind.
import { spawnSync } from "node:child_process";
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { Key, By } from "selenium-webdriver";
import { alive, descendants, homes, launch, launchAgain, picture, until } from "./harness.js";

export const APP = process.env.KIMBET_APP;
export const OUTPUT = process.env.KIMBET_GUI_OUTPUT ?? ".";
const CLOSE_BUTTON = process.env.KIMBET_CLOSE_BUTTON;
const AXE = createRequire(import.meta.url).resolve("axe-core/axe.min.js");
const DESKTOP_ENTRY = join(dirname(fileURLToPath(import.meta.url)), "../../data/desktop/app.kimbet.desktop.desktop");

// Installs the application for the user of `home`, as a package does: its program on the
// path and its desktop entry, which lets the desktop tell and make the default application
// for Markdown files. Answers `home`.
export function installed(home) {
  const applications = join(home.env.XDG_DATA_HOME, "applications");
  mkdirSync(applications, { recursive: true });
  copyFileSync(DESKTOP_ENTRY, join(applications, "app.kimbet.desktop.desktop"));
  home.env.PATH = `${dirname(APP)}:${process.env.PATH}`;
  return home;
}

// The element each view types into.
// The writing view is found once it holds the whole text: a long one shows its beginning first.
const EDITABLE = {
  source: ".kb-source .cm-content",
  writing: ".kb-writing:not([aria-busy]) .ProseMirror",
};
// The view-mode buttons in their order in the top bar.
const MODES = ["writing", "split", "source"];

// One run of the application over the folders of `home` (made fresh when not given).
export class Session {
  // `greeted`: a first start's onboarding is ended with what it shows, as a writer who
  // keeps the defaults would, before the suite goes on.
  static async start({ home = homes(), args = [], env = {}, greeted = true } = {}) {
    const session = new Session(home, greeted);
    await session.#launch(args, env);
    return session;
  }

  constructor(home, greeted = true) {
    this.home = home;
    this.greeted = greeted;
    this.run = null;
  }

  async #launch(args, env) {
    this.run = await launch({ binary: APP, args, env: { ...this.home.env, ...env } });
    await until(async () => (await this.script("return document.querySelector('.kb-frame') !== null")), "the frame");
    if (this.greeted && (await this.onboardingDue())) {
      await this.press(".kb-onboarding-done");
      await until(async () => (await this.texts(".kb-onboarding")).length === 0, "the onboarding ended");
    }
  }

  // Whether this start shows the onboarding: the first start, no theme chosen yet.
  async onboardingDue() {
    const [first, settings] = await Promise.all([
      this.call("request", { request: { type: "firstRun" } }),
      this.call("request", { request: { type: "settings" } }),
    ]);
    return first.ok === true && settings.ok.themeChosen === false;
  }

  get driver() {
    return this.run.driver;
  }

  script(code, ...args) {
    return this.run.driver.executeScript(code, ...args);
  }

  // A call through the page's bridge, answered as its envelope ({ok} or {err}).
  call(cmd, args) {
    return this.run.call(cmd, args);
  }

  // Changes settings as the settings dialog does: the whole record to the core, then the
  // change told to every window.
  async configure(fields) {
    const current = await this.call("request", { request: { type: "settings" } });
    const settings = { ...current.ok, ...fields };
    const stored = await this.call("request", { request: { type: "configure", settings } });
    if ("err" in stored) throw new Error(`configure: ${JSON.stringify(stored.err)}`);
    await this.call("plugin:event|emit", { event: "kimbet:settings", payload: settings });
  }

  // The accessibility rules' violations on the page as it is now: rule, impact and the
  // elements, one text each.
  async violations() {
    if (!(await this.script("return typeof window.axe === 'object'"))) {
      await this.script(readFileSync(AXE, "utf8"));
    }
    // Read once the page has come to rest: a colour halfway through its fade is no colour
    // the writer reads. Animations that never end are left running.
    return this.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const ending = document.getAnimations().filter((a) => a.effect?.getComputedTiming().iterations !== Infinity);
      Promise.all(ending.map((a) => a.finished.catch(() => {})))
        .then(() => window.axe.run(document, { resultTypes: ["violations"] }))
        .then(
        (result) => done(result.violations.map((v) =>
          \`\${v.id} (\${v.impact}): \${v.nodes.map((n) => n.target.join(" ")).join(", ")}\`)),
        (error) => done([String(error)]));`);
  }

  // A file in the session's folder with these bytes; answers its path.
  file(name, bytes) {
    const path = join(this.home.root, name);
    writeFileSync(path, bytes);
    return path;
  }

  // Opens `path` as the desktop would (a second launch hands it over) and waits until its
  // tab is the active one and its text is shown.
  async open(path) {
    const name = path.slice(path.lastIndexOf("/") + 1);
    const handed = launchAgain([path], this.home.env, APP);
    if (handed.status !== 0) {
      throw new Error(`the second launch ended with ${handed.status ?? handed.signal}: ${handed.error ?? handed.stderr}`);
    }
    await until(
      async () => (await this.script("return document.querySelector('.kb-tab-active > button:first-child')?.textContent ?? ''")).startsWith(name),
      `the tab of ${name}`,
    );
  }

  // A file `name` in the session's folder holding `text`, opened and shown in `view`;
  // answers its path.
  async openNew(name, text, view) {
    const path = this.file(name, text);
    await this.open(path);
    await this.mode(view);
    return path;
  }

  // Waits until the window has reopened `count` tabs with the last of them active again,
  // as it was when the window ended: the reopening makes that tab active only at its end,
  // so a tab chosen or a view switched before then would be overruled.
  async untilReopened(count) {
    await until(async () => {
      const active = await this.script("return [...document.querySelectorAll('.kb-tab')].map((t) => t.classList.contains('kb-tab-active'))");
      return active.length === count && active.at(-1);
    }, `${count} tabs reopened, the last one active`);
  }

  // Makes the tab at `index` (from 0, in the top bar's order) the active one.
  async tabAt(index) {
    const css = `.kb-tab:nth-child(${index + 1})`;
    await this.press(`${css} > button:first-child`);
    await until(async () => (await this.driver.findElements(By.css(`${css}.kb-tab-active`))).length > 0, `the tab at ${index} active`);
  }

  // Switches the active tab to `mode` ("writing", "split" or "source") and waits for its views.
  async mode(mode) {
    const buttons = await this.driver.findElements(By.css(".kb-modes button"));
    await buttons[MODES.indexOf(mode)].click();
    const wanted = mode === "split" ? ["writing", "source"] : [mode];
    for (const view of wanted) await this.editable(view);
  }

  // The editable element of `view`, once it is shown.
  async editable(view) {
    return until(async () => {
      const found = await this.driver.findElements(By.css(EDITABLE[view]));
      return found.length > 0 ? found[0] : null;
    }, `the ${view} view`);
  }

  // Clicks the element `css` names once it is shown, finding it again when a redraw
  // replaced it meanwhile.
  async press(css) {
    await until(async () => {
      const [element] = await this.driver.findElements(By.css(css));
      try {
        return element ? (await element.click(), true) : false;
      } catch (error) {
        if (error.name === "StaleElementReferenceError") return false;
        throw error;
      }
    }, css);
  }

  // The texts of the elements `css` names, in document order.
  texts(css) {
    return this.script("return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent)", css);
  }

  // The text of `view`'s editable element as the page shows it.
  async shown(view) {
    return (await this.editable(view)).getText();
  }

  // Waits until the source view shows exactly `text`, line by line (a short text: the
  // view draws only the lines in sight).
  async untilSource(text) {
    const lines = () => this.script("return [...document.querySelectorAll('.kb-source .cm-line')].map((l) => l.textContent).join('\\n')");
    let shown;
    try {
      await until(async () => (shown = await lines()) === text, `the text ${JSON.stringify(text)}`);
    } catch (error) {
      error.message += `; the view shows ${JSON.stringify(shown)}`;
      throw error;
    }
  }

  // Types `text` at the end of `view`'s document, as keys ("\n" is Enter).
  async typeAtEnd(view, text) {
    await (await this.editable(view)).click();
    await this.driver
      .actions()
      .keyDown(Key.CONTROL)
      .sendKeys(Key.END)
      .keyUp(Key.CONTROL)
      .sendKeys(text.replaceAll("\n", Key.ENTER))
      .perform();
  }

  // Presses keys in order; an array is a chord held together (Ctrl+B as [Key.CONTROL, "b"]).
  async keys(...keys) {
    for (const key of keys) {
      const chord = this.driver.actions();
      const held = Array.isArray(key) ? key.slice(0, -1) : [];
      for (const modifier of held) chord.keyDown(modifier);
      chord.sendKeys(Array.isArray(key) ? key.at(-1) : key);
      for (const modifier of held.reverse()) chord.keyUp(modifier);
      await chord.perform();
    }
  }

  // Saves with Ctrl+S and waits until the file at `path` holds `expected`, without the line
  // ends at its end.
  async savedAs(path, expected) {
    await this.keys([Key.CONTROL, "s"]);
    let text;
    try {
      await until(() => (text = readFileSync(path, "utf8").replace(/\s+$/, "")) === expected, `the file to hold ${JSON.stringify(expected)}`);
    } catch (error) {
      error.message += `; it holds ${JSON.stringify(text)}`;
      throw error;
    }
  }

  // The status bar's pieces: words, lines, reading time, encoding, line end, saved state
  // and, when there is one, the file's state.
  async status() {
    return this.script("return [...document.querySelectorAll('.kb-status span')].map((s) => s.textContent)");
  }

  // The notices on screen, each as its text and its action's label.
  async notices() {
    return this.script(`return [...document.querySelectorAll('.kb-notice')].map((n) => ({
      text: n.querySelector('span')?.textContent ?? '',
      action: n.querySelector('button:not([aria-label])')?.textContent ?? null,
    }))`);
  }

  // Waits until the status bar says the active document is saved (`saved` true) or not.
  async untilSaved(saved = true) {
    await until(async () => {
      const pieces = await this.status();
      return pieces.length > 0 && (pieces[5] === "Saved") === saved;
    }, saved ? "the saved state" : "the unsaved state");
  }

  // Saves the active document with the key binding and waits until it is saved.
  async save() {
    await this.driver.actions().keyDown(Key.CONTROL).sendKeys("s").keyUp(Key.CONTROL).perform();
    await this.untilSaved(true);
  }

  // A PNG of the window in the build folder, named `name`.png; answers its path.
  async screenshot(name) {
    const path = join(OUTPUT, `${name}.png`);
    writeFileSync(path, Buffer.from(await picture(this.driver), "base64"));
    return path;
  }

  // Asks for a quit as the desktop does (SIGTERM) and waits for the program to end.
  async quit() {
    process.kill(this.run.app, "SIGTERM");
    await until(() => !alive(this.run.app), "the application to end");
    await this.run.stop();
    this.run = null;
  }

  // Presses the close button of the program's window and waits for the program to end.
  async closeButton() {
    const pressed = spawnSync(CLOSE_BUTTON, [String(this.run.app)], { encoding: "utf8", timeout: 10000 });
    if (pressed.status !== 0) throw new Error(`the close button: ${pressed.stderr || pressed.error || pressed.status}`);
    await until(() => !alive(this.run.app), "the application to end");
    await this.run.stop();
    this.run = null;
  }

  // Ends the program at once, as a crash or a power cut would, and waits until its web
  // processes have noticed and ended too (until then they still write to its folders).
  async kill() {
    const helpers = descendants(this.run.app);
    process.kill(this.run.app, "SIGKILL");
    await until(() => !alive(this.run.app), "the application to die");
    await until(() => !helpers.some(alive), "the web processes to end");
    await this.run.stop();
    this.run = null;
  }

  // Starts the program again over the same folders.
  async restart({ args = [], env = {} } = {}) {
    await this.#launch(args, env);
  }

  // Ends the run, if any, and removes the folders.
  async end() {
    if (this.run) {
      if (alive(this.run.app)) await this.kill();
      else await this.run.stop();
    }
    this.home.remove();
  }
}

// Opens `folder` as the workspace of `run`'s window from the start screen's recent list,
// once the core knows it (as the folder chooser's answer would make it known): a tab opened
// and closed again shows the start screen with the list read afresh.
export async function reopenFromStart(run, folder) {
  const made = await run.call("request", { request: { type: "workspace", path: folder } });
  if (made.ok !== folder) throw new Error(`workspace: ${JSON.stringify(made)}`);
  await click(run, ".kb-actions > button:nth-last-child(4)");
  await find(run, ".kb-tab");
  await run.driver.actions().keyDown(Key.CONTROL).sendKeys("w").keyUp(Key.CONTROL).perform();
  await click(run, `.kb-start-open[title="${folder}"]`);
}

// The element `css` names, once it is shown.
export const find = (run, css) => until(async () => (await run.driver.findElements(By.css(css)))[0], css);

// Acts on the element `css` names, finding it again when a redraw replaced it meanwhile.
export const act = (run, css, action) =>
  until(async () => {
    try {
      return (await action(await find(run, css))) ?? true;
    } catch (error) {
      if (error.name === "StaleElementReferenceError") return false;
      throw error;
    }
  }, css);

export const click = (run, css) => act(run, css, (element) => element.click());

// Opens the settings dialog, unless open, at `panel`.
export async function openPanel(run, panel) {
  if ((await run.driver.findElements(By.css(".kb-settings"))).length === 0) {
    await click(run, ".kb-actions > button:last-child");
  }
  await click(run, `#kb-panel-tab-${panel}`);
  await find(run, `#kb-panel-tab-${panel}[aria-selected="true"]`);
  await find(run, `#kb-panel-${panel}`);
}

// Types over a field's text and leaves it, as a writer does, once the field shows what was
// typed. On a loaded machine the first keys can reach the field before its caret is at the
// end, and then the field does not hold the value: it is typed over again, as a writer would
// on seeing it.
export const enter = (run, css, value) =>
  act(run, css, async (input) => {
    await input.sendKeys(Key.END, ...Array(16).fill(Key.BACK_SPACE), value);
    if ((await input.getProperty("value")) !== value) return false;
    await input.sendKeys(Key.TAB);
    return true;
  });
