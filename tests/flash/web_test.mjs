// End-to-end tests of swfhelper-web: a static site on loopback (the demo site of src/web/demo and
// test pages beside it) in headless Chromium; movies run in the Flash runtime (Ruffle), their
// exec fscommands are carried out in the page by the helper's core (WebAssembly), the files kept
// in the browser's storage and served to the movie by the service worker. Movies are driven as a
// person would: typing into their fields, clicking their buttons.
//
// Environment: SWFHELPER_WEB_DIR (swfhelper-web.js and swfhelper-sw.js, default build/web/src/web),
// SWFHELPER_EXE (the helper, for the bytes a list must hold; default build/dev/swfhelper),
// SWFHELPER_RUFFLE_DIR (the runtime, default the pinned package in node_modules), CHROMIUM,
// SWFHELPER_WEB_ONLY (run only the cases whose name contains this text), SWFHELPER_WEB_SCREENSHOT
// (a PNG path: the first box over a movie is photographed there).
// Prints one line per case and closes with "N passed, N failed".

import { execFile } from "node:child_process";
import { createServer } from "node:http";
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";

import { launchBrowser, runtimeDir, splitReport } from "./harness.mjs";
import { EXEC_MOVIE, makeExecMovie } from "./make_swf.mjs";
import { pageValue, typeText, waitForValue } from "./play_harness.mjs";
import { QUIZ_LAYOUT } from "../../src/demo/quiz.mjs";
import { indexSite, makeSite } from "../../src/web/demo/make_site.mjs";

const RUN_LIMIT_MS = 840_000;
const WAIT_MS = 60_000; // a first frame can take 15 s and more on a busy machine

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..");
const webDir = resolve(process.env.SWFHELPER_WEB_DIR ?? join(repoRoot, "build", "web", "src", "web"));
const helperExe = resolve(process.env.SWFHELPER_EXE ?? join(repoRoot, "build", "dev", "swfhelper"));
const runtime = resolve(process.env.SWFHELPER_RUFFLE_DIR ?? runtimeDir);
const chromiumPath = process.env.CHROMIUM ?? "/usr/bin/chromium";
const only = process.env.SWFHELPER_WEB_ONLY ?? "";
const run = promisify(execFile);

// ---------------------------------------------------------------------------------------------
// Text and lists.

const utf8 = (s) => Buffer.from(s, "utf8");
const cp1252 = (s) => Buffer.from(s, "latin1"); // the test texts hold no characters of 0x80..0x9F

function today() {
  const d = new Date();
  const two = (n) => String(n).padStart(2, "0");
  return `${two(d.getDate())}.${two(d.getMonth() + 1)}.${d.getFullYear()}`;
}

// The file as the helper itself writes it for the same command, run from a shell.
async function helperBytes(args) {
  const dir = mkdtempSync(join(tmpdir(), "swfhelper-web-ref-"));
  try {
    await run(helperExe, args, { cwd: dir, env: { ...process.env, LC_ALL: "C" } });
    return readFileSync(join(dir, args[1].replace(/^[\\/]/, "")));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

function expectEqual(problems, what, actual, expected) {
  const same = Buffer.isBuffer(expected) ? Buffer.compare(Buffer.from(actual ?? []), expected) === 0 : actual === expected;
  if (!same) {
    const show = (v) => (Buffer.isBuffer(v) || v instanceof Uint8Array ? JSON.stringify(Buffer.from(v).toString("latin1").slice(0, 300)) : JSON.stringify(v));
    problems.push(`${what}: expected ${show(expected)}, got ${show(actual)}`);
  }
}

// ---------------------------------------------------------------------------------------------
// The site: the demo site plus test pages and movies, served from one folder on loopback.

// A page whose own script makes the player and sets its own fscommand handler, as many pages
// do; the handler keeps what it got in window.ownCommands.
// worker: the data-worker attribute's value (null: no attribute).
function scriptPage(movie, { helperNames = "", codepage = null, worker = "/swfhelper-sw.js" } = {}) {
  return `<!doctype html>
<html><head><meta charset="utf-8"><title>test</title>
<script>window.RufflePlayer.config = { ...window.RufflePlayer.config, allowScriptAccess: true, autoplay: "on", splashScreen: false, unmuteOverlay: "hidden" };</script>
<script src="/ruffle/ruffle.js"></script>
<script src="/swfhelper/swfhelper-web.js"${worker === null ? "" : ` data-worker="${worker}"`}${helperNames ? ` data-helper-names="${helperNames}"` : ""}${codepage ? ` data-codepage="${codepage}"` : ""}></script>
</head><body style="margin:0">
<div id="stage"></div>
<script>
  window.ownCommands = [];
  addEventListener("load", () => {
    const player = window.RufflePlayer.newest().createPlayer();
    player.id = "film";
    player.style.width = "${EXEC_MOVIE.width}px";
    player.style.height = "${EXEC_MOVIE.height}px";
    player.onFSCommand = (command, args) => { window.ownCommands.push([command, args]); return true; };
    document.getElementById("stage").append(player);
    player.ruffle().load({ url: ${JSON.stringify(movie)} });
  });
</script>
</body></html>`;
}

const MIME = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".wasm": "application/wasm",
  ".swf": "application/x-shockwave-flash",
  ".json": "application/json",
};

// A plain static server: files under root, GET only (POST /echo answers with its body), names
// as stored (case counts). Every request is logged with its method and path. The paths in
// `hidden` answer 404.
async function startStaticServer(root, { hidden = [] } = {}) {
  const requests = [];
  const server = createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    const path = decodeURIComponent(url.pathname);
    requests.push({ method: req.method, path, header: req.headers["x-probe"] ?? null });
    if (req.method === "POST" && path === "/echo") {
      const chunks = [];
      req.on("data", (c) => chunks.push(c));
      req.on("end", () => {
        res.writeHead(200, { "Content-Type": "text/plain", "X-Server": "echo" });
        res.end(Buffer.concat(chunks));
      });
      return;
    }
    const rel = normalize(path.endsWith("/") ? `${path}index.html` : path).slice(1);
    const file = join(root, rel);
    if (rel.startsWith("..") || !file.startsWith(root + sep) || !existsSync(file) || hidden.includes(path)) {
      res.writeHead(404, { "Content-Type": "text/plain" });
      res.end("not found");
      return;
    }
    res.writeHead(200, { "Content-Type": MIME[extname(file)] ?? "text/plain", "X-Server": "static" });
    res.end(readFileSync(file));
  });
  server.keepAliveTimeout = 1000;
  await new Promise((ok, fail) => {
    server.once("error", fail);
    server.listen(0, "127.0.0.1", ok);
  });
  return {
    base: `http://127.0.0.1:${server.address().port}`,
    requests,
    close: () =>
      new Promise((ok) => {
        server.closeAllConnections?.();
        server.close(() => ok());
      }),
  };
}

