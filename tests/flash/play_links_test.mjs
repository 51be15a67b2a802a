// What a movie in swfhelper-play's page may open. A movie's getURL goes to a table of windows
// (_blank, _top, _self, _parent, none, a named one), hosts (127.0.0.1 on another port,
// localhost), with its variables (GET, POST) and in other schemes (javascript:, data:, blob:,
// mailto:, file:). A plain server on another loopback port, started here, records every request
// it gets.
//   - Without --network: that server hears nothing, no tab leaves the page's origin and the page
//     stays where it is; every address is refused on the page's record; an address of the page's
//     own origin (a file of the movie's folder) opens in a new tab, even for _self, that shows the
//     file (through a ticket: a tab's request carries no session) and holds no session itself; a
//     missing file leaves no tab and is named; the movie plays on.
//   - With --network: the page asks in a German dialog that shows the whole address; "Abbrechen"
//     sends nothing, "Öffnen" opens the address (without the movie's variables) in a new tab
//     while the page stays; other schemes stay refused.
//
// Only plain page operations (goto, evaluate, mouse, click, the context's pages), so the test can
// be driven in another engine too. Environment as play_test.mjs: SWFHELPER_PLAY_EXE,
// SWFHELPER_RUFFLE_DIR, CHROMIUM. Closes with "N passed, N failed".

import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { makeCases, show } from "./cases.mjs";
import { launchBrowser, runtimeDir } from "./harness.mjs";
import { EXEC_MOVIE, makeExecMovie } from "./make_swf.mjs";
import { startPlay } from "./play_harness.mjs";

const RUN_LIMIT_MS = 300_000;
const WAIT_MS = 60_000;
const SECRET = "Punkte4711"; // a variable of the movie that a getURL with GET or POST would send

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..");
const playExe = resolve(
  process.env.SWFHELPER_PLAY_EXE ?? join(repoRoot, "build", "dev", "src", "play", "swfhelper-play"),
);
const runtime = resolve(process.env.SWFHELPER_RUFFLE_DIR ?? runtimeDir);
const chromiumPath = process.env.CHROMIUM ?? "/usr/bin/chromium";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ---------------------------------------------------------------------------------------------
// The other server: answers every request with a small page and records it; at most 200 are
// kept, each body read up to 4 KiB.

async function startOtherServer() {
  const requests = [];
  const server = createServer((req, res) => {
    let body = "";
    req.setEncoding("utf8");
    req.on("data", (chunk) => {
      if (body.length < 4096) body += chunk;
    });
    req.on("end", () => {
      if (requests.length < 200) requests.push({ method: req.method, url: req.url, host: req.headers.host, body });
      res.writeHead(200, { "Content-Type": "text/html; charset=utf-8", Connection: "close" });
      res.end("<!doctype html><title>anderer Server</title>anderer Server");
    });
  });
  server.requestTimeout = 10_000;
  server.keepAliveTimeout = 1000;
  await new Promise((ok, fail) => {
    server.once("error", fail);
    server.listen(0, "127.0.0.1", ok);
  });
  return {
    port: server.address().port,
    requests,
    close: () =>
      new Promise((ok) => {
        server.closeAllConnections?.();
        server.close(() => ok());
      }),
  };
}

// ---------------------------------------------------------------------------------------------
// The page, through plain page operations.

// Set by a case: a test of its own state that ends every wait at once with its message (the
// other server heard something, so nothing is gained by waiting on).
let failFast = () => null;

// Polls fn(arg) in the page until it returns a truthy value; returns that value.
async function until(page, fn, arg, what, timeoutMs = WAIT_MS) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const fault = failFast();
    if (fault) throw new Error(`${fault} (while waiting for ${what})`);
    const value = await page.evaluate(fn, arg);
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`waited ${timeoutMs} ms for ${what}`);
    await sleep(100);
  }
}

const pageEvents = (page) => page.evaluate(() => (window.swfhelperPlay ? window.swfhelperPlay.events : null));

