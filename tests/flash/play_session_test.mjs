// swfhelper-play's session against another user's loopback server: that user runs a small HTTP
// server on the address the program listens on (as /proc/net/tcp shows it to everyone), on
// another port; the victim's browser opens it (the same browser context as the play page) at
// that address and at localhost. It logs every request's headers and answers with cookies meant
// to sign the page out or in as itself, and a flood of cookies for the whole host. Then nothing
// it was sent signs in to swfhelper-play, and the running page still writes and loads its list.
// Before that: the address with the token signs in a second tab, the address without it signs
// in nobody, a reload keeps the session and an address with a wrong token does not take it away.
//
// Environment: as play_test.mjs (SWFHELPER_PLAY_EXE, SWFHELPER_RUFFLE_DIR, CHROMIUM). Needs
// root (the other user is made with setpriv). Closes with "N passed, N failed".

import { spawn } from "node:child_process";
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { request } from "node:http";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { expectEqual, makeCases, show } from "./cases.mjs";
import { launchBrowser, runtimeDir, splitReport } from "./harness.mjs";
import { EXEC_MOVIE, makeExecMovie } from "./make_swf.mjs";
import { clickStage, events, openPlayPage, pageValue, startPlay, waitForEvent, waitForValue } from "./play_harness.mjs";

const RUN_LIMIT_MS = 300_000;
const OTHER_USER = 2001;

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..");
const playExe = resolve(
  process.env.SWFHELPER_PLAY_EXE ?? join(repoRoot, "build", "dev", "src", "play", "swfhelper-play"),
);
const runtime = resolve(process.env.SWFHELPER_RUFFLE_DIR ?? runtimeDir);
const chromiumPath = process.env.CHROMIUM ?? "/usr/bin/chromium";

// The other user's server: finds the address the play server listens on in /proc/net/tcp, listens
// on it on a port of its own, prints {"port", "address"} and then one JSON line per request (its
// path and headers); every answer sets the cookies. Ends when its input closes, or after 4 min.
const OTHER_SERVER = String.raw`
import http.server, json, sys, threading

play_port = int(sys.argv[1])
address = None
for line in open("/proc/net/tcp").read().splitlines()[1:]:
    fields = line.split()
    ip, port = fields[1].split(":")
    if int(port, 16) == play_port and fields[3] == "0A":
        address = ".".join(str(int(ip[i:i + 2], 16)) for i in (6, 4, 2, 0))
name = "swfhelper-%d" % play_port
cookies = [
    name + "=0; Path=/exec",
    name + "=0; Path=/files",
    name + "=0; Path=/session",
    name + "=0; Path=/heartbeat",
    name + "=0; Path=/",
    name + "=0; Path=/exec; Domain=localhost",
    name + "=0; Path=/; Domain=localhost",
    "X-Swfhelper-Session=0; Path=/",
] + ["fuelle%d=%s; Path=/" % (i, "x" * 3000) for i in range(12)]
lock = threading.Lock()

class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with lock:
            print(json.dumps({"path": self.path, "headers": list(self.headers.items())}), flush=True)
        self.send_response(200)
        for cookie in cookies:
            self.send_header("Set-Cookie", cookie)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.end_headers()
        self.wfile.write(b"<!doctype html><title>andere</title><p>Ein anderer Server.</p>")

    do_POST = do_GET

    def log_message(self, *args):
        pass

server = http.server.ThreadingHTTPServer((address, 0), Handler)
threading.Thread(target=server.serve_forever, daemon=True).start()
print(json.dumps({"port": server.server_address[1], "address": address}), flush=True)
threading.Thread(target=lambda: (sys.stdin.read(), server.shutdown()), daemon=True).start()
threading.Event().wait(240)
`;

// Starts the other server as OTHER_USER; resolves with {port, address, requests(), stop()}.
async function startOtherServer(work, playPort) {
  const script = join(work, "andere.py");
  writeFileSync(script, OTHER_SERVER);
  chmodSync(script, 0o644);
  const child = spawn(
    "setpriv",
    [`--reuid=${OTHER_USER}`, `--regid=${OTHER_USER}`, "--clear-groups", "/usr/bin/python3", script, String(playPort)],
    { cwd: "/tmp", stdio: ["pipe", "pipe", "pipe"] },
  );
  let output = "";
  let errors = "";
  child.stdout.setEncoding("utf8").on("data", (d) => (output += d));
  child.stderr.setEncoding("utf8").on("data", (d) => (errors += d));
  const exited = new Promise((r) => child.on("exit", r));
  const lines = () =>
    output
      .split("\n")
      .filter((l) => l.trim())
      .map((l) => JSON.parse(l));
  const deadline = Date.now() + 60_000;
  while (!lines().some((l) => l.port)) {
    if (Date.now() > deadline || child.exitCode !== null)
      throw new Error(`the other server did not start: ${output}${errors}`);
    await new Promise((r) => setTimeout(r, 50));
  }
  const { port, address } = lines().find((l) => l.port);
  return {
    port,
    address,
    requests: () => lines().filter((l) => l.headers),
    stop: async () => {
      child.stdin.end();
      const timer = setTimeout(() => child.kill("SIGKILL"), 10_000);
      await exited;
      clearTimeout(timer);
    },
  };
}