// ---------------------------------------------------------------------------------------------
// The page.

const EVENTS = "window.swfhelperWeb ? window.swfhelperWeb.events : []";

async function webEvents(page, test = () => true) {
  return ((await pageValue(page, EVENTS)) ?? []).filter(test);
}

async function waitForEvents(page, test, count, what) {
  const all = await waitForValue(page, EVENTS, (list) => (list ?? []).filter(test).length >= count, {
    timeoutMs: WAIT_MS,
    what,
  });
  return all.filter(test);
}

const isCommand = (name) => (e) => e.type === "fscommand" && e.command === name;

// languages: what the browser reports as navigator.languages.
async function openPage(browser, url, { languages = null } = {}) {
  const page = await browser.context.newPage();
  // Headless Chromium draws with "canvas" much faster than with WebGL (and the runtime then shows
  // no note about hardware acceleration over the movie).
  await page.addInitScript(() => {
    window.RufflePlayer = { config: { preferredRenderer: "canvas" } };
  });
  if (languages) {
    await page.addInitScript((list) => {
      Object.defineProperty(Navigator.prototype, "languages", { get: () => list, configurable: true });
      Object.defineProperty(Navigator.prototype, "language", { get: () => list[0], configurable: true });
    }, languages);
  }
  const consoleLines = [];
  page.on("console", (m) => consoleLines.push(`${m.type()}: ${m.text()}`));
  page.on("pageerror", (e) => consoleLines.push(`pageerror: ${e.message}`));
  page.setDefaultTimeout(WAIT_MS);
  await page.setViewportSize({ width: 800, height: 600 });
  await page.goto(url, { timeout: WAIT_MS });
  page.consoleLines = consoleLines;
  return page;
}

const PLAYER = "ruffle-player, ruffle-embed, ruffle-object";

async function clickStage(page, x, y) {
  const box = await page.locator(PLAYER).first().boundingBox();
  await page.mouse.click(box.x + x, box.y + y);
}

async function typeInto(page, point, text) {
  await clickStage(page, point.x, point.y);
  await typeText(page, text);
}

// Clicks "Ausführen" of an exec movie and waits for the answers to n more exec lines.
async function runRound(page, n) {
  const isExec = (e) => e.type === "exec";
  const before = (await webEvents(page, isExec)).length;
  await clickStage(page, EXEC_MOVIE.run.x, EXEC_MOVIE.run.y);
  return (await waitForEvents(page, isExec, before + n, `${n} exec answers`)).slice(before);
}

// Clicks "Laden" and returns what the movie read (name -> value).
async function loadBack(page) {
  const before = (await webEvents(page, isCommand("done"))).length;
  await clickStage(page, EXEC_MOVIE.load.x, EXEC_MOVIE.load.y);
  await waitForEvents(page, isCommand("done"), before + 1, "the movie's report of its load");
  const all = (await webEvents(page, (e) => e.type === "fscommand")).map((e) => [e.command, e.args]);
  let start = 0;
  let seen = 0;
  all.forEach(([c], i) => {
    if (c === "done" && seen++ < before) start = i + 1;
  });
  return new Map(splitReport(all.slice(start).filter(([c]) => ["k", "v", "done"].includes(c))).vars);
}

const readStored = async (page, path) => {
  const bytes = await pageValue(page, `swfhelperWeb.readFile(${JSON.stringify(path)}).then((b) => b && Array.from(b))`);
  return bytes && Buffer.from(bytes);
};

// The URL path of `name` in a folder of the site ("" for its top folder).
const inFolder = (folder, name) => (folder ? `/${folder}/${name}` : `/${name}`);

// An exec movie in its own folder of the site, on a page of its own; resolves once its first
// frame ran.
async function openMovie(browser, server, site, { folder, version, sends, rounds, loads, repeat, pageOptions, languages }) {
  mkdirSync(join(site, folder), { recursive: true });
  writeFileSync(join(site, folder, "film.swf"), makeExecMovie({ version, sends, rounds, loads, repeat }));
  writeFileSync(join(site, folder, "seite.html"), scriptPage(inFolder(folder, "film.swf"), pageOptions));
  const page = await openPage(browser, `${server.base}${inFolder(folder, "seite.html")}`, { languages });
  try {
    await waitForEvents(page, isCommand("start"), 1, "the movie's first frame");
  } catch (e) {
    e.message += `\nown handler: ${JSON.stringify(await pageValue(page, "window.ownCommands").catch(String))}\npage console:\n${page.consoleLines.slice(-10).join("\n")}`;
    await page.close().catch(() => {});
    throw e;
  }
  return page;
}

// ---------------------------------------------------------------------------------------------
// The cases.

async function demoCase({ browser, server }) {
  const problems = [];
  const name = "Jürgen Müller";
  const page = await openPage(browser, `${server.base}/index.html`);
  try {
    // The quiz shows its list after each load; while the entry is not there yet it loads again.
    const shown = async (text) =>
      (await waitForEvents(page, (e) => isCommand("anzeige")(e) && e.args === text, 1, `the display ${JSON.stringify(text)}`)).length;
    await shown("Noch keine Einträge.");
    await typeInto(page, QUIZ_LAYOUT.name, name);
    await typeInto(page, QUIZ_LAYOUT.points, "420");
    await clickStage(page, QUIZ_LAYOUT.button.x, QUIZ_LAYOUT.button.y);
    const entry = `1. ${name} – 420 Punkte – ${today()}`;
    await shown(entry);

    await page.reload({ timeout: WAIT_MS });
    const first = (await waitForEvents(page, isCommand("anzeige"), 1, "the first display after a reload"))[0].args;
    expectEqual(problems, "shown after a reload", first, entry);

    const [download] = await Promise.all([page.waitForEvent("download"), page.click("#sichern")]);
    const text = readFileSync(await download.path(), "utf8");
    const backup = JSON.parse(text);
    const list = backup.files.find((f) => f.name === "/highscore.txt");
    expectEqual(problems, "backup's format", `${backup.format} ${backup.version} ${backup.from}`, "swfhelper-backup 2 swfhelper-web");
    expectEqual(problems, "backup's folder", backup.folder, "/Quiz");
    expectEqual(problems, "the list's code page", list?.codepage, "utf-8");
    expectEqual(
      problems,
      "downloaded list against the helper's own",
      list && Buffer.from(list.lines.join("\r\n"), "utf8"),
      await helperBytes(["hs_eintrag", "/highscore.txt", name, "420"]),
    );
    expectEqual(problems, "the list readable in the backup", text.includes(`"&n1=${name}&p1=420&d1=${today()}"`), true);

    // The backup loaded back after the stored list was lost brings the entry back.
    await pageValue(
      page,
      `new Promise((ok, fail) => { const open = indexedDB.open("swfhelper-web", 1); open.onerror = () => fail(open.error); open.onsuccess = () => { const t = open.result.transaction("files", "readwrite"); t.objectStore("files").delete("/Quiz/highscore.txt"); t.oncomplete = () => ok(true); t.onabort = () => fail(t.error); }; })`,
    );
    expectEqual(problems, "list lost", await readStored(page, "/Quiz/highscore.txt"), null);
    await Promise.all([page.waitForEvent("load", { timeout: WAIT_MS }), page.setInputFiles("#laden", await download.path())]);
    const restored = (await waitForEvents(page, isCommand("anzeige"), 1, "the first display after the restore"))[0].args;
    expectEqual(problems, "shown after restoring the backup", restored, entry);
  } finally {
    await page.close().catch(() => {});
  }
  return problems;
}

