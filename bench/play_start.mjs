// Page start to the movie's first frame in swfhelper-play against the same runtime and movie on a
// plain static page, side by side in one run, in headless Chromium: the time from the page's
// navigation start (performance.now() = 0) to the runtime's first fscommand, which a test movie
// sends from frame 1. Each round opens a fresh page on swfhelper-play's running server and one on
// `python3 -m http.server` (127.0.0.1) serving the runtime's files and the movie; the order of the
// two alternates from round to round, so load on the machine falls on both alike. Both pages ask
// the runtime for the renderer swfhelper-play's page chose in the first round. The server runs
// under /usr/bin/time -v, which reports its peak memory after all the pages.
//
//   node bench/play_start.mjs PLAY_EXE RUNTIME_DIR [ROUNDS]
//
// Needs tests/flash/node_modules (tests/flash/run.sh installs it) and /usr/bin/chromium.
// The program prints http://127.0.0.1:PORT/#TOKEN and is signed in by the header
// X-Swfhelper-Session; builds before that printed http://127.0.0.1:PORT/TOKEN/ and used a cookie.
// Both are read, so an older build can be measured beside the current one.
import { spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

import { launchBrowser } from "../tests/flash/harness.mjs";
import { makeExecMovie } from "../tests/flash/make_swf.mjs";
import { events, waitForEvent } from "../tests/flash/play_harness.mjs";

const [exe, runtimeArg, roundsText = "9"] = process.argv.slice(2);
const runtime = resolve(runtimeArg);
const rounds = Number(roundsText);
const work = mkdtempSync(join(tmpdir(), "swfplay-start-"));
mkdirSync(join(work, "Quiz"));
const movie = join(work, "Quiz", "start.swf");
writeFileSync(movie, makeExecMovie({ version: 8 }));

// The static site: the runtime's folder, the movie, and a page that plays it with the runtime's
// settings as swfhelper-play's page sets them, recording its fscommands as that page does.
const site = join(work, "site");
mkdirSync(join(site, "Quiz"), { recursive: true });
symlinkSync(runtime, join(site, "ruffle"));
writeFileSync(join(site, "Quiz", "start.swf"), makeExecMovie({ version: 8 }));
writeFileSync(
  join(site, "static.js"),
  `const events = [];
window.swfhelperPlay = { events };
const renderer = new URLSearchParams(location.search).get("renderer");
const player = window.RufflePlayer.newest().createPlayer();
player.onFSCommand = (command, args) => {
  events.push({ type: "fscommand", command, args, t: Math.round(performance.now()) });
  return true;
};
document.body.append(player);
player.ruffle().load({
  url: "Quiz/start.swf",
  allowScriptAccess: true,
  autoplay: "on",
  unmuteOverlay: "hidden",
  splashScreen: false,
  letterbox: "on",
  logLevel: "warn",
  ...(renderer ? { preferredRenderer: renderer } : {}),
});
`,
);
writeFileSync(
  join(site, "index.html"),
  `<!doctype html><meta charset="utf-8"><title>static</title><body style="margin:0">
<script src="ruffle/ruffle.js"></script><script src="static.js"></script>`,
);

// python3 -m http.server on a free port of 127.0.0.1; resolves with its address.
function startStatic() {
  const child = spawn("python3", ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", site], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  return new Promise((resolvePort, reject) => {
    const timer = setTimeout(() => reject(new Error(`no port from http.server: ${output}`)), 20000);
    child.stdout.setEncoding("utf8").on("data", (d) => {
      output += d;
      const m = /port (\d+)/.exec(output);
      if (m) {
        clearTimeout(timer);
        resolvePort({ child, url: `http://127.0.0.1:${m[1]}/` });
      }
    });
    child.stderr.resume();
  });
}

// swfhelper-play under /usr/bin/time -v with --no-browser; resolves once it printed its address,
// in either form.
const ADDRESS = /^Adresse: (http:\/\/127\.0\.0\.1:\d+\/(?:#[0-9a-f]{32}|[0-9a-f]{32}\/))$/m;
function startPlay() {
  const child = spawn("/usr/bin/time", ["-v", exe, "--no-browser", "--runtime", runtime, movie], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  const exited = new Promise((r) => child.on("exit", (code, signal) => r(code ?? signal)));
  return new Promise((resolveStart, reject) => {
    const timer = setTimeout(() => reject(new Error(`no address from swfhelper-play:\n${output}`)), 30000);
    const take = (chunk) => {
      output += chunk;
      const m = ADDRESS.exec(output);
      if (m) {
        clearTimeout(timer);
        resolveStart({
          url: m[1],
          get output() {
            return output;
          },
          exited,
          async stop() {
            child.kill("SIGTERM");
            const timer = setTimeout(() => child.kill("SIGKILL"), 5000);
            await exited;
            clearTimeout(timer);
          },
        });
      }
    };
    child.stdout.setEncoding("utf8").on("data", take);
    child.stderr.setEncoding("utf8").on("data", take);
    exited.then((c) => reject(new Error(`swfhelper-play ended (${c}):\n${output}`)));
  });
}

// The sign-in a request of the page carries: the session header for a #TOKEN address, the
// cookie of the port for a /TOKEN/ one.
function signIn(url) {
  const { port, pathname, hash } = new URL(url);
  return hash
    ? { "X-Swfhelper-Session": hash.slice(1) }
    : { Cookie: `swfhelper-${port}=${pathname.split("/")[1]}` };
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[s.length >> 1] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const play = await startPlay();
const stat = await startStatic();
const browser = await launchBrowser();
const times = { play: [], static: [] };
let renderer = null;
try {
  // Opens a fresh page, waits for the movie's first frame, returns the time from page start.
  const firstFrame = async (url) => {
    const page = await browser.context.newPage();
    try {
      await page.goto(url);
      const first = await waitForEvent(page, (e) => e.type === "fscommand" && e.command === "start", {
        timeoutMs: 120000,
      });
      if (url === play.url && renderer === null) {
        renderer = (await events(page, { type: "renderer" }))[0]?.preferred ?? "";
      }
      return first.t;
    } finally {
      await page.close();
    }
  };
  for (let i = 0; i < rounds; i++) {
    const order = i % 2 === 0 ? ["play", "static"] : ["static", "play"];
    for (const which of order) {
      const url = which === "play" ? play.url : `${stat.url}?renderer=${renderer ?? ""}`;
      times[which].push(await firstFrame(url));
    }
  }
} finally {
  await browser.close();
  stat.child.kill("SIGTERM");
  const { origin } = new URL(play.url);
  await fetch(new URL("/quit", origin), { method: "POST", headers: { Origin: origin, ...signIn(play.url) } });
  await Promise.race([play.exited, new Promise((r) => setTimeout(r, 10000))]);
  await play.stop();
  rmSync(work, { recursive: true, force: true });
}
const line = (name, xs) =>
  `${name}: median ${median(xs)} ms (min ${Math.min(...xs)}, max ${Math.max(...xs)}; ${xs.join(" ")})`;
console.log(`page start to first frame, ${rounds} rounds, renderer asked for: ${renderer || "the runtime's choice"}`);
console.log(line("  swfhelper-play", times.play));
console.log(line("  static page   ", times.static));
console.log(`  ratio of the medians (swfhelper-play / static): ${(median(times.play) / median(times.static)).toFixed(2)}`);
const peak = /Maximum resident set size \(kbytes\): (\d+)/.exec(play.output);
console.log(`server peak RSS: ${peak ? (Number(peak[1]) / 1024).toFixed(1) + " MiB" : "not reported"}`);
