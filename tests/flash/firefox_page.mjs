// Firefox ESR driven by puppeteer-core over WebDriver BiDi, behind the part of playwright's page
// API that the tests use (see the note at the top of harness.mjs). Chromium runs under playwright
// itself; this file makes the same test code run unchanged in Firefox.
//
// What a test may call on a page here: goto, reload, close({runBeforeUnload}), url, title,
// evaluate(fn, arg), waitForFunction(fn, arg, {timeout}), addInitScript(fn | string, arg),
// setViewportSize, setDefaultTimeout, screenshot, on/off/once("console" | "pageerror" | ...),
// waitForEvent("load" | "download" | another page event), click(selector),
// waitForSelector, textContent, innerText, getAttribute, isVisible, isHidden (by selector),
// setInputFiles(selector, path), keyboard.{press,down,up,type,insertText},
// mouse.{click,dblclick,move,down,up,wheel}, context().newPage(), and locators:
// locator(css) / getByRole(role, {name, exact}) with first, last, nth, locator, count,
// boundingBox, innerText, textContent, getAttribute, inputValue, isVisible, isHidden, waitFor,
// click. Anything else throws "... is not available in Firefox" instead of doing something else.

import { existsSync, mkdtempSync, readdirSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export const FIREFOX_PREFS = {
  // Movies start without a click, as in the tests' Chromium.
  "media.autoplay.default": 0,
  "media.autoplay.blocking_policy": 0,
  // Downloads go to the profile's folder without a question (see waitForEvent("download")).
  "browser.download.folderList": 2,
  "browser.download.useDownloadDir": true,
  "browser.download.always_ask_before_handling_new_types": false,
  "browser.download.start_downloads_in_tmp_dir": false,
  "browser.download.alwaysOpenPanel": false,
  "browser.download.panel.shown": true,
  // No traffic to anywhere but the tests' loopback servers.
  "app.update.enabled": false,
  "browser.safebrowsing.malware.enabled": false,
  "browser.safebrowsing.phishing.enabled": false,
  "datareporting.policy.dataSubmissionEnabled": false,
  "extensions.update.enabled": false,
  "network.captive-portal-service.enabled": false,
  "network.connectivity-service.enabled": false,
  "browser.shell.checkDefaultBrowser": false,
};

const unavailable = (what) =>
  new Proxy(
    {},
    {
      get(target, name) {
        if (typeof name === "symbol" || name === "then") return undefined;
        return () => {
          throw new Error(`${what}.${String(name)} is not available in Firefox (tests/flash/firefox_page.mjs)`);
        };
      },
    },
  );

// Wraps the object so that a call the adapter does not have fails loudly.
function strict(object, what) {
  const missing = unavailable(what);
  return new Proxy(object, {
    get(target, name, receiver) {
      if (name in target || typeof name === "symbol" || name === "then") return Reflect.get(target, name, receiver);
      return missing[name];
    },
  });
}

// One Firefox with a fresh profile; { context, engine, close } as launchBrowser gives it.
export async function launchFirefox({ executablePath, timeoutMs }) {
  const puppeteer = (await import("puppeteer-core")).default;
  const profile = mkdtempSync(join(tmpdir(), "swfhelper-flash-firefox-"));
  const downloads = join(profile, "downloads");
  let browser;
  try {
    browser = await puppeteer.launch({
      browser: "firefox",
      executablePath,
      headless: true,
      userDataDir: profile,
      timeout: timeoutMs,
      protocolTimeout: 180_000,
      defaultViewport: { width: 1280, height: 720 },
      extraPrefsFirefox: { ...FIREFOX_PREFS, "browser.download.dir": downloads },
    });
  } catch (e) {
    rmSync(profile, { recursive: true, force: true });
    throw e;
  }
  const context = new FirefoxContext(browser, downloads);
  return {
    engine: "firefox",
    context: strict(context, "context"),
    close: async () => {
      try {
        await browser.close();
      } finally {
        rmSync(profile, { recursive: true, force: true });
      }
    },
  };
}

class FirefoxContext {
  constructor(browser, downloads) {
    this.browser = browser;
    this.downloads = downloads;
    this.wrapped = new Map(); // puppeteer's page -> the page object the tests get
    // A tab a page opens itself (window.open, a link to _blank) is a page of the context too, as
    // in playwright; it comes to the front.
    browser.on("targetcreated", (target) => {
      if (target.type() !== "page") return;
      this.front = null;
      target.page().then(
        (raw) => raw && this.wrap(raw),
        () => {},
      );
    });
  }

  // The one page object for puppeteer's page `raw`.
  wrap(raw) {
    let page = this.wrapped.get(raw);
    if (!page) {
      page = strict(new FirefoxPage(this, raw), "page");
      this.wrapped.set(raw, page);
      raw.once("close", () => this.wrapped.delete(raw));
    }
    return page;
  }

  async newPage() {
    const raw = await this.browser.newPage();
    const page = this.wrap(raw);
    this.front = FirefoxPage.of(raw); // a new tab comes to the front
    return page;
  }

  // The open tabs, those the pages opened among them (after the browser reported them).
  pages() {
    return [...this.wrapped.entries()].filter(([raw]) => !raw.isClosed()).map(([, page]) => page);
  }

  newCDPSession() {
    throw new Error("context.newCDPSession is Chromium's own; use harness.mjs pageValue / typeText");
  }
}

// Calls fn(arg) in the page without a user gesture (as a script of the page would); the result
// comes back through JSON.
async function callWithoutGesture(page, fn, arg) {
  const connection = page.browser().connection;
  const source = typeof fn === "function" ? fn.toString() : `() => (${fn})`;
  const reply = await connection.send("script.callFunction", {
    functionDeclaration: `async (argJson) => { const v = await (${source})(JSON.parse(argJson)); return v === undefined ? undefined : JSON.stringify(v); }`,
    arguments: [{ type: "string", value: JSON.stringify(arg ?? null) }],
    target: { context: page.mainFrame()._id },
    awaitPromise: true,
    resultOwnership: "none",
    userActivation: false,
  });
  const r = reply.result;
  if (r.type === "exception") {
    const d = r.exceptionDetails;
    throw new Error(d.text ?? JSON.stringify(d.exception));
  }
  return r.result.type === "string" ? JSON.parse(r.result.value) : undefined;
}

class FirefoxPage {
  static byRaw = new WeakMap();

  // The adapter's page (not its strict wrapper) for puppeteer's page `raw`.
  static of(raw) {
    return FirefoxPage.byRaw.get(raw);
  }

  constructor(context, page) {
    this._context = context;
    this.raw = page;
    this.timeoutMs = 30_000;
    this.keyboard = strict(new Keyboard(this), "keyboard");
    this.mouse = strict(new Mouse(this), "mouse");
    FirefoxPage.byRaw.set(page, this);
  }

  context() {
    return this._context;
  }

  // Firefox sends keys only to the tab in front (playwright's Chromium treats every page as
  // focused): a page gets clicks and keys as a person gives them, in front.
  async toFront() {
    if (this._context.front === this) return;
    await this.raw.bringToFront();
    this._context.front = this;
  }

  // For harness.mjs: an expression's value without a user gesture.
  valueWithoutGesture(expression) {
    return callWithoutGesture(this.raw, `(${expression})`);
  }

  on(name, handler) {
    this.raw.on(name, handler);
    return this;
  }

  once(name, handler) {
    this.raw.once(name, handler);
    return this;
  }

  off(name, handler) {
    this.raw.off(name, handler);
    return this;
  }

  setDefaultTimeout(ms) {
    this.timeoutMs = ms;
    this.raw.setDefaultTimeout(ms);
    this.raw.setDefaultNavigationTimeout(ms);
  }

  setDefaultNavigationTimeout(ms) {
    this.raw.setDefaultNavigationTimeout(ms);
  }

  setViewportSize({ width, height }) {
    return this.raw.setViewport({ width, height });
  }

  viewportSize() {
    return this.raw.viewport();
  }

  goto(url, { timeout } = {}) {
    return this.raw.goto(url, { timeout: timeout ?? this.timeoutMs, waitUntil: "load" });
  }

  // BiDi's own reload, answered once the new document has loaded: puppeteer's reload was seen to
  // resolve while the old document was still there.
  async reload({ timeout } = {}) {
    const limit = timeout ?? this.timeoutMs;
    let timer;
    try {
      await Promise.race([
        this.raw.browser().connection.send(
          "browsingContext.reload",
          { context: this.raw.mainFrame()._id, wait: "complete" },
          limit,
        ),
        new Promise((resolve, reject) => {
          timer = setTimeout(() => reject(new Error(`reload not complete within ${limit} ms`)), limit);
        }),
      ]);
    } finally {
      clearTimeout(timer);
    }
  }

  url() {
    return this.raw.url();
  }

  title() {
    return this.raw.title();
  }

  content() {
    return this.raw.content();
  }

  isClosed() {
    return this.raw.isClosed();
  }

  close({ runBeforeUnload = false } = {}) {
    return this.raw.close({ runBeforeUnload });
  }

  evaluate(fn, arg) {
    return this.raw.evaluate(fn, arg);
  }

  async waitForFunction(fn, arg, { timeout } = {}) {
    return this.raw.waitForFunction(fn, { timeout: timeout ?? this.timeoutMs, polling: 100 }, arg);
  }

  addInitScript(script, arg) {
    if (typeof script === "function") return this.raw.evaluateOnNewDocument(script, arg);
    if (typeof script === "string") return this.raw.evaluateOnNewDocument(script);
    throw new Error("addInitScript: a function or a script's text");
  }

  screenshot(options = {}) {
    return this.raw.screenshot(options);
  }

  locator(selector) {
    return strict(new Locator(this, [{ css: selector }]), "locator");
  }

  getByRole(role, { name, exact = false } = {}) {
    const n = name instanceof RegExp ? { source: name.source, flags: name.flags } : name;
    return strict(new Locator(this, [{ role, name: n, exact }]), "locator");
  }

  getByText(text, { exact = false } = {}) {
    return strict(new Locator(this, [{ text, exact }]), "locator");
  }

  click(selector, options) {
    return this.locator(selector).click(options);
  }

  // The selector forms of the locator calls (the first element, as playwright's).
  waitForSelector(selector, { state = "visible", timeout } = {}) {
    return this.locator(selector).first().waitFor({ state, timeout });
  }

  textContent(selector, options) {
    return this.locator(selector).first().textContent(options);
  }

  innerText(selector, options) {
    return this.locator(selector).first().innerText(options);
  }

  getAttribute(selector, name, options) {
    return this.locator(selector).first().getAttribute(name, options);
  }

  isVisible(selector) {
    return this.locator(selector).first().isVisible();
  }

  isHidden(selector) {
    return this.locator(selector).first().isHidden();
  }

  async setInputFiles(selector, files) {
    const handle = await this.raw.waitForSelector(selector, { timeout: this.timeoutMs });
    await handle.uploadFile(...[files].flat());
    await handle.dispose();
  }

  // "download": the next file that lands in the profile's download folder; other names: the
  // page's own events ("load", "console", "pageerror", "dialog", "popup", "close").
  waitForEvent(name, options = {}) {
    const timeout = (typeof options === "number" ? options : options.timeout) ?? this.timeoutMs;
    if (name === "download") return this.nextDownload(timeout);
    const predicate = typeof options === "function" ? options : (options.predicate ?? (() => true));
    return new Promise((resolve, reject) => {
      const handler = async (value) => {
        if (!(await predicate(value))) return;
        clearTimeout(timer);
        this.raw.off(name, handler);
        resolve(value);
      };
      const timer = setTimeout(() => {
        this.raw.off(name, handler);
        reject(new Error(`no "${name}" within ${timeout} ms`));
      }, timeout);
      this.raw.on(name, handler);
    });
  }

  // Firefox may first show a download under a name of its own (a placeholder, NAME.part) and
  // move it onto its final name: the download is there once no .part file is left and the newest
  // new file is the same, with the same size, at two looks in a row.
  async nextDownload(timeout) {
    const folder = this._context.downloads;
    const list = () => (existsSync(folder) ? readdirSync(folder) : []);
    const before = new Set(list());
    const deadline = Date.now() + timeout;
    let last = "";
    for (;;) {
      const fresh = list().filter((f) => !before.has(f));
      const done = fresh.filter((f) => !f.endsWith(".part"));
      let seen = "";
      if (done.length > 0 && done.length === fresh.length) {
        const newest = done
          .map((f) => ({ name: f, stat: statSync(join(folder, f), { throwIfNoEntry: false }) }))
          .filter((f) => f.stat)
          .sort((x, y) => y.stat.mtimeMs - x.stat.mtimeMs)[0];
        if (newest) seen = `${newest.name}\n${newest.stat.size}`;
      }
      if (seen && seen === last) {
        const name = seen.split("\n")[0];
        return { suggestedFilename: () => name, path: async () => join(folder, name) };
      }
      last = seen;
      if (Date.now() > deadline) throw new Error(`no download within ${timeout} ms`);
      await new Promise((r) => setTimeout(r, 50));
    }
  }
}

// Runs in the page: the elements a locator's steps select, in document order.
function selectSteps(steps) {
  const roleOf = (el) => {
    const explicit = el.getAttribute("role");
    if (explicit) return explicit.split(" ")[0];
    const tag = el.tagName.toLowerCase();
    const type = (el.getAttribute("type") || "").toLowerCase();
    if (tag === "button" || (tag === "input" && ["button", "submit", "reset", "image"].includes(type))) return "button";
    if (tag === "a" && el.hasAttribute("href")) return "link";
    if (tag === "input" && type === "checkbox") return "checkbox";
    if (tag === "input" && type === "radio") return "radio";
    if (tag === "textarea" || (tag === "input" && ["", "text", "email", "search", "tel", "url", "password"].includes(type)))
      return "textbox";
    if (/^h[1-6]$/.test(tag)) return "heading";
    if (tag === "dialog") return "dialog";
    return null;
  };
  const visible = (el) => {
    const r = el.getBoundingClientRect();
    const s = getComputedStyle(el);
    return r.width > 0 && r.height > 0 && s.visibility !== "hidden";
  };
  const nameOf = (el) => {
    const label = el.getAttribute("aria-label");
    if (label) return label.trim();
    if (el.tagName === "INPUT") return (el.value || el.getAttribute("alt") || "").trim();
    return (el.innerText ?? el.textContent ?? "").replace(/\s+/g, " ").trim();
  };
  const nameMatches = (actual, wanted, exact) => {
    if (wanted === undefined) return true;
    if (typeof wanted === "object") return new RegExp(wanted.source, wanted.flags).test(actual);
    return exact ? actual === wanted : actual.toLowerCase().includes(String(wanted).toLowerCase());
  };
  let found = [document];
  for (const step of steps) {
    if (step.css !== undefined) {
      const next = new Set();
      for (const root of found) for (const el of root.querySelectorAll(step.css)) next.add(el);
      found = [...next];
    } else if (step.role !== undefined) {
      const next = new Set();
      for (const root of found)
        for (const el of root.querySelectorAll("*"))
          if (roleOf(el) === step.role && visible(el) && nameMatches(nameOf(el), step.name, step.exact)) next.add(el);
      found = [...next];
    } else if (step.text !== undefined) {
      const next = new Set();
      for (const root of found)
        for (const el of root.querySelectorAll("*"))
          if (![...el.children].some((c) => nameMatches(nameOf(c), step.text, step.exact)) && nameMatches(nameOf(el), step.text, step.exact))
            next.add(el);
      found = [...next];
    } else if (step.nth !== undefined) {
      const i = step.nth < 0 ? found.length + step.nth : step.nth;
      found = found[i] ? [found[i]] : [];
    }
  }
  return { found, visible };
}

// A locator as playwright's: resolved at each use; actions wait for exactly one element (more
// than one is an error, as in playwright's strict mode); count and isVisible/isHidden do not wait.
class Locator {
  constructor(page, steps) {
    this.page = page;
    this.steps = steps;
  }

  locator(selector) {
    return strict(new Locator(this.page, [...this.steps, { css: selector }]), "locator");
  }

  getByRole(role, { name, exact = false } = {}) {
    return strict(new Locator(this.page, [...this.steps, { role, name, exact }]), "locator");
  }

  first() {
    return this.nth(0);
  }

  last() {
    return this.nth(-1);
  }

  nth(i) {
    return strict(new Locator(this.page, [...this.steps, { nth: i }]), "locator");
  }

  describe() {
    return JSON.stringify(this.steps);
  }

  // fn(element) for the one element, in the page, once it is there (and visible, if asked).
  async withElement(fn, { timeout, visible = false } = {}) {
    const limit = timeout ?? this.page.timeoutMs;
    const deadline = Date.now() + limit;
    const body = `(${selectSteps.toString()})`;
    for (;;) {
      const r = await callWithoutGesture(
        this.page.raw,
        new Function(
          "a",
          `const { found, visible } = ${body}(a.steps);
           if (found.length > 1) return { many: found.length };
           if (found.length === 0 || (a.visible && !visible(found[0]))) return { none: true };
           return { value: (${fn})(found[0]) };`,
        ),
        { steps: this.steps, visible },
      );
      if (r.many) throw new Error(`strict mode: ${this.describe()} selects ${r.many} elements`);
      if (!r.none) return r.value;
      if (Date.now() > deadline) throw new Error(`waited ${limit} ms for ${this.describe()}`);
      await new Promise((res) => setTimeout(res, 50));
    }
  }

  async count() {
    return callWithoutGesture(this.page.raw, new Function("a", `return (${selectSteps})(a.steps).found.length;`), {
      steps: this.steps,
    });
  }

  async isVisible() {
    return callWithoutGesture(
      this.page.raw,
      new Function("a", `const { found, visible } = (${selectSteps})(a.steps); return found.length > 0 && visible(found[0]);`),
      { steps: this.steps },
    );
  }

  async isHidden() {
    return !(await this.isVisible());
  }

  async waitFor({ state = "visible", timeout } = {}) {
    const limit = timeout ?? this.page.timeoutMs;
    const deadline = Date.now() + limit;
    for (;;) {
      const n = await this.count();
      const shown = n > 0 && (await this.isVisible());
      const ok = { attached: n > 0, detached: n === 0, visible: shown, hidden: !shown }[state];
      if (ok) return;
      if (Date.now() > deadline) throw new Error(`waited ${limit} ms for ${this.describe()} to be ${state}`);
      await new Promise((res) => setTimeout(res, 50));
    }
  }

  boundingBox({ timeout } = {}) {
    return this.withElement(
      (el) => {
        const r = el.getBoundingClientRect();
        return { x: r.x, y: r.y, width: r.width, height: r.height };
      },
      { timeout },
    );
  }

  innerText(options = {}) {
    return this.withElement((el) => el.innerText, options);
  }

  textContent(options = {}) {
    return this.withElement((el) => el.textContent, options);
  }

  inputValue(options = {}) {
    return this.withElement((el) => el.value, options);
  }

  getAttribute(name, options = {}) {
    return this.withElement(new Function("el", `return el.getAttribute(${JSON.stringify(name)});`), options);
  }

  // A real click at the element's centre, as playwright's (which also scrolls it into view).
  async click({ button = "left", clickCount = 1, timeout } = {}) {
    const box = await this.withElement(
      (el) => {
        el.scrollIntoView({ block: "center", inline: "center" });
        const r = el.getBoundingClientRect();
        return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
      },
      { timeout, visible: true },
    );
    await this.page.mouse.click(box.x, box.y, { button, clickCount });
  }
}

class Keyboard {
  constructor(page) {
    this.page = page;
    this.raw = page.raw;
  }

  // "Control+A", "Shift+End": modifiers held while the last key is pressed.
  async press(keys, { delay } = {}) {
    await this.page.toFront();
    const parts = keys.length > 1 ? keys.split("+") : [keys];
    const key = parts.pop();
    for (const m of parts) await this.raw.keyboard.down(m);
    await this.raw.keyboard.press(key, { delay });
    for (const m of parts.reverse()) await this.raw.keyboard.up(m);
  }

  async down(key) {
    await this.page.toFront();
    return this.raw.keyboard.down(key);
  }

  async up(key) {
    await this.page.toFront();
    return this.raw.keyboard.up(key);
  }

  async type(text, { delay } = {}) {
    await this.page.toFront();
    return this.raw.keyboard.type(text, { delay });
  }

  async insertText(text) {
    await this.page.toFront();
    for (const ch of text) await this.raw.keyboard.sendCharacter(ch);
  }
}

class Mouse {
  constructor(page) {
    this.page = page;
    this.raw = page.raw;
  }

  async click(x, y, { button = "left", clickCount = 1, delay } = {}) {
    await this.page.toFront();
    return this.raw.mouse.click(x, y, { button, count: clickCount, delay });
  }

  async dblclick(x, y, { button = "left", delay } = {}) {
    await this.page.toFront();
    return this.raw.mouse.click(x, y, { button, count: 2, delay });
  }

  async move(x, y, { steps = 1 } = {}) {
    await this.page.toFront();
    return this.raw.mouse.move(x, y, { steps });
  }

  async down({ button = "left", clickCount = 1 } = {}) {
    await this.page.toFront();
    return this.raw.mouse.down({ button, clickCount });
  }

  async up({ button = "left", clickCount = 1 } = {}) {
    await this.page.toFront();
    return this.raw.mouse.up({ button, clickCount });
  }

  async wheel(deltaX, deltaY) {
    await this.page.toFront();
    return this.raw.mouse.wheel({ deltaX, deltaY });
  }
}