// hs_eintrag and config with a typed name, in one form; loaded back as typed; the stored bytes in
// the movie's encoding.
// readBack false: the movie does not read what it stored (a SWF 6+ movie reads Windows-1252 only
// with System.useCodepage, which the test movies do not set), only the stored bytes are checked.
async function formCase({ browser, server, site }, { folder, form, version, encode, helper, pageOptions, readBack = true }) {
  const problems = [];
  const typed = "Jürgen Groß";
  const sends =
    form === "tab"
      ? [[`${helper}\ths_eintrag\t\\liste.txt\t`, { typed: true }, "\t420"], [`${helper}\tconfig\tspieler\t`, { typed: true }]]
      : [[`${helper} hs_eintrag \\liste.txt "`, { typed: true }, '" 420'], [`${helper} config spieler "`, { typed: true }, '"']];
  const page = await openMovie(browser, server, site, {
    folder,
    version,
    sends,
    loads: [{ url: "liste.txt" }, { url: `/${folder}config.dat`, marker: "spieler" }],
    pageOptions,
  });
  try {
    await typeInto(page, EXEC_MOVIE.input, typed);
    const answers = await runRound(page, 2);
    expectEqual(problems, "exit codes", answers.map((a) => a.exitCode).join(","), "0,0");
    if (readBack) {
      const list = await loadBack(page);
      expectEqual(problems, "name read back", list.get("n1"), typed);
      expectEqual(problems, "points read back", list.get("p1"), "420");
      const settings = await loadBack(page);
      expectEqual(problems, "setting read back", settings.get("spieler"), typed);
    }
    const stored = await readStored(page, inFolder(folder, "liste.txt"));
    expectEqual(problems, "stored first line", stored?.subarray(0, stored.indexOf(13)), Buffer.concat([utf8("&n1="), encode(typed), utf8(`&p1=420&d1=${today()}`)]));
    expectEqual(problems, "stored config.dat", await readStored(page, `/${folder}config.dat`), Buffer.concat([utf8("&spieler="), encode(typed)]));
    const own = await pageValue(page, "window.ownCommands");
    expectEqual(problems, "the page's own handler got the execs", own.filter(([c]) => c === "exec").length, 2);
    expectEqual(problems, "the page's own handler got the first frame", own.some(([c]) => c === "start"), true);
  } finally {
    await page.close().catch(() => {});
  }
  return problems;
}

async function refusedCase({ browser, server, site }) {
  const problems = [];
  const folder = "Abgelehnt";
  const page = await openMovie(browser, server, site, {
    folder,
    version: 8,
    rounds: [
      [["swfhelper.exe\ths_eintrag\t\\liste.txt\tAnna\t100"]],
      [
        ["swfhelper.exe\ths_eintrag\t\\liste.txt\tBert\t1.5"],
        ["swfhelper.exe\ths_eintrag\t\\..\\draussen.txt\tBert\t5"],
        ["C:\\Windows\\notepad.exe\t\\liste.txt"],
        ["START.BAT\thallo"],
      ],
    ],
  });
  try {
    await runRound(page, 1);
    const before = await readStored(page, `/${folder}/liste.txt`);
    const answers = await runRound(page, 4);
    expectEqual(problems, "bad points: exit", answers[0].exitCode, 1);
    expectEqual(problems, "bad points: box", answers[0].box?.text, "'1.5' ist kein gültiger Integerwert.");
    expectEqual(problems, "leaving the folder: box", answers[1].box?.text, "Ungültiger Dateiname.");
    expectEqual(problems, "another program: notice", answers[2].notice, "Das Programm „notepad.exe“ wird im Browser nicht gestartet.");
    expectEqual(problems, "batch file: notice", answers[3].notice, "Batch-Dateien („START.BAT“) werden im Browser nicht ausgeführt.");
    expectEqual(problems, "list unchanged", await readStored(page, `/${folder}/liste.txt`), before);
    expectEqual(problems, "nothing outside the folder", await readStored(page, "/draussen.txt"), null);
    // The boxes over the movie, one after the other.
    const boxText = () => page.locator(".swfhelper-meldung p").first().textContent();
    if (process.env.SWFHELPER_WEB_SCREENSHOT) await page.screenshot({ path: process.env.SWFHELPER_WEB_SCREENSHOT });
    expectEqual(problems, "first box on the page", (await boxText()).includes("'1.5' ist kein gültiger Integerwert."), true);
    // Closed with Enter, the key of its focused OK button: the box waiting behind it stays.
    const focusedButton = `document.activeElement?.closest(".swfhelper-meldung") ? document.activeElement.textContent : ""`;
    await waitForValue(page, focusedButton, (t) => t === "OK", { timeoutMs: WAIT_MS, what: "the first box's OK focused" });
    await page.keyboard.press("Enter");
    await waitForValue(page, `document.querySelector(".swfhelper-meldung p")?.textContent ?? ""`, (t) => t.includes("Ungültiger Dateiname."), { timeoutMs: WAIT_MS, what: "the second box" });
    await page.locator(".swfhelper-meldung button").first().click();
    await waitForValue(page, `document.querySelectorAll(".swfhelper-meldung").length`, (n) => n === 0, { timeoutMs: WAIT_MS, what: "the boxes closed" });
    // (Notices leave after a few seconds: what was shown is read from the page's record.)
    const notices = (await webEvents(page, (e) => e.type === "notice")).map((e) => e.text);
    expectEqual(problems, "notices on the page", notices.join(" | "), `${answers[2].notice} | ${answers[3].notice}`);
  } finally {
    await page.close().catch(() => {});
  }
  return problems;
}

