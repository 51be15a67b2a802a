// swfhelper-play under test: starts the program on a movie, opens its page in the browser
// (harness.mjs: headless Chromium or Firefox) and drives the movie as a person would (clicks and
// typing at stage coordinates), reading what happened from the page's record
// (window.swfhelperPlay.events).

import { spawn } from "node:child_process";

const ADDRESS = /^Adresse: (http:\/\/127\.0\.0\.1:\d+\/#[0-9a-f]{32})$/m;

// Starts swfhelper-play with --no-browser; resolves once it printed its address.
// wrap: a command line put in front (e.g. setpriv to run as another user).
export async function startPlay({ exe, runtime, movie, args = [], env = {}, wrap = [], timeoutMs = 10000 }) {
  const argv = [...wrap, exe, "--no-browser", "--runtime", runtime, ...args, movie];
  const child = spawn(argv[0], argv.slice(1), {
    env: { ...process.env, ...env },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  // A program that cannot be started at all ends as "error" instead of "exit".
  const exited = new Promise((resolve) => {
    child.on("exit", (code, signal) => resolve(code ?? signal));
    child.on("error", (e) => resolve(e.code ?? e.message));
  });
  let exitCode;
  exited.then((c) => {
    exitCode = c;
  });
  const address = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no address within ${timeoutMs} ms:\n${output}`)), timeoutMs);
    const take = (chunk) => {
      output += chunk;
      const m = ADDRESS.exec(output);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    };
    child.stdout.setEncoding("utf8").on("data", take);
    child.stderr.setEncoding("utf8").on("data", take);
    exited.then((c) => {
      clearTimeout(timer);
      reject(new Error(`swfhelper-play ended (${c}) before printing its address:\n${output}`));
    });
  });
  return {
    url: address,
    get output() {
      return output;
    },
    get exitCode() {
      return exitCode;
    },
    exited,
    // Kills the program without a word (SIGKILL) and waits for it.
    async kill() {
      if (exitCode !== undefined) return exitCode;
      child.kill("SIGKILL");
      return exited;
    },
    // Ends the program (SIGTERM, then SIGKILL after a bound) and waits for it.
    async stop(graceMs = 15000) {
      if (exitCode !== undefined) return exitCode;
      child.kill("SIGTERM");
      const timer = setTimeout(() => child.kill("SIGKILL"), graceMs);
      const code = await exited;
      clearTimeout(timer);
      return code;
    },
  };
}

// Opens the program's page; resolves once the movie is loaded in the runtime. renderer: a
// runtime renderer to prefer (headless Chromium draws "canvas" much faster than WebGL);
// languages: what the browser reports as navigator.languages.
// Nothing here acts as a user gesture (page.evaluate would: the browser would then allow full
// screen without a click), so the page sees only the clicks and keys a test sends.
export async function openPlayPage(
  browser,
  url,
  { timeoutMs = 30000, viewport = { width: 800, height: 600 }, renderer = null, languages = null } = {},
) {
  const page = await browser.context.newPage();
  if (renderer) {
    await page.addInitScript((r) => {
      window.RufflePlayer = { config: { preferredRenderer: r } };
    }, renderer);
  }
  if (languages) {
    // The languages the browser reports (as WebKitGTK in the C locale reports ["C"]).
    await page.addInitScript((list) => {
      Object.defineProperty(Navigator.prototype, "languages", { get: () => list, configurable: true });
      Object.defineProperty(Navigator.prototype, "language", { get: () => list[0], configurable: true });
    }, languages);
  }
  const consoleLines = [];
  page.on("console", (m) => consoleLines.push(`${m.type()}: ${m.text()}`));
  page.on("pageerror", (e) => consoleLines.push(`pageerror: ${e.message}`));
  page.setDefaultTimeout(timeoutMs);
  await page.setViewportSize(viewport);
  await page.goto(url, { timeout: timeoutMs });
  const started = await waitForEvent(page, (e) => e.type === "loaded" || e.type === "error", { timeoutMs });
  if (started.type === "error") throw new Error(`the page could not start the movie: ${started.text}`);
  // The session as the page sees it (signed in by the header its fetch adds to every request).
  const session = await pageValue(page, "fetch('/session').then((r) => (r.ok ? r.json() : r.status))");
  if (typeof session !== "object") throw new Error(`session: HTTP ${session}`);
  return { page, session, console: consoleLines };
}

// The value of a JavaScript expression in the page, evaluated without a user gesture.
const cdpSessions = new WeakMap();
export async function pageValue(page, expression) {
  if (page.valueWithoutGesture) return page.valueWithoutGesture(expression); // Firefox
  let cdp = cdpSessions.get(page);
  if (!cdp) {
    cdp = await page.context().newCDPSession(page);
    cdpSessions.set(page, cdp);
  }
  const r = await cdp.send("Runtime.evaluate", {
    expression,
    returnByValue: true,
    awaitPromise: true,
    userGesture: false,
  });
  if (r.exceptionDetails)
    throw new Error(`${expression}: ${r.exceptionDetails.exception?.description ?? r.exceptionDetails.text}`);
  return r.result.value;
}

// Waits (bounded, polling) until test() holds for the page value of expression; returns it.
export async function waitForValue(page, expression, test, { timeoutMs = 20000, what = expression } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await pageValue(page, expression);
    if (test(value)) return value;
    if (Date.now() > deadline)
      throw new Error(`waited ${timeoutMs} ms for ${what}; last value ${JSON.stringify(value)?.slice(0, 400)}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

const matcher = (match) =>
  typeof match === "function" ? match : (e) => Object.entries(match).every(([k, v]) => e[k] === v);

// All events so far, or those matching a filter ({type, command, ...}) or predicate.
export async function events(page, match = {}) {
  const all = (await pageValue(page, "window.swfhelperPlay ? window.swfhelperPlay.events : []")) ?? [];
  return all.filter(matcher(match));
}

// Waits (bounded) until the page recorded `count` events matching; resolves with the last one.
export async function waitForEvent(page, match, { timeoutMs = 20000, count = 1 } = {}) {
  const test = matcher(match);
  const what = `${count} event(s) ${typeof match === "function" ? match.toString() : JSON.stringify(match)}`;
  const hits = await waitForValue(
    page,
    "window.swfhelperPlay ? window.swfhelperPlay.events : []",
    (all) => (all ?? []).filter(test).length >= count,
    { timeoutMs, what },
  );
  return hits.filter(test)[count - 1];
}

// Where a stage point (pixels) is on the page: the runtime shows the whole stage in the player,
// scaled to fit and centred.
export async function stagePoint(page, session, x, y) {
  const box = await page.locator("#film").boundingBox();
  const scale = Math.min(box.width / session.width, box.height / session.height);
  const left = box.x + (box.width - session.width * scale) / 2;
  const top = box.y + (box.height - session.height * scale) / 2;
  return { x: left + x * scale, y: top + y * scale };
}

export async function clickStage(page, session, x, y, options = {}) {
  const p = await stagePoint(page, session, x, y);
  await page.mouse.click(p.x, p.y, options);
}

// Types text into the focused field of the movie, key by key. Characters the driver's keyboard
// lacks (umlauts) are sent as key events carrying that character, as a German keyboard sends them.
// (In Firefox, WebDriver BiDi's key actions carry any character as they are.)
export async function typeText(page, text) {
  if (page.valueWithoutGesture) return page.keyboard.type(text);
  const cdp = await page.context().newCDPSession(page);
  try {
    for (const ch of text) {
      await cdp.send("Input.dispatchKeyEvent", { type: "keyDown", key: ch, text: ch, unmodifiedText: ch });
      await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", key: ch });
    }
  } finally {
    await cdp.detach().catch(() => {});
  }
}
