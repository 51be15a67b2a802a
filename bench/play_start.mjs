// Page start to the movie's first frame in swfhelper-play, in headless Chromium: the time from
// the page's navigation start (performance.now() = 0) to the runtime's first fscommand, which a
// test movie sends from frame 1. Each round opens a fresh page on a running server. The server
// runs under /usr/bin/time -v, which reports its peak memory after all the pages.
//
//   node bench/play_start.mjs PLAY_EXE RUNTIME_DIR [ROUNDS]
//
// Needs tests/flash/node_modules (tests/flash/run.sh installs it) and /usr/bin/chromium.
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { launchBrowser } from "../tests/flash/harness.mjs";
import { makeExecMovie } from "../tests/flash/make_swf.mjs";
import { startPlay, waitForEvent } from "../tests/flash/play_harness.mjs";

const [exe, runtime, roundsText = "7"] = process.argv.slice(2);
const rounds = Number(roundsText);
const work = mkdtempSync(join(tmpdir(), "swfplay-start-"));
mkdirSync(join(work, "Quiz"));
const movie = join(work, "Quiz", "start.swf");
writeFileSync(movie, makeExecMovie({ version: 8 }));

const play = await startPlay({ exe, runtime, movie, wrap: ["/usr/bin/time", "-v"] });
const browser = await launchBrowser();
const times = [];
try {
  for (let i = 0; i < rounds; i++) {
    const page = await browser.context.newPage();
    await page.goto(play.url);
    const first = await waitForEvent(page, (e) => e.type === "fscommand" && e.command === "start", {
      timeoutMs: 60000,
    });
    times.push(first.t);
    await page.close();
  }
} finally {
  await browser.close();
  // Signed in as the page is: the cookie the token address sets.
  const { origin, port, pathname } = new URL(play.url);
  await fetch(new URL("/quit", origin), {
    method: "POST",
    headers: { Origin: origin, Cookie: `swfhelper-${port}=${pathname.split("/")[1]}` },
  });
  await Promise.race([play.exited, new Promise((r) => setTimeout(r, 10000))]);
  await play.stop();
  rmSync(work, { recursive: true, force: true });
}
times.sort((a, b) => a - b);
console.log(`page start to first frame, ${rounds} pages: median ${times[rounds >> 1]} ms ` +
  `(min ${times[0]}, max ${times[rounds - 1]})`);
const peak = /Maximum resident set size \(kbytes\): (\d+)/.exec(play.output);
console.log(`server peak RSS: ${peak ? (Number(peak[1]) / 1024).toFixed(1) + " MiB" : "not reported"}`);