async function shippedCase({ browser, server, site }) {
  const problems = [];
  const folder = "Geliefert";
  mkdirSync(join(site, folder), { recursive: true });
  const shipped = await helperBytes(["hs_eintrag", "/liste.txt", "Alt", "900"]);
  writeFileSync(join(site, folder, "liste.txt"), shipped);
  const page = await openMovie(browser, server, site, {
    folder,
    version: 8,
    sends: [["swfhelper.exe\ths_eintrag\t\\liste.txt\tNeu\t100"]],
    loads: [{ url: "liste.txt" }],
  });
  try {
    await runRound(page, 1);
    const list = await loadBack(page);
    expectEqual(problems, "shipped entry kept", `${list.get("n1")} ${list.get("p1")}`, "Alt 900");
    expectEqual(problems, "new entry below it", `${list.get("n2")} ${list.get("p2")}`, "Neu 100");
    expectEqual(problems, "site's file untouched", readFileSync(join(site, folder, "liste.txt")), shipped);
  } finally {
    await page.close().catch(() => {});
  }
  return problems;
}

// A browser that reports a language tag the runtime cannot read ("C": WebKitGTK browsers started
// in the C locale): the page's player still starts, its exec is carried out.
async function languageCase({ browser, server, site }) {
  const problems = [];
  const page = await openMovie(browser, server, site, {
    folder: "Sprache",
    version: 8,
    sends: [["swfhelper.exe\ths_eintrag\t\\liste.txt\tAnna\t5"]],
    languages: ["C"],
  });
  try {
    const [answer] = await runRound(page, 1);
    expectEqual(problems, "exec", answer?.exitCode ?? answer?.error ?? null, 0);
    expectEqual(problems, "the entry stored", (await readStored(page, "/Sprache/liste.txt"))?.length > 0, true);
    const [shown] = await webEvents(page, (e) => e.type === "languages");
    expectEqual(problems, "languages shown to the runtime", JSON.stringify(shown?.languages), JSON.stringify(["en-US"]));
  } finally {
    await page.close().catch(() => {});
  }
  return problems;
}

async function twoTabsCase({ browser, server, site }) {
  const problems = [];
  const folder = "Viele";
  const sends = (tab) => [[`swfhelper.exe\ths_eintrag\t\\viele.txt\t${tab}`, { counter: true }, "\t", { counter: true }]];
  const first = await openMovie(browser, server, site, { folder, version: 8, sends: sends("A"), repeat: 20 });
  // The second tab's movie sends other names, from the same folder.
  writeFileSync(join(site, folder, "film-b.swf"), makeExecMovie({ version: 8, sends: sends("B"), repeat: 20 }));
  writeFileSync(join(site, folder, "seite-b.html"), scriptPage(`/${folder}/film-b.swf`));
  const second = await openPage(browser, `${server.base}/${folder}/seite-b.html`);
  try {
    await waitForEvents(second, isCommand("start"), 1, "the second tab's first frame");
    await Promise.all([runRound(first, 20), runRound(second, 20)]);
    const list = (await readStored(first, `/${folder}/viele.txt`)).toString("latin1");
    const names = [...list.matchAll(/&n\d+=([^&]*)&/g)].map((m) => m[1]).filter(Boolean);
    expectEqual(problems, "entries", names.length, 40);
    expectEqual(problems, "distinct entries", new Set(names).size, 40);
  } finally {
    await first.close().catch(() => {});
    await second.close().catch(() => {});
  }
  return problems;
}

async function passThroughCase({ browser, server, site }) {
  const problems = [];
  writeFileSync(join(site, "Quiz", "andere.txt"), "&a=1&b=Ä");
  const page = await openPage(browser, `${server.base}/index.html`);
  try {
    await waitForValue(page, "swfhelperWeb.ready.then((ok) => ok && !!navigator.serviceWorker.controller)", (v) => v === true, { timeoutMs: WAIT_MS, what: "the worker" });
    const answer = await pageValue(
      page,
      `fetch("/Quiz/andere.txt", { headers: { "X-Probe": "1" } }).then(async (r) => ({ status: r.status, server: r.headers.get("X-Server"), body: Array.from(new Uint8Array(await r.arrayBuffer())) }))`,
    );
    expectEqual(problems, "other file: status", answer.status, 200);
    expectEqual(problems, "other file: the server's header", answer.server, "static");
    expectEqual(problems, "other file: bytes", Buffer.from(answer.body), readFileSync(join(site, "Quiz", "andere.txt")));
    expectEqual(problems, "other file: the request reached the server with its header", server.requests.some((r) => r.path === "/Quiz/andere.txt" && r.header === "1"), true);
    const posted = await pageValue(page, `fetch("/echo", { method: "POST", body: "hallo" }).then(async (r) => [r.headers.get("X-Server"), await r.text()])`);
    expectEqual(problems, "POST passed through", posted.join(" "), "echo hallo");
    const missing = await pageValue(page, `fetch("/Quiz/fehlt.txt").then((r) => r.status)`);
    expectEqual(problems, "a missing file stays missing", missing, 404);
    // A stored file is answered from the storage, fresh: the server never sees the load (the
    // restore itself asked for the site's own copy, which it would replace).
    await pageValue(page, `swfhelperWeb.restore(JSON.stringify({format: "swfhelper-web", version: 1, folder: "/Quiz", files: [{path: "/Quiz/gespeichert.txt", base64: btoa("&x=1")}]}))`);
    const asked = server.requests.length;
    const stored = await pageValue(page, `fetch("/Quiz/gespeichert.txt?z=1").then(async (r) => [r.headers.get("Cache-Control"), await r.text()])`);
    expectEqual(problems, "stored file answered", stored.join(" "), "no-store &x=1");
    expectEqual(problems, "stored file not asked of the server", server.requests.slice(asked).some((r) => r.path === "/Quiz/gespeichert.txt"), false);
    // What an older version let a movie store in place of a site's file (no variable text) is
    // not answered: the site's own file is.
    await pageValue(
      page,
      `new Promise((ok, fail) => { const open = indexedDB.open("swfhelper-web", 1); open.onerror = () => fail(open.error); open.onsuccess = () => { const t = open.result.transaction("files", "readwrite"); t.objectStore("files").put({ bytes: new TextEncoder().encode("<b>fremd</b>").buffer, changed: 0 }, "/Quiz/andere.txt"); t.oncomplete = () => ok(true); t.onabort = () => fail(t.error); }; })`,
    );
    const shadowed = await pageValue(page, `fetch("/Quiz/andere.txt").then((r) => r.text())`);
    expectEqual(problems, "a stored file of another kind not answered", shadowed, "&a=1&b=Ä");
  } finally {
    await page.close().catch(() => {});
  }
  return problems;
}

