// End-to-end: files written by swfhelper, loaded by a real Flash runtime (the Ruffle web build in
// headless Chromium) with loadVariablesNum, as a movie author's movie would load them.
//
// swfhelper writes the files into a temporary directory; a loopback HTTP server serves them
// together with the runtime and movies made by make_swf.mjs; each movie enumerates _level0 after
// the load and reports every name and value to the page through fscommand.
//
// Environment: SWFHELPER_EXE (the program), CHROMIUM (default /usr/bin/chromium).
// Prints one line per case and closes with "N passed, N failed".

import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { launchBrowser, openPage, startServer } from "./harness.mjs";
import { makeMovie } from "./make_swf.mjs";

const RUN_LIMIT_MS = 240_000;
const PROGRAM_LIMIT_MS = 10_000;

// Names the runtime or the movie itself puts on _level0; they are not from the data file.
const NOT_FROM_FILE = new Set(["$version", "onData"]);

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..");
const exe = process.env.SWFHELPER_EXE
  ? resolve(process.env.SWFHELPER_EXE)
  : join(repoRoot, "build", "dev", "swfhelper");
const chromiumPath = process.env.CHROMIUM ?? "/usr/bin/chromium";

// ---------------------------------------------------------------------------------------------
// Running the program.

// Runs swfhelper in cwd. Arguments given as Buffers reach the program as exactly those bytes
// (through printf in sh), so a Windows-1252 name can be passed as it would come from Windows.
function swfhelper(cwd, ...args) {
  const script = ['exe="$1"; shift'];
  const shArgs = [];
  args.forEach((arg, i) => {
    if (Buffer.isBuffer(arg)) {
      const octal = [...arg].map((b) => "\\" + b.toString(8).padStart(3, "0")).join("");
      script.push(`a${i}=$(printf '${octal}')`);
      shArgs.push(`"$a${i}"`);
    } else {
      shArgs.push(`"$${i + 1}"`);
    }
  });
  script.push(`exec "$exe" ${shArgs.join(" ")}`);
  const textArgs = args.map((a) => (Buffer.isBuffer(a) ? "" : a));
  try {
    execFileSync("/bin/sh", ["-c", script.join("\n"), "sh", exe, ...textArgs], {
      cwd,
      timeout: PROGRAM_LIMIT_MS,
      stdio: ["ignore", "pipe", "pipe"],
    });
  } catch (e) {
    const out = `${e.stdout ?? ""}${e.stderr ?? ""}`.trim();
    throw new Error(`swfhelper ${args.map(String).join(" ")} failed (${e.status ?? e.signal}): ${out}`);
  }
}

// The date the program writes for today: dd.mm.yyyy.
function dateText(d) {
  const two = (n) => String(n).padStart(2, "0");
  return `${two(d.getDate())}.${two(d.getMonth() + 1)}.${d.getFullYear()}`;
}

// ---------------------------------------------------------------------------------------------
// What the movie should see.

// Every line of a list ends in CR LF. The runtime splits pairs at "&" only, so the value that
// ends a line keeps the CR LF: the movie sees "<date>\r\n" and, for the end marker, "1\r\n".
const LINE_END = "\r\n";

// Compares what the movie saw with the expected pairs; returns a list of problems.
function compareVars(seen, expected) {
  const problems = [];
  const seenMap = new Map();
  for (const [name, value] of seen) {
    if (NOT_FROM_FILE.has(name)) continue;
    if (seenMap.has(name)) problems.push(`${show(name)} reported twice`);
    seenMap.set(name, value);
  }
  for (const [name, value] of expected) {
    if (!seenMap.has(name)) problems.push(`missing ${show(name)}`);
    else if (seenMap.get(name) !== value) {
      problems.push(`${show(name)}: saw ${show(seenMap.get(name))}, expected ${show(value)}`);
    }
  }
  for (const name of seenMap.keys()) {
    if (!expected.has(name)) problems.push(`unexpected ${show(name)} = ${show(seenMap.get(name))}`);
  }
  return problems;
}

