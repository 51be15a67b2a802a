// Loopback HTTP server, the browser (headless Chromium or Firefox ESR) and the host page that runs
// one movie in the Flash runtime and collects what the movie reports through fscommand.
//
// One engine switch for every test file: SWFHELPER_BROWSER=chromium (default) or firefox.
// launchBrowser() gives { engine, context, close } for either; a test takes its pages from
// browser.context.newPage() (or page.context().newPage()) and uses playwright's page API:
// Chromium runs under playwright itself, Firefox under puppeteer-core (WebDriver BiDi) behind
// an adapter with the same calls (firefox_page.mjs lists them; any other call fails there with
// "... is not available in Firefox"). In particular:
//   page: goto, reload, close, url, title, evaluate, waitForFunction, addInitScript,
//     setViewportSize, setDefaultTimeout, screenshot, on("console"|"pageerror"), click,
//     setInputFiles, waitForEvent("load"|"download"), keyboard.press/type, mouse.click/move/...
//   locators: locator(css) and getByRole(role, {name}) with first/last/nth, count, boundingBox,
//     innerText, textContent, getAttribute, isVisible, isHidden, waitFor, click.
// What only Chromium has (context.newCDPSession) goes through play_harness.mjs: pageValue (a
// value without a user gesture) and typeText (keys carrying any character) work in both.
// page.evaluate counts as a user gesture in both engines. In Firefox a page's mouse and keyboard
// input first brings its tab to the front (Firefox gives keys to the front tab only).

import { createServer } from "node:http";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, normalize, sep } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
export const runtimeDir = join(here, "node_modules", "@ruffle-rs", "ruffle");

const MIME = {
  ".js": "text/javascript",
  ".wasm": "application/wasm",
  ".map": "application/json",
  ".html": "text/html; charset=utf-8",
  ".swf": "application/x-shockwave-flash",
};

// The page. window.playMovie(name, ms) puts a fresh player on the page, loads /movie/<name>,
// collects the movie's fscommands until "done" and removes the player again. One page serves all
// movies, so the runtime is compiled once. The config keeps the runtime from waiting for a
// click, showing overlays or splash screens; allowScriptAccess lets fscommand reach the page.
const PAGE = `<!doctype html>
<html><head><meta charset="utf-8"><title>flash test</title></head>
<body>
<div id="stage"></div>
<script>
  window.RufflePlayer = window.RufflePlayer || {};
  window.RufflePlayer.config = {
    allowScriptAccess: true,
    autoplay: "on",
    unmuteOverlay: "hidden",
    splashScreen: false,
    warnOnUnsupportedContent: false,
    contextMenu: "off",
    letterbox: "off",
    logLevel: "warn",
    preferredRenderer: "canvas",
    publicPath: "/runtime/",
  };
  window.playMovie = (movie, ms) => new Promise((resolve, reject) => {
    const events = [];
    const player = window.RufflePlayer.newest().createPlayer();
    player.style.width = "100px";
    player.style.height = "100px";
    const finish = (error) => {
      clearTimeout(timer);
      player.remove();
      if (error) reject(new Error(error + " (after " + events.length + " fscommands)"));
      else resolve(events);
    };
    const timer = setTimeout(() => finish("no done from " + movie + " in " + ms + " ms"), ms);
    player.onFSCommand = (command, args) => {
      events.push([command, args]);
      if (command === "done") finish(null);
      return true;
    };
    document.getElementById("stage").appendChild(player);
    player.ruffle().load({ url: "/movie/" + movie }).catch((e) => finish(String(e)));
  });
  window.runtimeReady = false;
  window.addEventListener("load", () => { window.runtimeReady = !!window.RufflePlayer.newest; });
</script>
<script src="/runtime/ruffle.js"></script>
</body></html>`;