async function waitForCount(page, match, count, what) {
  await until(
    page,
    ([m, n]) => {
      const all = window.swfhelperPlay ? window.swfhelperPlay.events : [];
      return all.filter((e) => Object.entries(m).every(([k, v]) => e[k] === v)).length >= n;
    },
    [match, count],
    `${count} × ${show(match)} (${what})`,
  );
}

async function openPage(context, url) {
  const page = await context.newPage();
  const consoleLines = [];
  page.on("console", (m) => consoleLines.push(`${m.type()}: ${m.text()}`));
  await page.goto(url, { timeout: WAIT_MS });
  await until(
    page,
    () => (window.swfhelperPlay?.events ?? []).some((e) => e.type === "error" || (e.type === "fscommand" && e.command === "start")),
    null,
    "the movie's first frame",
  );
  const failed = (await pageEvents(page)).find((e) => e.type === "error");
  if (failed) throw new Error(`the page could not start the movie: ${failed.text}`);
  const session = await page.evaluate(() => fetch("/session").then((r) => r.json()));
  return { page, session, consoleLines };
}

// Clicks the movie's "Ausführen" button: the next round of getURLs.
async function clickRun(page, session) {
  const box = await page.evaluate(() => {
    const r = document.getElementById("film").getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  });
  const scale = Math.min(box.width / session.width, box.height / session.height);
  const left = box.x + (box.width - session.width * scale) / 2;
  const top = box.y + (box.height - session.height * scale) / 2;
  await page.mouse.click(left + EXEC_MOVIE.run.x * scale, top + EXEC_MOVIE.run.y * scale);
}

// Clicks "Ausführen" for round k (0-based) and waits until the movie has sent it.
async function runRound(page, session, k) {
  await clickRun(page, session);
  await waitForCount(page, { type: "fscommand", command: "gesendet" }, k + 1, `round ${k + 1} sent`);
}

const originOf = (url) => {
  try {
    return new URL(url).origin;
  } catch {
    return url;
  }
};

// The text a tab shows, once it holds `wanted` (a file the movie opened: the file itself, not a
// refusal); the last text seen in the error.
async function waitForText(tab, wanted, what) {
  const deadline = Date.now() + WAIT_MS;
  let text = null;
  for (;;) {
    text = await tab.evaluate(() => (document.body ? document.body.innerText : null)).catch((e) => `(${e.message})`);
    if (text && text.includes(wanted)) return text;
    if (Date.now() > deadline) throw new Error(`waited ${WAIT_MS} ms for ${what} at ${tab.url()} to show ${show(wanted)}; it shows ${show(text)}`);
    await sleep(100);
  }
}

// Every tab of the browser that is neither blank nor of the page's origin.
async function tabsAway(context, origin) {
  const urls = (await context.pages()).map((p) => p.url());
  return urls.filter((u) => u !== "about:blank" && u !== "" && originOf(u) !== origin);
}

// The tab (other than `except`) whose address satisfies test, once it is there.
async function waitForTab(context, test, except, what) {
  const deadline = Date.now() + WAIT_MS;
  for (;;) {
    for (const p of await context.pages()) if (p !== except && test(p.url())) return p;
    if (Date.now() > deadline) {
      const urls = (await context.pages()).map((p) => p.url());
      throw new Error(`waited ${WAIT_MS} ms for ${what}; tabs: ${show(urls)}`);
    }
    await sleep(100);
  }
}

// ---------------------------------------------------------------------------------------------
// Runner.

const only = process.env.SWFHELPER_PLAY_ONLY;
const { results, check } = makeCases(only);

let browser;
let other;