// What a movie's exec may write: never the movie, the page, the runtime's module, the worker, nor
// a file the site ships that is no variable text. Each gets the helper's box, nothing is stored,
// and after a reload the worker still hands out the site's own files, so the movie plays again.
async function guardedCase({ browser, server, site }) {
  const problems = [];
  const png = Buffer.from("89504e470d0a1a0a0000000d49484452", "hex");
  writeFileSync(join(site, "bild.png"), png);
  const modules = readdirSync(join(site, "ruffle")).filter((name) => name.endsWith(".wasm"));
  const refused = ["\\film.swf", ...modules.map((m) => `\\ruffle\\${m}`), "\\seite.html", "\\swfhelper-sw.js", "\\bild.png"];
  // The movie lies in the site's top folder, beside the worker and the runtime's folder.
  const page = await openMovie(browser, server, site, {
    folder: "",
    version: 8,
    rounds: [[...refused.map((name) => [`swfhelper.exe\ths_reset\t${name}`]), ["swfhelper.exe\ths_eintrag\t\\erlaubt.txt\tAnna\t5"]]],
  });
  const fetched = (url) => pageValue(page, `fetch(${JSON.stringify(url)}).then(async (r) => Array.from(new Uint8Array(await r.arrayBuffer())))`).then((b) => Buffer.from(b));
  try {
    const answers = await runRound(page, refused.length + 1);
    refused.forEach((name, i) => {
      expectEqual(problems, `${name}: exit`, answers[i].exitCode, 1);
      expectEqual(problems, `${name}: box`, answers[i].box?.text, "Dateizugriff verweigert.");
      expectEqual(problems, `${name}: written`, JSON.stringify(answers[i].written), "[]");
    });
    expectEqual(problems, "a list beside them: exit", answers[refused.length].exitCode, 0);
    const paths = refused.map((name) => name.replaceAll("\\", "/"));
    for (const path of paths) expectEqual(problems, `${path}: stored`, await readStored(page, path), null);
    await waitForValue(page, `document.querySelector(".swfhelper-meldung p")?.textContent ?? ""`, (t) => t.includes("Dateizugriff verweigert."), { timeoutMs: WAIT_MS, what: "the box" });

    await page.reload({ timeout: WAIT_MS });
    await waitForEvents(page, isCommand("start"), 1, "the movie's first frame after a reload");
    expectEqual(problems, "the movie as the site has it", await fetched("/film.swf"), readFileSync(join(site, "film.swf")));
    for (const m of modules) expectEqual(problems, `${m} as the site has it`, await fetched(`/ruffle/${m}`), readFileSync(join(site, "ruffle", m)));
    expectEqual(problems, "the picture as the site has it", await fetched("/bild.png"), png);
  } finally {
    await page.close().catch(() => {});
  }
  return problems;
}

// restore() stores only what the helper itself writes, in the folder the backup names, and says
// which files it refused; the good ones are restored.
async function restoreGuardCase({ browser, server, site }) {
  const problems = [];
  writeFileSync(join(site, "Quiz", "fragen.txt"), Buffer.from("CWS\x08\x00\x00\x00\x00", "latin1"));
  const list = await helperBytes(["hs_eintrag", "/highscore.txt", "Rita", "77"]);
  const movie = readFileSync(join(site, "Quiz", "quiz.swf"));
  const entry = (path, bytes) => ({ path, base64: Buffer.from(bytes).toString("base64") });
  const backup = {
    format: "swfhelper-web",
    version: 1,
    folder: "/Quiz",
    files: [
      entry("/Quiz/quiz.swf", list), // the movie's URL
      entry("/Quiz/highscore.txt", list),
      entry("/Quizconfig.dat", "&sound=0"),
      entry("/index.txt", list), // outside the folder
      entry("/Quiz/../swfhelper-sw.js", "&x=1"),
      entry("/Quiz/liste.txt", movie), // no variable text
      entry("/Quiz/fragen.txt", list), // the site ships a movie there
    ],
  };
  const expectedRefused = [
    ["/Quiz/quiz.swf", "Dateizugriff verweigert."],
    ["/index.txt", "Ungültiger Dateiname."],
    ["/Quiz/../swfhelper-sw.js", "Ungültiger Dateiname."],
    ["/Quiz/liste.txt", "Dateizugriff verweigert."],
    ["/Quiz/fragen.txt", "Dateizugriff verweigert."],
  ];
  const page = await openPage(browser, `${server.base}/index.html`);
  try {
    await waitForEvents(page, isCommand("anzeige"), 1, "the quiz's first display");
    const answer = await pageValue(page, `swfhelperWeb.restore(${JSON.stringify(JSON.stringify(backup))}).then((r) => ({ restored: Array.from(r), refused: r.refused }))`);
    expectEqual(problems, "restored", JSON.stringify(answer.restored), JSON.stringify(["/Quiz/highscore.txt", "/Quizconfig.dat"]));
    expectEqual(problems, "refused", JSON.stringify((answer.refused ?? []).map((r) => [r.path, r.reason])), JSON.stringify(expectedRefused));
    // Merged into what the site's other cases left there: Rita's entry is among them.
    const stored = (await readStored(page, "/Quiz/highscore.txt")).toString("utf8");
    expectEqual(problems, "the list restored", /&n\d+=Rita&p\d+=77&/.test(stored), true);
    expectEqual(problems, "config.dat restored", await readStored(page, "/Quizconfig.dat"), Buffer.from("&sound=0"));
    for (const [path] of expectedRefused) expectEqual(problems, `${path}: stored`, await readStored(page, path), null);
    const noFolder = await pageValue(page, `swfhelperWeb.restore(JSON.stringify({format: "swfhelper-web", version: 1, files: []})).then(() => "restored", (e) => e.message)`);
    expectEqual(problems, "a backup naming no folder", noFolder, "Die Sicherung ist beschädigt.");

    await page.reload({ timeout: WAIT_MS });
    const shown = (await waitForEvents(page, isCommand("anzeige"), 1, "the quiz's display after a reload"))[0].args;
    expectEqual(problems, "the restored list shown", shown.includes("Rita – 77 Punkte"), true);
  } finally {
    await page.close().catch(() => {});
  }
  return problems;
}