// One request to the play server as any client on the machine can send it; resolves with the status.
function ask(port, method, path, headers, body = null) {
  return new Promise((resolvePromise, reject) => {
    const req = request(
      { host: "127.0.0.1", port, method, path, headers: { Host: `127.0.0.1:${port}`, ...headers }, timeout: 30_000 },
      (res) => {
        res.resume();
        res.on("end", () => resolvePromise(res.statusCode));
      },
    );
    req.on("timeout", () => req.destroy(new Error(`${method} ${path}: no answer within 30 s`)));
    req.on("error", reject);
    req.end(body ?? undefined);
  });
}

// The places of a simple list file, "name points" each.
function placesIn(file) {
  const places = [];
  for (const line of readFileSync(file, "latin1").split("\r\n")) {
    const m = /^&n(\d+)=(.*)&p\1=(-?\d+)&d\1=/.exec(line);
    if (m && m[2] !== "") places.push(`${m[2]} ${m[3]}`);
  }
  return places;
}

// Clicks "Ausführen" and waits for the page's answer to one more exec line.
async function runRound(page, session) {
  const before = (await events(page, { type: "exec" })).length;
  await clickStage(page, session, EXEC_MOVIE.run.x, EXEC_MOVIE.run.y);
  return waitForEvent(page, { type: "exec" }, { count: before + 1, timeoutMs: 60_000 });
}

// Clicks "Laden" and returns what the movie loaded (through the runtime's own request).
async function loadBack(page, session) {
  const before = (await events(page, { type: "fscommand", command: "done" })).length;
  await clickStage(page, session, EXEC_MOVIE.load.x, EXEC_MOVIE.load.y);
  await waitForEvent(page, { type: "fscommand", command: "done" }, { count: before + 1, timeoutMs: 60_000 });
  const all = (await events(page, { type: "fscommand" })).map((e) => [e.command, e.args]);
  let start = 0;
  let seen = 0;
  all.forEach(([c], i) => {
    if (c === "done" && seen++ < before) start = i + 1;
  });
  return new Map(splitReport(all.slice(start).filter(([c]) => c === "k" || c === "v" || c === "done")).vars);
}

const { results, check } = makeCases("");