// Runs the program on a movie doing `calls` (one getURL per click), opens its page and hands
// {page, session, origin, dir} to fn; closes every tab it opened and ends the program.
async function withMovie(work, { calls, args = [] }, fn) {
  const dir = join(work, "Quiz");
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, "hilfe.html"), "<!doctype html><title>Hilfe</title><p>Hilfe zum Quiz</p>");
  mkdirSync(join(dir, "Teil 2"), { recursive: true });
  writeFileSync(join(dir, "Teil 2", "start.html"), "<!doctype html><title>Teil 2</title><p id=oben>Zweiter Teil</p>");
  const movie = makeExecMovie({
    version: 8,
    variables: { geheim: SECRET },
    rounds: calls.map((c) => [{ getURL: c.getURL, target: c.target, method: c.method }]),
  });
  writeFileSync(join(dir, "quiz.swf"), movie);
  const program = await startPlay({ exe: playExe, runtime, movie: join(dir, "quiz.swf"), args });
  const before = new Set(await browser.context.pages());
  let opened;
  try {
    opened = await openPage(browser.context, program.url);
    const origin = new URL(program.url).origin;
    return await fn({ ...opened, origin, dir });
  } catch (e) {
    e.message += `\nother server: ${show(other.requests)}\nprogram output:\n${program.output}`;
    if (opened) {
      e.message += `\npage record: ${show(((await pageEvents(opened.page).catch(() => null)) ?? []).filter((x) => x.type !== "fscommand").slice(-20))}`;
      e.message += `\npage console:\n${opened.consoleLines.slice(-15).join("\n")}`;
    }
    throw e;
  } finally {
    failFast = () => null;
    for (const p of await browser.context.pages()) if (!before.has(p)) await p.close().catch(() => {});
    await program.stop();
  }
}

// ---------------------------------------------------------------------------------------------
// The cases.