// restore() merges: entries made in this browser stay beside the backup's (the helper's ranking,
// no entry twice), config.dat keeps its values and gains the backup's other keys, another file
// that differs is replaced only when the visitor agrees; the demo page names a wrong file.
async function restoreMergeCase({ browser, server, site }) {
  const problems = [];
  // A folder of its own: the other cases' files in /Quiz stay out of it.
  const tmp = mkdtempSync(join(tmpdir(), "swfhelper-web-merge-"));
  const page = await openPage(browser, `${server.base}/index.html`);
  try {
    await waitForEvents(page, isCommand("anzeige"), 1, "the quiz's first display");
    const day = today();
    const line = (i, name, points) => (name ? `&n${i}=${name}&p${i}=${points}&d${i}=${day}` : `&n${i}=&p${i}=0&d${i}=`);
    const listLines = (entries) => [...Array.from({ length: 100 }, (_, i) => line(i + 1, ...(entries[i] ?? []))), "&ok=1", ""];
    const listBytes = (entries) => Buffer.from(listLines(entries).join("\r\n"), "utf8");
    const current = (files) =>
      JSON.stringify({ format: "swfhelper-backup", version: 2, from: "swfhelper-web", folder: "/Mischen", files });
    const restore = (text, confirm) =>
      pageValue(
        page,
        `swfhelperWeb.restore(${JSON.stringify(text)}, { confirm: () => ${confirm} }).then((r) => ({ restored: Array.from(r), merged: r.merged, kept: r.kept, refused: r.refused }), (e) => ({ error: e.message }))`,
      );
    // What this browser holds: Anna's entry, settings, a note.
    await restore(
      current([
        { name: "/highscore.txt", codepage: "utf-8", lines: listLines([["Anna", 420]]) },
        { name: "config.dat", codepage: "utf-8", lines: ["&sound=1&stufe=2"] },
        { name: "/notiz.txt", codepage: "utf-8", lines: ["&text=hier"] },
      ]),
      false,
    );
    expectEqual(problems, "stored before", await readStored(page, "/Mischen/highscore.txt"), listBytes([["Anna", 420]]));
    // A backup in swfhelper-web's first form: Anna again, Ben and Cem; other settings; another note.
    const b64 = (bytes) => Buffer.from(bytes).toString("base64");
    const old = JSON.stringify({
      format: "swfhelper-web",
      version: 1,
      folder: "/Mischen",
      files: [
        { path: "/Mischen/highscore.txt", base64: b64(listBytes([["Cem", 500], ["Anna", 420], ["Ben", 300]])) },
        { path: "/Mischenconfig.dat", base64: b64("&sound=0&name=Rita") },
        { path: "/Mischen/notiz.txt", base64: b64("&text=dort") },
      ],
    });
    const kept = await restore(old, false);
    expectEqual(problems, "answer when the visitor keeps the note", JSON.stringify(kept), JSON.stringify({ restored: ["/Mischen/highscore.txt", "/Mischenconfig.dat"], merged: ["/Mischen/highscore.txt", "/Mischenconfig.dat"], kept: ["/Mischen/notiz.txt"], refused: [] }));
    expectEqual(problems, "list merged by the helper's ranking", await readStored(page, "/Mischen/highscore.txt"), listBytes([["Cem", 500], ["Anna", 420], ["Ben", 300]]));
    expectEqual(problems, "config.dat: its values kept, the new key added", await readStored(page, "/Mischenconfig.dat"), Buffer.from("&sound=1&stufe=2&name=Rita"));
    expectEqual(problems, "the note kept", await readStored(page, "/Mischen/notiz.txt"), Buffer.from("&text=hier"));
    const again = await restore(old, true);
    expectEqual(problems, "answer when the visitor agrees", JSON.stringify(again), JSON.stringify({ restored: ["/Mischen/notiz.txt"], merged: [], kept: [], refused: [] }));
    expectEqual(problems, "the note replaced", await readStored(page, "/Mischen/notiz.txt"), Buffer.from("&text=dort"));
    expectEqual(problems, "the list, loaded again, holds nobody twice", await readStored(page, "/Mischen/highscore.txt"), listBytes([["Cem", 500], ["Anna", 420], ["Ben", 300]]));
    const wrong = await restore("&n1=Anna&p1=420&d1=", true);
    expectEqual(problems, "a wrong text: the error", wrong.error, "Die Datei ist keine Sicherung von swfhelper.");

    // The demo page's snippet shows what a wrong file gives.
    const wrongFile = join(tmp, "falsch.json");
    writeFileSync(wrongFile, '{"format": "etwas anderes"}');
    await page.setInputFiles("#laden", wrongFile);
    await waitForValue(page, `document.getElementById("meldung").textContent`, (t) => t === "Nicht geladen: Die Datei ist keine Sicherung von swfhelper.", { timeoutMs: WAIT_MS, what: "the demo's message" });
  } finally {
    await page.close().catch(() => {});
    rmSync(tmp, { recursive: true, force: true });
  }
  return problems;
}

// A write the browser's storage refuses (its quota, a private window, a cut-off transaction):
// the helper's disk-full box, and the stored list stays as it was. The site's data is asked to
// be kept once, at the first write.
async function storageFullCase({ browser, server, site }) {
  const problems = [];
  const folder = "Voll";
  const line = (name) => [`swfhelper.exe\ths_eintrag\t\\liste.txt\t${name}\t100`];
  const page = await openMovie(browser, server, site, {
    folder,
    version: 8,
    rounds: [[line("Anna")], [line("Bert")], [line("Cora")], [line("Dora")]],
  });
  const path = `/${folder}/liste.txt`;
  try {
    const first = await runRound(page, 1);
    expectEqual(problems, "first write: exit", first[0].exitCode, 0);
    const before = await readStored(page, path);
    // The storage refuses: first as a full quota, then by ending the transaction.
    await pageValue(page, `(() => { window.realPut = IDBObjectStore.prototype.put; IDBObjectStore.prototype.put = function () { throw new DOMException("Das Kontingent ist erschöpft.", "QuotaExceededError"); }; return true; })()`);
    // The box lies over the movie: the visitor reads it and clicks OK before going on.
    const closeBox = async () => {
      await waitForValue(page, `document.querySelector(".swfhelper-meldung p")?.textContent ?? ""`, (t) => t.includes("Zu wenig Speicherplatz."), { timeoutMs: WAIT_MS, what: "the box" });
      await page.locator(".swfhelper-meldung button").first().click();
      await waitForValue(page, `document.querySelectorAll(".swfhelper-meldung").length`, (n) => n === 0, { timeoutMs: WAIT_MS, what: "the box closed" });
    };
    const full = await runRound(page, 1);
    await closeBox();
    await pageValue(page, `(() => { IDBObjectStore.prototype.put = function (...a) { const r = window.realPut.apply(this, a); this.transaction.abort(); return r; }; return true; })()`);
    const aborted = await runRound(page, 1);
    await closeBox();
    for (const [what, answer] of [["quota", full[0]], ["aborted", aborted[0]]]) {
      expectEqual(problems, `${what}: exit`, answer.exitCode, 1);
      expectEqual(problems, `${what}: box`, answer.box?.text, "Zu wenig Speicherplatz.");
      expectEqual(problems, `${what}: box title`, answer.box?.title, "swfhelper");
    }
    expectEqual(problems, "the list as it was", await readStored(page, path), before);
    // With room again, the next result is entered into the old list.
    await pageValue(page, `(() => { IDBObjectStore.prototype.put = window.realPut; return true; })()`);
    const again = await runRound(page, 1);
    expectEqual(problems, "with room again: exit", again[0].exitCode, 0);
    const names = [...(await readStored(page, path)).toString("latin1").matchAll(/&n\d+=([^&]*)&/g)].map((m) => m[1]).filter(Boolean);
    expectEqual(problems, "entries", names.join(","), "Dora,Anna"); // the newer ahead of an equal result
    // (The page notes the browser's answer to each request; the answer itself is the browser's.)
    expectEqual(problems, "asked to keep the site's data", (await webEvents(page, (e) => e.type === "persist")).length, 1);
  } finally {
    await page.close().catch(() => {});
  }
  return problems;
}