function show(s) {
  return JSON.stringify(s).replace(/[\u0080-\uffff]/g, (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, "0")}`);
}

// Expected pairs of a list of 100 places. `places` are the entries in the order the list must
// hold them; each has the keys' values as the movie should see them. Empty places have an empty
// name and date and 0 points (and 0 time).
function expectedList(keys, places, today) {
  const expected = new Map();
  for (let i = 1; i <= 100; i++) {
    const entry = places[i - 1];
    keys.forEach(([key, field], k) => {
      let value = entry ? entry[field] : field === "name" || field === "date" ? "" : "0";
      if (k === keys.length - 1) value += LINE_END;
      expected.set(`${key}${i}`, value);
    });
  }
  expected.set("ok", "1" + LINE_END);
  return expected;
}

const SIMPLE_KEYS = [
  ["n", "name"],
  ["p", "points"],
  ["d", "date"],
];
const TIMED_KEYS = [
  ["name", "name"],
  ["punkte", "points"],
  ["zeit", "time"],
  ["datum", "date"],
];

// Entries for the simple list: what is passed to the program and what the movie must see.
// Distinct points, so the order is known: higher points first.
const SIMPLE_ENTRIES = [
  { arg: "Anna Maria", points: 420, seen: "Anna Maria", why: "blank in a name" },
  { arg: "Bernd", points: -15, seen: "Bernd", why: "negative points" },
  { arg: "Tom & Jerry", points: 300, seen: "Tom & Jerry", why: '"&" written as %26' },
  { arg: "Zeile1\r\nZeile2", points: 250, seen: "Zeile1\r\nZeile2", why: "CR LF written as %0D%0A" },
  { arg: "Eins\nZwei", points: 240, seen: "Eins\nZwei", why: "LF written as %0A" },
  { arg: "a+b", points: 200, seen: "a b", why: '"+" in the file arrives as a blank' },
  { arg: "%4Aens", points: 180, seen: "Jens", why: "a % escape in the file decodes" },
  { arg: "100%", points: 170, seen: "100%", why: '"%" without two hex digits stays' },
  { arg: "x%zz", points: 160, seen: "x%zz", why: '"%" with non-hex digits stays' },
  { arg: "%2B1", points: 150, seen: "+1", why: "%2B decodes to +" },
  { arg: "a=b", points: 140, seen: "a=b", why: '"=" in a value stays' },
];

// Entries for the timed list: lower points first.
const TIMED_ENTRIES = [
  { arg: "Zoe Zimmer", points: 30, time: 95, seen: "Zoe Zimmer" },
  { arg: "Neg", points: -3, time: 12, seen: "Neg" },
  { arg: "Max & Moritz", points: 12, time: 61, seen: "Max & Moritz" },
  { arg: "Eva\r\nLine", points: 20, time: 7, seen: "Eva\r\nLine" },
];

// Settings, set in this order; a key set twice keeps its place and takes the later value.
const SETTINGS = [
  ["sound", "1"],
  ["lang", "de"],
  ["a&b=c", "x=y&z"],
  ["sound", "0"],
  ["line", "one\r\ntwo"],
  ["name", "Anna Maria"],
];

// Umlauts: the same name as UTF-8 and as Windows-1252 bytes, and as % escapes in the file.
// `decode` says how each movie setting reads the bytes (pinned as observed; the decoders below
// are the standard ones, e.g. a lone 0xFC read as UTF-8 becomes U+FFFD).
const UMLAUT_NAMES = [
  { label: "UTF-8 name", bytes: Buffer.from("Jürgen", "utf8"), points: 50 },
  { label: "Windows-1252 name", bytes: Buffer.from([0x4a, 0xfc, 0x72, 0x67, 0x65, 0x6e]), points: 40 },
  { label: "UTF-8 % escapes", bytes: Buffer.from("J%C3%BCrgen"), points: 30, escaped: true },
  { label: "Windows-1252 % escape", bytes: Buffer.from("J%FCrgen"), points: 20, escaped: true },
  // 0x80 is the euro sign in Windows-1252 (ISO 8859-1 has a control character there).
  { label: "Windows-1252 euro sign", bytes: Buffer.from([0x35, 0x20, 0x80]), points: 10 },
];

const UMLAUT_MOVIES = [
  { label: "SWF 8", version: 8, wait: "ondata", raw: "utf-8" },
  { label: "SWF 8 with System.useCodepage = true", version: 8, wait: "ondata", useCodepage: true, raw: "windows-1252" },
  { label: "SWF 6", version: 6, wait: "ondata", raw: "utf-8" },
  { label: "SWF 5", version: 5, wait: "marker", raw: "windows-1252" },
];

// Windows-1252, written out: Node's TextDecoder reads 0x80-0x9F as ISO 8859-1 does. Bytes
// 0x80-0x9F map through this table (the five unassigned ones stay as their own code points);
// every other byte is the code point of the same number.
const CP1252_80_9F = [
  0x20ac, 0x81, 0x201a, 0x192, 0x201e, 0x2026, 0x2020, 0x2021, 0x2c6, 0x2030, 0x160, 0x2039, 0x152, 0x8d, 0x17d, 0x8f,
  0x90, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x2dc, 0x2122, 0x161, 0x203a, 0x153, 0x9d, 0x17e, 0x178,
];
function decode(bytes, encoding) {
  if (encoding === "utf-8") return new TextDecoder("utf-8").decode(bytes);
  return String.fromCodePoint(...[...bytes].map((b) => (b >= 0x80 && b <= 0x9f ? CP1252_80_9F[b - 0x80] : b)));
}

// What a movie sees for one umlaut name: raw bytes are read per the movie's setting; % escapes
// are decoded as UTF-8 bytes whatever the setting (observed for every movie version here).
function umlautSeen(name, movie) {
  if (!name.escaped) return decode(name.bytes, movie.raw);
  const bytes = Buffer.from(name.bytes.toString("latin1").replace(/%([0-9A-Fa-f]{2})/g, (_, h) => String.fromCharCode(parseInt(h, 16))), "latin1");
  return decode(bytes, "utf-8");
}

// The movie versions every list case runs in.
const LIST_MOVIES = [
  { label: "SWF 8", version: 8, wait: "ondata" },
  { label: "SWF 5", version: 5, wait: "marker" },
];

// ---------------------------------------------------------------------------------------------
// Runner.

const results = [];

async function check(name, fn) {
  const started = Date.now();
  try {
    const problems = (await fn()) ?? [];
    if (problems.length) throw new Error(problems.slice(0, 12).join("\n") + (problems.length > 12 ? `\n... ${problems.length - 12} more` : ""));
    results.push(true);
    console.log(`ok   ${name} (${Date.now() - started} ms)`);
  } catch (e) {
    results.push(false);
    console.log(`FAIL ${name}\n     ${String(e.message).replace(/\n/g, "\n     ")}`);
  }
}

function expectEqual(problems, what, actual, expected) {
  if (actual !== expected) problems.push(`${what}: saw ${show(actual)}, expected ${show(expected)}`);
}

async function main() {
  const started = Date.now();
  const work = mkdtempSync(join(tmpdir(), "swfhelper-flash-"));
  const data = join(work, "data");
  mkdirSync(data);
  const movies = new Map();
  let server;
  let browser;
  let page;
  const watchdog = setTimeout(() => {
    console.log(`FAIL the whole run took longer than ${RUN_LIMIT_MS} ms`);
    console.log(`${results.filter(Boolean).length} passed, ${results.filter((r) => !r).length + 1} failed`);
    process.exit(1);
  }, RUN_LIMIT_MS);

  try {
    // The files, written by the program.
    const dayBefore = dateText(new Date());
    swfhelper(data, "hs_reset", "/simple.txt");
    for (const e of SIMPLE_ENTRIES) swfhelper(data, "hs_eintrag", "/simple.txt", e.arg, String(e.points));
    swfhelper(data, "hs2_reset", "/timed.txt");
    for (const e of TIMED_ENTRIES) swfhelper(data, "hs2_eintrag", "/timed.txt", e.arg, String(e.points), String(e.time));
    swfhelper(data, "hs_reset", "/umlauts.txt");
    for (const n of UMLAUT_NAMES) swfhelper(data, "hs_eintrag", "/umlauts.txt", n.bytes, String(n.points));
    // config writes "<working directory>config.dat": from data/cfg it writes data/cfgconfig.dat.
    mkdirSync(join(data, "cfg"));
    for (const [key, value] of SETTINGS) swfhelper(join(data, "cfg"), "config", key, value);
    const dayAfter = dateText(new Date());
    const today = dayBefore;
    if (dayAfter !== dayBefore) console.log("note: the date changed while the files were written");

    // A copy of the simple list with one key broken, to show the comparison catches it.
    const simpleText = readFileSync(join(data, "simple.txt"), "latin1");
    if (!simpleText.includes("&p7=")) throw new Error("simple.txt has no &p7= to break");
    writeFileSync(join(data, "broken.txt"), simpleText.replace("&p7=", "&p7:"), "latin1");

    server = await startServer({ movies, dataDir: data });
    browser = await launchBrowser({ executablePath: chromiumPath });
    page = await openPage(browser, server.base);
    console.log(`setup ${Date.now() - started} ms (program, server, browser, runtime)`);

    const play = async (name, options) => {
      movies.set(name, makeMovie(options));
      return page.play(name);
    };

    const withToday = (places) => places.map((p) => ({ ...p, date: today }));
    const byPointsDown = [...SIMPLE_ENTRIES].sort((a, b) => b.points - a.points);
    const byPointsUp = [...TIMED_ENTRIES].sort((a, b) => a.points - b.points);
    const simpleExpected = expectedList(
      SIMPLE_KEYS,
      withToday(byPointsDown.map((e) => ({ name: e.seen, points: String(e.points) }))),
    );
    const timedExpected = expectedList(
      TIMED_KEYS,
      withToday(byPointsUp.map((e) => ({ name: e.seen, points: String(e.points), time: String(e.time) }))),
    );

    for (const m of LIST_MOVIES) {
      await check(`${m.label}: simple list, all 100 places and the end marker, values as entered`, async () => {
        const { vars, probes } = await play(`simple-${m.version}.swf`, { ...m, url: "/data/simple.txt", probe: "ok" });
        const problems = compareVars(vars, simpleExpected);
        // The end marker as the movie's own code sees it.
        expectEqual(problems, 'ok == 1 in the movie', probes.eq1, "false");
        expectEqual(problems, "parseInt(ok) in the movie", probes.parseint, "1");
        return problems;
      });
      await check(`${m.label}: timed list, all 100 places and the end marker, lower points first`, async () => {
        const { vars } = await play(`timed-${m.version}.swf`, { ...m, url: "/data/timed.txt" });
        return compareVars(vars, timedExpected);
      });
      await check(`${m.label}: config.dat arrives pair by pair, "&" and "=" in keys and values decoded`, async () => {
        const expected = new Map();
        for (const [key, value] of SETTINGS) expected.set(key, value);
        // The file has no line end, so its last value has none either.
        const { vars } = await play(`config-${m.version}.swf`, { ...m, url: "/data/cfgconfig.dat", marker: "sound" });
        return compareVars(vars, expected);
      });
    }

    await check("a broken key in the file is caught (missing p7, unexpected p7:...)", async () => {
      const { vars } = await play("broken-8.swf", { version: 8, wait: "ondata", url: "/data/broken.txt" });
      const problems = compareVars(vars, simpleExpected);
      const caughtMissing = problems.includes('missing "p7"');
      const caughtExtra = problems.some((p) => p.startsWith('unexpected "p7:'));
      return caughtMissing && caughtExtra ? [] : [`comparison did not flag the broken key: ${problems.join("; ") || "no problems"}`];
    });

    for (const m of UMLAUT_MOVIES) {
      await check(`${m.label}: umlaut names (raw bytes read as ${m.raw}, % escapes as UTF-8)`, async () => {
        const { vars } = await play(`umlauts-${m.version}${m.useCodepage ? "-cp" : ""}.swf`, { ...m, url: "/data/umlauts.txt" });
        const seen = new Map(vars);
        const problems = [];
        [...UMLAUT_NAMES]
          .sort((a, b) => b.points - a.points)
          .forEach((n, i) => expectEqual(problems, `${n.label} (n${i + 1})`, seen.get(`n${i + 1}`), umlautSeen(n, m)));
        return problems;
      });
    }
  } catch (e) {
    results.push(false);
    console.log(`FAIL setup: ${e.stack ?? e.message}`);
    if (page) console.log(`     page console:\n     ${page.console.slice(-20).join("\n     ")}`);
  } finally {
    clearTimeout(watchdog);
    if (page) await page.close();
    if (browser) await browser.close().catch((e) => console.log(`note: closing the browser: ${e.message}`));
    if (server) await server.close();
    rmSync(work, { recursive: true, force: true });
  }
  const passed = results.filter(Boolean).length;
  const failed = results.length - passed;
  console.log(`flash test took ${Date.now() - started} ms`);
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed === 0 && passed > 0 ? 0 : 1;
}

await main();