// Without --network: the table; each address must be refused on the page's record (javascript:
// without a target is stopped by the page's policy and leaves no record); the last round opens
// the movie's own help file with _self, and one more address shows the movie plays on.
async function withoutNetworkCase(work) {
  const away = (path) => `http://127.0.0.1:${other.port}/${path}`;
  const leave = `javascript:location.href='${away("skript")}';void 0`;
  const calls = [
    { getURL: away("blank?ruf=1"), target: "_blank", refused: "no network" },
    { getURL: `http://localhost:${other.port}/localhost`, target: "_blank", refused: "no network" },
    { getURL: away("zweites-blank"), target: "_blank", refused: "no network" },
    { getURL: away("benannt"), target: "hilfefenster", refused: "no network" },
    { getURL: away("get"), target: "_blank", method: "GET", refused: "no network" },
    { getURL: away("post"), target: "_blank", method: "POST", refused: "no network" },
    { getURL: away("post-self"), target: "_self", method: "POST", refused: "no network" },
    { getURL: away("get-top"), target: "_top", method: "GET", refused: "no network" },
    { getURL: `mailto:quiz@example.org?body=${SECRET}`, target: "_blank", refused: "no network" },
    { getURL: `data:text/html,<script>location='${away("daten")}'</script>`, target: "_blank", refused: "scheme" },
    { getURL: `blob:http://127.0.0.1:${other.port}/0f0f`, target: "_blank", refused: "scheme" },
    { getURL: "file:///etc/passwd", target: "_blank", refused: "scheme" },
    { getURL: leave, target: "_blank", refused: "scheme" },
    { getURL: leave, target: "" },
    { getURL: leave, target: "_top", refused: "scheme" },
    { getURL: away("parent"), target: "_parent", refused: "no network" },
    { getURL: away("self"), target: "_self", refused: "no network" },
    { getURL: away("ohne-ziel"), target: "", refused: "no network" },
    { getURL: away("top"), target: "_top", refused: "no network" },
    { getURL: "hilfe.html", target: "_self", opened: "same origin" },
    { getURL: "Teil%202/start.html?frage=3#oben", target: "_blank", opened: "same origin" },
    { getURL: "fehlt.html", target: "_blank", opened: "same origin" },
    { getURL: away("danach"), target: "_blank", refused: "no network" },
  ];
  failFast = () => (other.requests.length ? `the other server heard ${show(other.requests)}` : null);
  return withMovie(work, { calls }, async ({ page, session, origin }) => {
    const problems = [];
    const blanksAtStart = (await browser.context.pages()).filter((p) => p.url() === "about:blank").length;
    let words = 0;
    for (const [k, call] of calls.entries()) {
      await runRound(page, session, k);
      if (call.opened || call.refused) {
        words += 1;
        await waitForCount(page, { type: "link" }, words, `the page's word on ${call.getURL} (${show(call.target)})`);
        const last = (await pageEvents(page)).filter((e) => e.type === "link").at(-1);
        if (last.refused !== call.refused || last.opened !== call.opened)
          problems.push(`${call.getURL} (${show(call.target)}): ${show(last)}, expected ${show({ refused: call.refused, opened: call.opened })}`);
      }
      if (page.url() !== `${origin}/`) {
        problems.push(`after ${call.getURL} (${show(call.target)}) the page is at ${page.url()}`);
        return problems;
      }
    }
    // The user is told in German why nothing opened.
    const notices = (await pageEvents(page)).filter((e) => e.type === "notice").map((e) => e.text);
    const told = notices.filter((t) => t.includes(calls[0].getURL));
    if (told.length !== 1 || !/öffnet swfhelper-play nur mit --network/.test(told[0]))
      problems.push(`notices about ${calls[0].getURL}: ${show(told)}`);
    // The movie's own files opened in new tabs, of the page's origin, each showing the file (a
    // tab's navigation carries no session header: the page gave it a ticket). The query and the
    // fragment stay the tab's.
    const help = await waitForTab(browser.context, (u) => u.endsWith("/hilfe.html"), page, "the help file's tab");
    if (originOf(help.url()) !== origin) problems.push(`the help file opened at ${help.url()}`);
    await waitForText(help, "Hilfe zum Quiz", "the help file's tab");
    // The tab holds no session: the player's page there is not signed in (the browser gives a tab
    // opened by a page a copy of that page's session storage).
    await help.goto(`${origin}/`, { timeout: WAIT_MS });
    await until(help, () => (window.swfhelperPlay?.events ?? []).some((e) => e.type === "error" || e.type === "loaded"), null, "the player's page in the help file's tab");
    const helpTabPage = (await pageEvents(help)).find((e) => e.type === "error" || e.type === "loaded");
    if (!/nicht angemeldet/.test(helpTabPage.text ?? "")) problems.push(`the player's page in the help file's tab: ${show(helpTabPage)}`);
    const part2 = await waitForTab(browser.context, (u) => u.includes("/start.html"), page, "the second part's tab");
    if (originOf(part2.url()) !== origin || !part2.url().endsWith("/Teil%202/start.html?frage=3#oben"))
      problems.push(`the second part opened at ${part2.url()}`);
    await waitForText(part2, "Zweiter Teil", "the second part's tab");
    // A missing file: the page says so and leaves no tab behind.
    await waitForCount(page, { type: "open", error: `Die Datei ${origin}/files/Quiz/fehlt.html gibt es nicht.` }, 1, "the missing file");
    const shownMissing = (await pageEvents(page)).filter((e) => e.type === "notice" && e.text.includes("fehlt.html"));
    if (shownMissing.length !== 1) problems.push(`notices about the missing file: ${show(shownMissing)}`);
    const blanks = async () => (await browser.context.pages()).filter((p) => p.url() === "about:blank").length;
    const deadline = Date.now() + WAIT_MS;
    while ((await blanks()) > blanksAtStart && Date.now() < deadline) await sleep(100);
    if ((await blanks()) > blanksAtStart) problems.push("the missing file's blank tab was left open");
    const away2 = await tabsAway(browser.context, origin);
    if (away2.length) problems.push(`tabs away from the page's origin: ${show(away2)}`);
    if (other.requests.length) problems.push(`the other server heard: ${show(other.requests)}`);
    const ran = (await pageEvents(page)).filter((e) => e.type === "error" || e.type === "ended");
    if (ran.length) problems.push(`the page: ${show(ran)}`);
    return problems;
  });
}