// A CD folder copied as it is to a server that tells case apart: the CD holds HIGHSCORE.TXT and
// DATEN/FRAGEN.TXT, the movie (written for Windows) asks for highscore.txt and Daten/fragen.txt.
// Put together before the site's index is written, as a page author would.
const CD_FOLDER = "CD-Kopie";
async function prepareCdFolder(site) {
  const dir = join(site, CD_FOLDER);
  mkdirSync(join(dir, "DATEN"), { recursive: true });
  writeFileSync(join(dir, "HIGHSCORE.TXT"), await helperBytes(["hs_eintrag", "/liste.txt", "Alt", "900"]));
  writeFileSync(join(dir, "DATEN", "FRAGEN.TXT"), "&frage1=Hauptstadt von Bayern?&ok=1");
  // Several names that match without regard to case: the exact one, else the first in byte order.
  mkdirSync(join(dir, "Gleich"), { recursive: true });
  for (const [name, text] of [["LISTE.TXT", "gross"], ["Liste.txt", "gemischt"], ["liste.TXT", "klein"]]) writeFileSync(join(dir, "Gleich", name), text);
  writeFileSync(join(dir, "ÄRGER.TXT"), "umlaut");
  const sends = [["swfhelper.exe\ths_eintrag\t\\highscore.txt\tNeu\t100"]];
  writeFileSync(join(dir, "film.swf"), makeExecMovie({ version: 8, sends, loads: [{ url: "Daten/fragen.txt" }, { url: "highscore.txt" }] }));
  writeFileSync(join(dir, "seite.html"), scriptPage(`/${CD_FOLDER}/film.swf`));
}

async function openCdPage(browser, base) {
  const page = await openPage(browser, `${base}/${CD_FOLDER}/seite.html`);
  await waitForEvents(page, isCommand("start"), 1, "the movie's first frame");
  await waitForValue(page, "swfhelperWeb.ready.then((ok) => ok && !!navigator.serviceWorker.controller)", (v) => v === true, { timeoutMs: WAIT_MS, what: "the worker" });
  return page;
}

const statusOf = (page, path) => pageValue(page, `fetch(${JSON.stringify(path)}).then((r) => r.status)`);
const textOf = (page, path) => pageValue(page, `fetch(${JSON.stringify(path)}).then((r) => r.text())`);

async function windowsNamesCase({ browser, server }) {
  const problems = [];
  const page = await openCdPage(browser, server.base);
  try {
    const questions = await loadBack(page);
    expectEqual(problems, "Daten/fragen.txt loaded from DATEN/FRAGEN.TXT", questions.get("frage1"), "Hauptstadt von Bayern?");
    const [answer] = await runRound(page, 1);
    expectEqual(problems, "exec exit", answer.exitCode, 0);
    const list = await loadBack(page);
    expectEqual(problems, "the shipped HIGHSCORE.TXT's entry first", `${list.get("n1")} ${list.get("p1")}`, "Alt 900");
    expectEqual(problems, "the new entry below it", `${list.get("n2")} ${list.get("p2")}`, "Neu 100");
    expectEqual(problems, "another spelling, a query kept", await statusOf(page, `/${CD_FOLDER.toLowerCase()}/daten/Fragen.TXT?nocache=1`), 200);
    expectEqual(problems, "a name the folder does not hold", await statusOf(page, `/${CD_FOLDER}/Daten/fehlt.txt`), 404);
    // As swfhelper-play finds names: the exact one first, else the first in byte order; Latin
    // letters of Windows-1252 folded too.
    for (const [asked, text] of [["gleich/liste.txt", "gross"], ["Gleich/Liste.txt", "gemischt"], ["GLEICH/liste.TXT", "klein"], ["ärger.txt", "umlaut"]]) {
      expectEqual(problems, `${asked} found`, await textOf(page, `/${CD_FOLDER}/${encodeURI(asked)}`), text);
    }
    expectEqual(
      problems,
      "the server was asked for the stored names",
      server.requests.some((r) => r.path === `/${CD_FOLDER}/DATEN/FRAGEN.TXT`) && !server.requests.some((r) => r.path === `/${CD_FOLDER}/Daten/fragen.txt`),
      true,
    );
  } finally {
    await page.close().catch(() => {});
  }
  return problems;
}

// The same site without its index (another origin, so another worker and storage): as before.
async function withoutIndexCase({ browser, site }) {
  const problems = [];
  const bare = await startStaticServer(site, { hidden: ["/swfhelper-names.json"] });
  let page;
  try {
    page = await openCdPage(browser, bare.base);
    expectEqual(problems, "Daten/fragen.txt", await statusOf(page, `/${CD_FOLDER}/Daten/fragen.txt`), 404);
    expectEqual(problems, "DATEN/FRAGEN.TXT", await statusOf(page, `/${CD_FOLDER}/DATEN/FRAGEN.TXT`), 200);
    await runRound(page, 1);
    const stored = (await readStored(page, `/${CD_FOLDER}/highscore.txt`))?.toString("latin1") ?? "";
    expectEqual(problems, "the list starts empty, not from HIGHSCORE.TXT", stored.slice(0, stored.indexOf("&p1=")), "&n1=Neu");
  } finally {
    await page?.close().catch(() => {});
    await bare.close();
  }
  return problems;
}