// Serves /page.html, /runtime/* (the runtime package), /movie/<name> (movies registered in
// `movies`, a Map name -> Buffer) and /data/<name> (files under dataDir, as bytes).
export async function startServer({ movies, dataDir }) {
  const requests = [];
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, "http://127.0.0.1").pathname);
    requests.push(path);
    const send = (status, type, body) => {
      res.writeHead(status, { "Content-Type": type, "Cache-Control": "no-store" });
      res.end(body);
    };
    try {
      if (path === "/page.html") return send(200, MIME[".html"], PAGE);
      if (path === "/favicon.ico") return send(204, "image/x-icon", "");
      if (path.startsWith("/movie/")) {
        const movie = movies.get(path.slice("/movie/".length));
        return movie ? send(200, MIME[".swf"], movie) : send(404, "text/plain", "no movie");
      }
      const file = fileUnder(path, "/runtime/", runtimeDir) ?? fileUnder(path, "/data/", dataDir);
      if (!file) return send(404, "text/plain", "not found");
      const ext = file.slice(file.lastIndexOf("."));
      // Data files go out as plain bytes; the runtime decides how to read them.
      return send(200, MIME[ext] ?? "text/plain", readFileSync(file));
    } catch (e) {
      return send(e.code === "ENOENT" ? 404 : 500, "text/plain", String(e.message));
    }
  });
  server.keepAliveTimeout = 1000;
  server.requestTimeout = 10000;
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", resolve);
  });
  const { port } = server.address();
  return {
    base: `http://127.0.0.1:${port}`,
    requests,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections?.();
        server.close(() => resolve());
      }),
  };
}

function fileUnder(path, prefix, dir) {
  if (!path.startsWith(prefix)) return null;
  const rel = normalize(path.slice(prefix.length));
  if (rel.startsWith("..") || rel.startsWith(sep)) return null;
  return join(dir, rel);
}

export const CHROMIUM_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

export const ENGINE = process.env.SWFHELPER_BROWSER || "chromium";
if (!["chromium", "firefox"].includes(ENGINE))
  throw new Error(`SWFHELPER_BROWSER=${ENGINE}: "chromium" or "firefox"`);

// The browser the tests run in (SWFHELPER_BROWSER), with a fresh profile directory that close()
// removes again. executablePath is Chromium's; Firefox's comes from FIREFOX
// (default /usr/bin/firefox-esr).
export async function launchBrowser({ executablePath = "/usr/bin/chromium", timeoutMs = 60000 } = {}) {
  if (ENGINE === "firefox") {
    const { launchFirefox } = await import("./firefox_page.mjs");
    return launchFirefox({ executablePath: process.env.FIREFOX || "/usr/bin/firefox-esr", timeoutMs });
  }
  const { chromium } = await import("playwright-core");
  const profile = mkdtempSync(join(tmpdir(), "swfhelper-flash-profile-"));
  let context;
  try {
    // Playwright refuses --user-data-dir in args; the persistent context passes it itself.
    context = await chromium.launchPersistentContext(profile, {
      executablePath,
      headless: true,
      args: CHROMIUM_ARGS,
      timeout: timeoutMs,
      offline: false,
    });
  } catch (e) {
    rmSync(profile, { recursive: true, force: true });
    throw e;
  }
  return {
    engine: "chromium",
    context,
    close: async () => {
      try {
        await context.close();
      } finally {
        rmSync(profile, { recursive: true, force: true });
      }
    },
  };
}

// Opens the host page once; returns { play(movieName) -> { vars, events }, console, close }.
export async function openPage(browser, base, { timeoutMs = 20000 } = {}) {
  const page = await browser.context.newPage();
  const consoleLines = [];
  page.on("console", (m) => consoleLines.push(`${m.type()}: ${m.text()}`));
  page.on("pageerror", (e) => consoleLines.push(`pageerror: ${e.message}`));
  page.setDefaultTimeout(timeoutMs);
  await page.goto(`${base}/page.html`, { timeout: timeoutMs });
  await page.waitForFunction(() => window.runtimeReady, null, { timeout: timeoutMs });
  return {
    console: consoleLines,
    async play(movieName, { movieTimeoutMs = 15000 } = {}) {
      const events = await page.evaluate(([m, ms]) => window.playMovie(m, ms), [movieName, movieTimeoutMs]);
      return { ...splitReport(events), events };
    },
    close: () => page.close().catch(() => {}),
  };
}

// Splits the movie's fscommand stream: each "k" and the "v" after it make one [name, value]
// pair in `vars` (in reported order); other commands before "done" land in `probes`.
export function splitReport(events) {
  const vars = [];
  const probes = {};
  let done = false;
  for (let i = 0; i < events.length && !done; i++) {
    const [command, args] = events[i];
    if (command === "done") {
      done = true;
    } else if (command === "k") {
      const next = events[i + 1];
      if (!next || next[0] !== "v") throw new Error(`"k" ${JSON.stringify(args)} without its "v"`);
      vars.push([args, next[1]]);
      i++;
    } else if (command === "v") {
      throw new Error(`"v" ${JSON.stringify(args)} without a "k" before it`);
    } else {
      probes[command] = args;
    }
  }
  if (!done) throw new Error(`no "done" in ${events.length} fscommands`);
  return { vars, probes };
}