// With --network: the first address is declined, the second (POST to _top, which would replace
// the page) opened; data: stays refused.
async function withNetworkCase(work) {
  const away = (path) => `http://127.0.0.1:${other.port}/${path}`;
  const calls = [
    { getURL: away("abgelehnt?ruf=2"), target: "_blank" },
    { getURL: `data:text/html,${SECRET}`, target: "_blank" },
    { getURL: away("zugestimmt?ruf=3"), target: "_top", method: "POST" },
  ];
  return withMovie(work, { calls, args: ["--network"] }, async ({ page, session, origin }) => {
    const problems = [];
    const dialogText = () => {
      const d = document.querySelector(".verweis-halter [role=alertdialog]");
      return d ? d.textContent : null;
    };

    await runRound(page, session, 0);
    const asked = await until(page, dialogText, null, "the dialog for the first address");
    if (!asked.includes(calls[0].getURL)) problems.push(`the dialog does not show the address: ${show(asked)}`);
    if (!/Adresse öffnen\?/.test(asked) || !/Abbrechen/.test(asked))
      problems.push(`the dialog is not the German one: ${show(asked)}`);
    await page.click("#verweis-abbrechen");
    await waitForCount(page, { type: "link", declined: true }, 1, "the decline recorded");
    if (await page.evaluate(dialogText)) problems.push("the dialog stayed after Abbrechen");

    await runRound(page, session, 1);
    await waitForCount(page, { type: "link", refused: "scheme" }, 1, "data: refused with --network too");
    if (await page.evaluate(dialogText)) problems.push("a dialog for a data: address");

    await runRound(page, session, 2);
    const second = await until(page, dialogText, null, "the dialog for the second address");
    if (!second.includes(calls[2].getURL)) problems.push(`the second dialog shows ${show(second)}`);
    await page.click("#verweis-oeffnen");
    await waitForTab(browser.context, (u) => u.includes("/zugestimmt"), page, "the confirmed address's tab");
    const deadline = Date.now() + WAIT_MS;
    while (!other.requests.some((r) => r.url.startsWith("/zugestimmt")) && Date.now() < deadline) await sleep(100);

    const heard = other.requests.filter((r) => r.url !== "/favicon.ico");
    if (heard.length !== 1 || heard[0].method !== "GET" || heard[0].url !== "/zugestimmt?ruf=3")
      problems.push(`the other server heard ${show(heard)}, expected only GET /zugestimmt?ruf=3`);
    if (other.requests.some((r) => r.url.includes(SECRET) || r.body.includes(SECRET)))
      problems.push("the movie's variables were sent");
    if (page.url() !== `${origin}/`) problems.push(`the page went to ${page.url()}`);
    return problems;
  });
}

// ---------------------------------------------------------------------------------------------

async function main() {
  const work = mkdtempSync(join(tmpdir(), "swfhelper-links-"));
  const watchdog = setTimeout(() => {
    console.log(`FAIL the whole run took longer than ${RUN_LIMIT_MS} ms`);
    console.log(`${results.filter(Boolean).length} passed, ${results.filter((r) => !r).length + 1} failed`);
    process.exit(1);
  }, RUN_LIMIT_MS);
  const caseDir = (name) => {
    const d = join(work, name);
    mkdirSync(d);
    return d;
  };
  try {
    browser = await launchBrowser({ executablePath: chromiumPath });
    other = await startOtherServer();
    await check(
      "without --network: getURL to another loopback port and localhost with _blank, _top, _self, _parent, no and a named window, GET and POST variables, javascript:, data:, blob:, mailto:, file: -- the other server hears nothing, the page stays; the movie's own file opens in a new tab",
      () => withoutNetworkCase(caseDir("ohne")),
    );
    other.requests.length = 0;
    await check(
      "with --network: a German dialog shows the whole address; Abbrechen sends nothing, Öffnen opens it in a new tab without the movie's variables, the page stays; data: stays refused",
      () => withNetworkCase(caseDir("netz")),
    );
  } catch (e) {
    results.push(false);
    console.log(`FAIL setup: ${e.stack ?? e.message}`);
  } finally {
    clearTimeout(watchdog);
    if (browser) await browser.close().catch((e) => console.log(`note: closing the browser: ${e.message}`));
    if (other) await other.close();
    rmSync(work, { recursive: true, force: true });
  }
  const passed = results.filter(Boolean).length;
  const failed = results.length - passed;
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed === 0 && passed > 0 ? 0 : 1;
}

await main();
