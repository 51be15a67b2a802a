// swfhelper-web: the time from a movie's exec to the list being readable by the movie, in the
// page, over 100 entries (hs_eintrag, TAB form, a name with an umlaut), one after the other.
//
//   node bench/web_exec.mjs [ROUNDS]
//
// Needs build/web/src/web (cmake --build --preset web), tests/flash/node_modules (installed by
// tests/flash/run.sh) and Debian's chromium. The site is served on loopback by a plain static
// server. In the page, a second fscommand handler notes when each exec arrives and then loads the
// list through the service worker (as the movie does) until the new entry is in it.
import { createServer } from "node:http";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { gzipSync } from "node:zlib";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { launchBrowser, runtimeDir } from "../tests/flash/harness.mjs";
import { makeExecMovie } from "../tests/flash/make_swf.mjs";
import { makeSite } from "../src/web/demo/make_site.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const rounds = Number(process.argv[2] ?? 100);
const webDir = join(root, "build", "web", "src", "web");
const work = mkdtempSync(join(tmpdir(), "swfhelper-web-bench-"));
const site = join(work, "site");
makeSite(site, webDir, runtimeDir);
mkdirSync(join(site, "Bench"));
const lines = Array.from({ length: rounds }, (_, k) => [[`swfhelper.exe\ths_eintrag\t\\bench.txt\tJürgen ${k}\t${k}`]]);
writeFileSync(join(site, "Bench", "film.swf"), makeExecMovie({ version: 8, rounds: lines }));
writeFileSync(
  join(site, "Bench", "seite.html"),
  `<!doctype html><meta charset="utf-8">
<script>window.RufflePlayer = { config: { allowScriptAccess: true, autoplay: "on", splashScreen: false, unmuteOverlay: "hidden", preferredRenderer: "canvas" } };</script>
<script src="/ruffle/ruffle.js"></script>
<script src="/swfhelper/swfhelper-web.js" data-worker="/swfhelper-sw.js"></script>
<div id="stage"></div>
<script>
  window.times = [];
  window.started = false;
  addEventListener("load", () => {
    const player = RufflePlayer.newest().createPlayer();
    player.style.width = "400px";
    player.style.height = "300px";
    player.onFSCommand = (command, args) => {
      if (command === "start") window.started = true;
      if (command !== "exec") return true;
      const t0 = performance.now();
      const name = "&n1=" + args.split("\\t")[3] + "&";
      const poll = async () => {
        for (;;) {
          const text = await (await fetch("/Bench/bench.txt", { cache: "no-store" })).text();
          if (text.includes(name)) return;
        }
      };
      poll().then(() => window.times.push(performance.now() - t0));
      return true;
    };
    document.getElementById("stage").append(player);
    player.ruffle().load({ url: "/Bench/film.swf" });
  });
</script>`,
);

const server = createServer((req, res) => {
  const file = join(site, decodeURIComponent(new URL(req.url, "http://x").pathname));
  if (!file.startsWith(site) || !existsSync(file) || statSync(file).isDirectory()) {
    res.writeHead(404);
    res.end();
    return;
  }
  const type = file.endsWith(".js") ? "text/javascript" : file.endsWith(".wasm") ? "application/wasm" : file.endsWith(".html") ? "text/html" : "application/octet-stream";
  res.writeHead(200, { "Content-Type": type });
  res.end(readFileSync(file));
});
await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
const browser = await launchBrowser();
try {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 800, height: 600 });
  await page.goto(`http://127.0.0.1:${server.address().port}/Bench/seite.html`);
  await page.waitForFunction(() => window.started, null, { timeout: 120000 });
  await page.waitForFunction(() => window.swfhelperWeb.ready, null, { timeout: 120000 });
  const box = await page.locator("ruffle-player").boundingBox();
  for (let k = 0; k < rounds; k++) {
    await page.mouse.click(box.x + 100, box.y + 120);
    await page.waitForFunction((n) => window.times.length >= n, k + 1, { timeout: 120000 });
  }
  const times = (await page.evaluate(() => window.times)).sort((a, b) => a - b);
  const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))].toFixed(1);
  // The page's own record: when each exec arrived and when its file was written (committed).
  const events = await page.evaluate(() => window.swfhelperWeb.events);
  const arrived = new Map(events.filter((e) => e.type === "fscommand" && e.command === "exec").map((e) => [e.args, e.t]));
  const written = events.filter((e) => e.type === "exec" && arrived.has(e.line)).map((e) => e.t - arrived.get(e.line)).sort((a, b) => a - b);
  console.log(`exec to list written (committed), ${written.length} entries: median ${written[Math.floor(written.length / 2)].toFixed(1)} ms, min ${written[0].toFixed(1)} ms, max ${written.at(-1).toFixed(1)} ms`);
  const core = events.filter((e) => e.type === "exec" && e.coreMs !== undefined).map((e) => e.coreMs).sort((a, b) => a - b);
  console.log(`the helper's command in the module, ${core.length} entries: median ${core[Math.floor(core.length / 2)]} ms, max ${core.at(-1)} ms`);
  const js = readFileSync(join(webDir, "swfhelper-web.js"));
  console.log(`exec to list readable by the movie, ${times.length} entries: median ${at(0.5)} ms, min ${at(0)} ms, 90% ${at(0.9)} ms, max ${times.at(-1).toFixed(1)} ms`);
  console.log(`swfhelper-web.js: ${js.length} bytes, ${gzipSync(js, { level: 9 }).length} gzip-compressed; swfhelper-sw.js: ${statSync(join(webDir, "swfhelper-sw.js")).size} bytes`);
} finally {
  await browser.close();
  server.close();
  rmSync(work, { recursive: true, force: true });
}