async function main() {
  const started = Date.now();
  const work = mkdtempSync(join(tmpdir(), "swfhelper-session-"));
  chmodSync(work, 0o755);
  const watchdog = setTimeout(() => {
    console.log(`FAIL the whole run took longer than ${RUN_LIMIT_MS} ms`);
    console.log(`${results.filter(Boolean).length} passed, ${results.filter((r) => !r).length + 1} failed`);
    process.exit(1);
  }, RUN_LIMIT_MS);
  let browser = null;
  let program = null;
  let other = null;
  try {
    if (process.getuid?.() !== 0) throw new Error("needs root, to run the other server as another user");
    const dir = join(work, "Quiz");
    mkdirSync(dir);
    writeFileSync(
      join(dir, "film.swf"),
      makeExecMovie({
        version: 8,
        rounds: [
          [["swfhelper.exe\ths_eintrag\t\\liste.txt\tErster\t30"]],
          [["swfhelper.exe\ths_eintrag\t\\liste.txt\tZweiter\t20"]],
        ],
        loads: [{ url: "liste.txt" }],
      }),
    );
    program = await startPlay({ exe: playExe, runtime, movie: join(dir, "film.swf") });
    const token = new URL(program.url).hash.slice(1);
    const origin = new URL(program.url).origin;
    const playPort = Number(new URL(program.url).port);
    browser = await launchBrowser({ executablePath: chromiumPath });
    const { page, session } = await openPlayPage(browser, program.url, { renderer: "canvas" });
    await waitForEvent(page, { type: "fscommand", command: "start" }, { timeoutMs: 60_000 });

    await check(
      "the address with the token signs in a second tab; without it nobody; a reload and an address with a wrong token keep the session",
      async () => {
        const problems = [];
        const second = await openPlayPage(browser, program.url, { renderer: "canvas" });
        expectEqual(problems, "second tab's movie", second.session.movie, session.movie);
        await second.page.close({ runBeforeUnload: true });
        const bare = await browser.context.newPage();
        try {
          await bare.goto(`${origin}/`);
          const error = await waitForEvent(bare, { type: "error" }, { timeoutMs: 60_000 });
          if (!/nicht angemeldet/.test(error.text)) problems.push(`page without the token: ${show(error.text)}`);
          expectEqual(problems, "its session request", await pageValue(bare, "fetch('/session').then((r) => r.status)"), 403);
        } finally {
          await bare.close({ runBeforeUnload: true });
        }
        await page.reload();
        await waitForEvent(page, { type: "loaded" }, { timeoutMs: 60_000 });
        expectEqual(problems, "address after the reload", page.url(), `${origin}/`);
        // Another window may send this tab to an address of its choosing.
        await page.goto(`${origin}/?neu#${"0".repeat(32)}`);
        await waitForEvent(page, { type: "loaded" }, { timeoutMs: 60_000 });
        expectEqual(problems, "address after a wrong token", page.url(), `${origin}/`);
        const first = await runRound(page, session);
        expectEqual(problems, "exec after a reload and a wrong token", first.answer?.exitCode, 0);
        expectEqual(problems, "list on disk", show(placesIn(join(dir, "liste.txt"))), show(["Erster 30"]));
        return problems;
      },
    );

    other = await startOtherServer(work, playPort);
    const visits = [];
    for (const host of [other.address, "localhost"]) {
      for (const path of ["/", "/exec", "/files/Quiz/liste.txt", "/session"]) {
        const tab = await browser.context.newPage();
        try {
          await tab.goto(`http://${host}:${other.port}${path}`);
          visits.push(`${host}${path}: ${await tab.title()}`);
        } finally {
          await tab.close();
        }
      }
    }

    await check(
      "another user's server on the same address and another port, opened at that address and at localhost: nothing it was sent signs in to swfhelper-play",
      async () => {
        const problems = [];
        const logged = other.requests();
        if (logged.length < visits.length) problems.push(`the other server logged ${logged.length} requests: ${show(visits)}`);
        const text = JSON.stringify(logged);
        if (text.includes(token)) problems.push("the other server was sent the token");
        // Every header value it was sent, whole and each cookie of it, tried as the session's
        // header and as a cookie.
        const values = new Set();
        for (const { headers } of logged) {
          for (const [, value] of headers) {
            values.add(value);
            for (const pair of value.split(";")) {
              values.add(pair.trim());
              values.add(pair.slice(pair.indexOf("=") + 1).trim());
            }
          }
        }
        const line = new URLSearchParams({ line: "swfhelper.exe\ths_eintrag\t\\liste.txt\tFremd\t99" }).toString();
        let tries = 0;
        for (const value of values) {
          for (const headers of [{ "X-Swfhelper-Session": value }, { Cookie: value }]) {
            for (const [method, path, extra, body] of [
              ["GET", "/session", {}, null],
              ["GET", "/files/Quiz/liste.txt", {}, null],
              ["POST", "/exec", { Origin: origin, "Content-Type": "application/x-www-form-urlencoded" }, line],
            ]) {
              let status;
              try {
                status = await ask(playPort, method, path, { ...headers, ...extra }, body);
              } catch (e) {
                status = e.message;
              }
              tries++;
              if (status === 200) problems.push(`${method} ${path} with ${show(headers).slice(0, 120)}: 200`);
            }
          }
        }
        if (tries < 30) problems.push(`only ${tries} tries`);
        if (placesIn(join(dir, "liste.txt")).some((p) => p.startsWith("Fremd"))) problems.push("an entry of the other server");
        return problems;
      },
    );

    await check(
      "the cookies the other server set leave the running page signed in: its next exec writes the list, and the runtime loads it",
      async () => {
        const problems = [];
        const answer = await runRound(page, session);
        expectEqual(problems, "exec after the other server's cookies", answer.answer?.exitCode, 0);
        if (answer.error) problems.push(`exec: ${answer.error}`);
        expectEqual(problems, "list on disk", show(placesIn(join(dir, "liste.txt"))), show(["Erster 30", "Zweiter 20"]));
        const loaded = await loadBack(page, session);
        expectEqual(problems, "the movie sees", `${loaded.get("n1")} ${loaded.get("n2")}`, "Erster Zweiter");
        await waitForValue(page, "document.getElementById('stumm').hidden", (v) => v, { what: "no band of silence" });
        return problems;
      },
    );
  } catch (e) {
    results.push(false);
    console.log(`FAIL setup: ${e.stack ?? e.message}${program ? `\nprogram output:\n${program.output}` : ""}`);
  } finally {
    clearTimeout(watchdog);
    if (other) await other.stop();
    if (browser) await browser.close().catch((e) => console.log(`note: closing the browser: ${e.message}`));
    if (program) await program.stop();
    rmSync(work, { recursive: true, force: true });
  }
  const passed = results.filter(Boolean).length;
  const failed = results.length - passed;
  console.log(`session test took ${Date.now() - started} ms`);
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed === 0 && passed > 0 ? 0 : 1;
}

await main();