// A set-up the author has to change: the worker in a folder below the page (its scope reaches
// neither the page nor the movie), or no data-worker at all. Each page says so once, in German,
// over the movie, naming what to change, also after an exec; a right set-up says nothing.
async function setupCase({ browser, server, site }) {
  const problems = [];
  mkdirSync(join(site, "einrichtung", "tief"), { recursive: true });
  copyFileSync(join(site, "swfhelper-sw.js"), join(site, "einrichtung", "tief", "swfhelper-sw.js"));
  const notices = "Array.from(document.querySelectorAll('.swfhelper-einrichtung'), (n) => n.textContent)";
  for (const { worker, says } of [
    { worker: "/einrichtung/tief/swfhelper-sw.js", says: ["liegt zu tief", "/einrichtung/tief/"] },
    { worker: null, says: ["fehlt data-worker"] },
    { worker: "/swfhelper-sw.js", says: null },
  ]) {
    const what = worker ?? "no data-worker";
    const page = await openMovie(browser, server, site, {
      folder: "einrichtung",
      version: 8,
      sends: [["swfhelper.exe\ths_eintrag\t\\liste.txt\tAnna\t5"]],
      repeat: 2,
      pageOptions: { worker },
    });
    try {
      await runRound(page, 2); // two execs: still one notice
      const seen = (await pageValue(page, notices)) ?? [];
      expectEqual(problems, `${what}: set-up notices`, seen.length, says ? 1 : 0);
      for (const part of says ?? []) {
        if (!seen[0]?.includes(part)) problems.push(`${what}: the notice ${JSON.stringify(seen[0])} lacks ${JSON.stringify(part)}`);
      }
      if (says && !seen[0]?.includes('data-worker="/swfhelper-sw.js"')) {
        problems.push(`${what}: the notice does not say what to change: ${JSON.stringify(seen[0])}`);
      }
    } finally {
      await page.close().catch(() => {});
    }
  }
  return problems;
}

// ---------------------------------------------------------------------------------------------

async function main() {
  const started = Date.now();
  const watchdog = setTimeout(() => {
    console.log(`web test ran longer than ${RUN_LIMIT_MS} ms`);
    console.log("0 passed, 1 failed");
    process.exit(1);
  }, RUN_LIMIT_MS);
  const results = [];
  const work = mkdtempSync(join(tmpdir(), "swfhelper-web-test-"));
  const site = join(work, "site");
  let browser;
  let server;
  const check = async (name, fn) => {
    if (only && !name.includes(only)) return;
    const t0 = Date.now();
    try {
      const problems = await fn();
      if (problems.length === 0) {
        results.push(true);
        console.log(`ok   ${name} (${Date.now() - t0} ms)`);
      } else {
        results.push(false);
        console.log(`FAIL ${name}\n  ${problems.join("\n  ")}`);
      }
    } catch (e) {
      results.push(false);
      console.log(`FAIL ${name}: ${e.stack ?? e.message}`);
    }
  };
  try {
    makeSite(site, webDir, runtime);
    await prepareCdFolder(site);
    indexSite(site, webDir);
    server = await startStaticServer(site);
    browser = await launchBrowser({ executablePath: chromiumPath });
    const env = { browser, server, site };
    await check("demo page: a name with a blank and umlauts, points, Eintragen: place 1, kept over a reload, the downloaded list holds the helper's bytes, a backup loaded back", () => demoCase(env));
    await check("SWF 8, TAB form: hs_eintrag and config with a typed umlaut name, UTF-8 stored, read back as typed; the page's own handler gets every fscommand", () =>
      formCase(env, { folder: "Film8", form: "tab", version: 8, encode: utf8, helper: "swfhelper.exe" }),
    );
    await check("SWF 5, command-line form, a helper name from data-helper-names: Windows-1252 stored, read back as typed", () =>
      formCase(env, { folder: "Film5", form: "cmd", version: 5, encode: cp1252, helper: "C:\\Quiz\\QUIZTOOL.EXE", pageOptions: { helperNames: "QUIZTOOL.EXE" } }),
    );
    await check("a movie in the site's top folder: its list there, its config.dat at /config.dat", () =>
      formCase(env, { folder: "", form: "tab", version: 8, encode: utf8, helper: "swfhelper.exe" }),
    );
    await check("SWF 8 on a page with data-codepage: Windows-1252 stored", () =>
      formCase(env, { folder: "Film8cp", form: "tab", version: 8, encode: cp1252, helper: "swfhelper", pageOptions: { codepage: "windows-1252" }, readBack: false }),
    );
    await check("bad points, a list name leaving the folder: German boxes, nothing changed; another program and a batch file not run", () => refusedCase(env));
    await check("a list the site ships: its entries kept, the new one below", () => shippedCase(env));
    await check('a browser reporting the language "C" (WebKitGTK in the C locale): the player starts, its exec runs', () => languageCase(env));
    await check("two tabs entering 20 results each at once: 40 entries", () => twoTabsCase(env));
    await check("the worker passes other requests through unchanged and answers stored files fresh", () => passThroughCase(env));
    await check("a CD folder with HIGHSCORE.TXT and DATEN/FRAGEN.TXT, the movie asking for highscore.txt and Daten/fragen.txt: found through the site's index, the exec starts from the shipped list", () => windowsNamesCase(env));
    await check("the same site without its index: names whose case differs are not found, as before", () => withoutIndexCase(env));
    await check("an exec on the movie, the runtime's modules, the page, the worker or a shipped picture: the helper's box, nothing stored, all load after a reload", () => guardedCase(env));
    await check("restore of a backup with the movie, paths outside its folder and no variable text: those refused and named, the rest restored", () => restoreGuardCase(env));
    await check("restore merges: the browser's entries kept beside the backup's, config.dat's values kept, another file replaced only when the visitor agrees; a wrong file named", () => restoreMergeCase(env));
    await check("a worker too deep or no data-worker: one German notice over the movie naming what to change; a right set-up none", () => setupCase(env));
    await check("a write the storage refuses: the disk-full box, the old list kept; the data asked to be kept once", () => storageFullCase(env));
  } catch (e) {
    results.push(false);
    console.log(`FAIL setup: ${e.stack ?? e.message}`);
  } finally {
    clearTimeout(watchdog);
    if (browser) await browser.close().catch(() => {});
    if (server) await server.close();
    rmSync(work, { recursive: true, force: true });
  }
  const passed = results.filter(Boolean).length;
  const failed = results.length - passed;
  console.log(`web test took ${Date.now() - started} ms`);
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed === 0 && passed > 0 ? 0 : 1;
}

await main();
