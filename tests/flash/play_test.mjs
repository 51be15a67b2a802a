// End-to-end tests of swfhelper-play: the program serves a movie, its page plays it in the Flash
// runtime (the Ruffle web build in headless Chromium), and the movie's fscommand("exec", ...)
// calls run swfhelper's commands. Movies are driven as a person would: typing into their text
// fields and clicking their buttons; what they load back they report through fscommand, which
// the page records (window.swfhelperPlay.events) and ignores.
//
// Environment: SWFHELPER_PLAY_EXE (default build/dev/src/play/swfhelper-play), SWFHELPER_EXE
// (the helper for runs from a shell, default build/dev/swfhelper), SWFHELPER_RUFFLE_DIR (the
// runtime, default the pinned package in node_modules), CHROMIUM (default /usr/bin/chromium),
// SWFHELPER_PLAY_SCREENSHOT (a PNG path: the demo after two entries is photographed there),
// SWFHELPER_PLAY_ONLY (run only the cases whose name contains this text).
// Prints one line per case, the figure "page start to the movie's first frame", and closes with
// "N passed, N failed".

import { execFile, execFileSync, spawn } from "node:child_process";
import {
  chmodSync,
  copyFileSync,
  cpSync,
  chownSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";

import { expectEqual, makeCases, show } from "./cases.mjs";
import { launchBrowser, runtimeDir, splitReport } from "./harness.mjs";
import { EXEC_MOVIE, makeExecMovie } from "./make_swf.mjs";
import {
  clickStage,
  events,
  openPlayPage,
  pageValue,
  startPlay,
  typeText,
  waitForEvent,
  waitForValue,
} from "./play_harness.mjs";
import { buildQuiz, QUIZ_LAYOUT } from "../../src/demo/quiz.mjs";

const RUN_LIMIT_MS = 840_000;
const OTHER_USER = 2001; // an ordinary user, for the read-only folder

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..");
const playExe = resolve(
  process.env.SWFHELPER_PLAY_EXE ?? join(repoRoot, "build", "dev", "src", "play", "swfhelper-play"),
);
const helperExe = resolve(process.env.SWFHELPER_EXE ?? join(repoRoot, "build", "dev", "swfhelper"));
const runtime = resolve(process.env.SWFHELPER_RUFFLE_DIR ?? runtimeDir);
const chromiumPath = process.env.CHROMIUM ?? "/usr/bin/chromium";
const screenshotPath = process.env.SWFHELPER_PLAY_SCREENSHOT;

const run = promisify(execFile);
const helper = (cwd, ...args) => run(helperExe, args, { cwd, timeout: 10_000 });

function dateText(d) {
  const two = (n) => String(n).padStart(2, "0");
  return `${two(d.getDate())}.${two(d.getMonth() + 1)}.${d.getFullYear()}`;
}
const today = dateText(new Date());

// Text as Windows-1252 bytes (the characters used here are all Latin-1).
const cp1252 = (s) => Buffer.from(s, "latin1");
const utf8 = (s) => Buffer.from(s, "utf8");

// A simple list of 100 places as swfhelper writes it; entries are [nameBytes, points].
function simpleList(entries) {
  const lines = [];
  for (let i = 1; i <= 100; i++) {
    const e = entries[i - 1];
    lines.push(
      e
        ? Buffer.concat([Buffer.from(`&n${i}=`), e[0], Buffer.from(`&p${i}=${e[1]}&d${i}=${today}\r\n`)])
        : Buffer.from(`&n${i}=&p${i}=0&d${i}=\r\n`),
    );
  }
  lines.push(Buffer.from("&ok=1\r\n"));
  return Buffer.concat(lines);
}

// The places of a simple list file: [{name (latin1 text of the bytes), points}].
function readPlaces(file) {
  const places = [];
  for (const line of readFileSync(file, "latin1").split("\r\n")) {
    const m = /^&n(\d+)=(.*)&p\1=(-?\d+)&d\1=/.exec(line);
    if (m && m[2] !== "") places.push({ name: m[2], points: Number(m[3]) });
  }
  return places;
}

// Every file below dir with its bytes, for "nothing changed" checks.
function snapshot(dir) {
  const out = {};
  const walk = (d, rel) => {
    for (const name of readdirSync(d).sort()) {
      const p = join(d, name);
      if (statSync(p).isDirectory()) walk(p, `${rel}${name}/`);
      else out[`${rel}${name}`] = readFileSync(p).toString("base64");
    }
  };
  walk(dir, "");
  return out;
}

// The game's data folder as the start-up lines name it (a read-only movie folder).
const dataFolderIn = (output) =>
  /^Spielstände und Einstellungen dieses Spiels liegen in (\/.*?)\/ \(/m.exec(output)?.[1];

// A Windows Flash projector: a player (any bytes here), the movie, then the magic 0xFA123456 and
// the movie's length, little-endian.
function projector(movie) {
  const footer = Buffer.alloc(8);
  footer.writeUInt32LE(0xfa123456, 0);
  footer.writeUInt32LE(movie.length, 4);
  return Buffer.concat([Buffer.from("MZ\x90\0" + "Abspielprogramm ".repeat(200), "latin1"), movie, footer]);
}

// An uncompressed movie (FWS) as an LZMA-compressed one (ZWS), packed by xz's raw LZMA1 encoder:
// "ZWS", the version, the unpacked length, the packed length, the 5 property bytes (lc 3, lp 0,
// pb 2; the dictionary size), the raw stream.
function zwsMovie(fws) {
  if (fws.subarray(0, 3).toString("latin1") !== "FWS") throw new Error("not an uncompressed movie");
  const dictionary = 1 << 16;
  const packed = execFileSync("xz", ["--format=raw", `--lzma1=preset=6,dict=${dictionary}`, "-c"], {
    input: fws.subarray(8),
  });
  const head = Buffer.alloc(17);
  head.write("ZWS", 0, "latin1");
  head[3] = fws[3];
  head.writeUInt32LE(fws.readUInt32LE(4), 4);
  head.writeUInt32LE(packed.length, 8);
  head[12] = (2 * 5 + 0) * 9 + 3;
  head.writeUInt32LE(dictionary, 13);
  return Buffer.concat([head, packed]);
}

// The files of a folder a user sees (the helper's hidden lock files left out).
const visibleFiles = (dir) => readdirSync(dir).filter((n) => !n.startsWith(".")).sort();

// A copy of the program and the runtime that another user can reach (CI's clone can be in
// root's home).
function copiesForAnotherUser(work) {
  const exe = join(work, "bin", "swfhelper-play");
  mkdirSync(dirname(exe));
  copyFileSync(playExe, exe);
  chmodSync(exe, 0o755);
  chmodSync(dirname(exe), 0o755);
  const runtimeAt = join(work, "ruffle");
  cpSync(runtime, runtimeAt, { recursive: true });
  return { exe, runtimeAt };
}

// ---------------------------------------------------------------------------------------------
// Runner.

// SWFHELPER_PLAY_ONLY=text runs only the cases whose name contains text.
const only = process.env.SWFHELPER_PLAY_ONLY;
const { results, check } = makeCases(only);
const firstFrames = [];

let browser;

// Runs the program on movie (bytes) saved as <work>/<folder>/<file> (with target: on
// <work>/<target>, a projector or a folder; without movie: on what is there), opens its page and
// hands {page, session, program, dir} to fn; always ends the program and closes the page. exe and
// runtimeAt replace the program and the runtime folder (copies another user can reach); renderer
// is the one a test asks the runtime for (null: the page's own choice).
async function withProgram(
  work,
  {
    folder,
    file,
    movie,
    args = [],
    asUser = null,
    exe = null,
    runtimeAt = null,
    env = {},
    pages = 1,
    reportsStart = true,
    target = null,
    renderer = "canvas",
  },
  fn,
) {
  const dir = join(work, folder);
  mkdirSync(dir, { recursive: true });
  if (movie) writeFileSync(join(dir, file), movie);
  const wrap = asUser === null ? [] : ["setpriv", `--reuid=${asUser}`, `--regid=${asUser}`, "--clear-groups"];
  const program = await startPlay({
    exe: exe ?? playExe,
    runtime: runtimeAt ?? runtime,
    movie: target ? join(work, target) : join(dir, file),
    args,
    env,
    wrap,
  });
  const opened = [];
  try {
    for (let i = 0; i < pages; i++) {
      const p = await openPlayPage(browser, program.url, { renderer });
      opened.push(p);
      // Exec movies report their first frame; its time counts from the page's start.
      if (reportsStart) firstFrames.push((await waitForEvent(p.page, { type: "fscommand", command: "start" })).t);
    }
    return await fn({ ...opened[0], pages: opened, program, dir });
  } catch (e) {
    const consoleLines = opened.flatMap((p) => p.console).slice(-15);
    e.message += `\nprogram output:\n${program.output}\npage console:\n${consoleLines.join("\n")}`;
    throw e;
  } finally {
    for (const p of opened) await p.page.close().catch(() => {});
    await program.stop();
  }
}

// Clicks "Laden" of an exec movie and returns what the movie reports for that load.
async function loadBack(page, session) {
  const before = (await events(page, { type: "fscommand", command: "done" })).length;
  await clickStage(page, session, EXEC_MOVIE.load.x, EXEC_MOVIE.load.y);
  await waitForEvent(page, { type: "fscommand", command: "done" }, { count: before + 1 });
  const all = (await events(page, { type: "fscommand" })).map((e) => [e.command, e.args]);
  let start = 0;
  let seen = 0;
  all.forEach(([c], i) => {
    if (c === "done" && seen++ < before) start = i + 1;
  });
  const fromLoad = all.slice(start).filter(([c]) => c === "k" || c === "v" || c === "done");
  return new Map(splitReport(fromLoad).vars);
}

// Clicks "Ausführen" and waits until the page has the answers to n more exec lines.
async function runRound(page, session, n) {
  const before = (await events(page, { type: "exec" })).length;
  await clickStage(page, session, EXEC_MOVIE.run.x, EXEC_MOVIE.run.y);
  await waitForEvent(page, { type: "exec" }, { count: before + n, timeoutMs: 60_000 });
  return (await events(page, { type: "exec" })).slice(before);
}

async function typeInto(page, session, point, text) {
  await clickStage(page, session, point.x, point.y);
  await typeText(page, text);
}

// Empties a text field of the movie: click into it, go to its end, delete.
async function clearField(page, session, point, length) {
  await clickStage(page, session, point.x, point.y);
  await page.keyboard.press("End");
  for (let i = 0; i < length; i++) await page.keyboard.press("Backspace");
}

// ---------------------------------------------------------------------------------------------
// The cases.

const NAME = "Jürgen Groß"; // a blank and two characters outside ASCII

async function demoCase(work) {
  return withProgram(
    work,
    { folder: "Quiz", file: "quiz.swf", movie: buildQuiz(), reportsStart: false },
    async ({ page, session, dir }) => {
      const problems = [];
      const shown = async (count) =>
        (await waitForEvent(page, { type: "fscommand", command: "anzeige" }, { count, timeoutMs: 40_000 })).args;
      expectEqual(problems, "list at start", await shown(1), "Noch keine Einträge.");

      await typeInto(page, session, QUIZ_LAYOUT.name, "Jürgen Müller");
      await typeInto(page, session, QUIZ_LAYOUT.points, "420");
      await clickStage(page, session, QUIZ_LAYOUT.button.x, QUIZ_LAYOUT.button.y);
      const first = await shown(2);
      expectEqual(problems, "shown after the first entry", first, `1. Jürgen Müller – 420 Punkte – ${today}`);
      expectEqual(
        problems,
        "list on disk after the first entry (UTF-8, SWF 8)",
        readFileSync(join(dir, "highscore.txt")),
        simpleList([[utf8("Jürgen Müller"), 420]]),
      );

      await clearField(page, session, QUIZ_LAYOUT.name, 16);
      await typeInto(page, session, QUIZ_LAYOUT.name, "Anna Maria");
      await clearField(page, session, QUIZ_LAYOUT.points, 5);
      await typeInto(page, session, QUIZ_LAYOUT.points, "300");
      await clickStage(page, session, QUIZ_LAYOUT.button.x, QUIZ_LAYOUT.button.y);
      const second = await shown(3);
      expectEqual(
        problems,
        "shown after the second entry",
        second,
        `1. Jürgen Müller – 420 Punkte – ${today}\r2. Anna Maria – 300 Punkte – ${today}`,
      );
      expectEqual(
        problems,
        "list on disk after the second entry",
        readFileSync(join(dir, "highscore.txt")),
        simpleList([
          [utf8("Jürgen Müller"), 420],
          [utf8("Anna Maria"), 300],
        ]),
      );
      if (screenshotPath) await page.screenshot({ path: screenshotPath });
      return problems;
    },
  );
}

// The bar below the movie: where the scores are (and, started from the desktop, the start-up
// lines); "Spielstände sichern" downloads the list as the backup format holds it, readable; a
// backup loaded back is merged into the list on disk by the helper's ranking; a backup of
// swfhelper-web (its first, base64 form) loads too, its movie file refused; a wrong file is named
// on the page.
async function backupCase(work) {
  return withProgram(
    work,
    { folder: "Quiz", file: "quiz.swf", movie: buildQuiz(), reportsStart: false, args: ["--desktop"] },
    async ({ page, session, dir, program }) => {
      const problems = [];
      const listFile = join(dir, "highscore.txt");
      await waitForEvent(page, { type: "fscommand", command: "anzeige" }, { timeoutMs: 40_000 });
      const bar = await pageValue(
        page,
        `(() => { const bar = document.getElementById("spielstaende").getBoundingClientRect();
                  const film = document.getElementById("film").getBoundingClientRect();
                  return { shown: !document.getElementById("spielstaende").hidden,
                           below: bar.top >= film.bottom && bar.height > 0 && bar.height <= 40,
                           line: document.getElementById("ablage").textContent,
                           start: document.querySelector("#startzeilen pre").textContent,
                           startShown: !document.getElementById("startzeilen").hidden }; })()`,
      );
      expectEqual(problems, "bar shown", bar.shown, true);
      expectEqual(problems, "bar below the movie, small", bar.below, true);
      expectEqual(problems, "where the scores are", bar.line, `Spielstände: ${dir}/`);
      expectEqual(problems, "start-up lines on the page (--desktop)", bar.startShown, true);
      expectEqual(problems, "start-up lines: the movie", bar.start.startsWith(`Film: ${join(dir, "quiz.swf")} (Flash `), true);
      expectEqual(problems, "start-up lines: where the files are", bar.start.includes(`schreibt der Film in seinen Ordner ${dir}/`), true);
      const token = program.url.split("#")[1];
      expectEqual(problems, "start-up lines: no address", bar.start.includes("127.0.0.1") || bar.start.includes(token), false);

      await typeInto(page, session, QUIZ_LAYOUT.name, "Jürgen Müller");
      await typeInto(page, session, QUIZ_LAYOUT.points, "420");
      await clickStage(page, session, QUIZ_LAYOUT.button.x, QUIZ_LAYOUT.button.y);
      await waitForEvent(page, { type: "fscommand", command: "anzeige" }, { count: 2, timeoutMs: 40_000 });
      const entered = readFileSync(listFile);

      const [download] = await Promise.all([page.waitForEvent("download"), page.click("#sichern")]);
      const text = readFileSync(await download.path(), "utf8");
      const backup = JSON.parse(text);
      expectEqual(problems, "backup format", `${backup.format} ${backup.version} ${backup.from}`, "swfhelper-backup 2 swfhelper-play");
      const list = backup.files.find((f) => f.name === "/highscore.txt");
      expectEqual(problems, "the list in the backup, byte for byte", list && Buffer.from(list.lines.join("\r\n"), "utf8"), entered);
      expectEqual(problems, "the list readable in the file", text.includes(`"&n1=Jürgen Müller&p1=420&d1=${today}"`), true);
      expectEqual(problems, "no movie in the backup", backup.files.some((f) => /swf$/i.test(f.name)), false);

      const message = async (wanted) =>
        waitForValue(page, `document.getElementById("sicherung-meldung").textContent`, (t) => t.includes(wanted), {
          timeoutMs: 20_000,
          what: `the message ${show(wanted)}`,
        });
      // Meanwhile another result on disk: loading the backup merges, it loses neither.
      writeFileSync(listFile, simpleList([[utf8("Ben"), 500]]));
      await page.setInputFiles("#laden", await download.path());
      await message("Geladen:");
      expectEqual(
        problems,
        "list merged",
        readFileSync(listFile),
        simpleList([
          [utf8("Ben"), 500],
          [utf8("Jürgen Müller"), 420],
        ]),
      );

      // swfhelper-web's first backups (base64) load as well; its movie file is refused.
      const old = join(work, "web-alt.json");
      const cem = simpleList([[utf8("Cem"), 450]]).toString("base64");
      writeFileSync(
        old,
        JSON.stringify({
          format: "swfhelper-web",
          version: 1,
          folder: "/Quiz",
          files: [
            { path: "/Quiz/highscore.txt", base64: cem },
            { path: "/Quiz/quiz.swf", base64: Buffer.from("&a=1").toString("base64") },
          ],
        }),
      );
      await page.setInputFiles("#laden", old);
      const said = await message("Nicht geladen: /Quiz/quiz.swf");
      expectEqual(problems, "the refusal's reason", said.includes("Nicht geladen: /Quiz/quiz.swf (Dateizugriff verweigert.)"), true);
      expectEqual(problems, "a refusal shows as a problem", await pageValue(page, `document.getElementById("sicherung-meldung").classList.contains("problem")`), true);
      expectEqual(
        problems,
        "the web backup merged",
        readPlaces(listFile).map((p) => `${p.name} ${p.points}`).join(", "),
        `Ben 500, Cem 450, ${utf8("Jürgen Müller").toString("latin1")} 420`,
      );

      // A file that is no backup: said on the page, nothing written.
      const before = readFileSync(listFile);
      const wrong = join(work, "falsch.json");
      writeFileSync(wrong, "&n1=Anna&p1=1&d1=\r\n");
      await page.setInputFiles("#laden", wrong);
      await message("Nicht geladen: Die Datei ist keine Sicherung von swfhelper.");
      expectEqual(problems, "list after a wrong file", readFileSync(listFile), before);
      return problems;
    },
  );
}

// hs_reset, hs_eintrag, hs2_eintrag and config in one form, with a typed name; then each file
// loaded back, the settings by their URL beside the folder.
function formCase(work, { form, version, encode, helperName, args = [] }) {
  const parts =
    form === "tab"
      ? [
          [`${helperName}\ths_reset\t\\liste.txt`],
          [`${helperName}\ths_eintrag\t\\liste.txt\t`, { typed: true }, "\t420"],
          [`${helperName}\ths2_eintrag\t\\zeiten.txt\t`, { typed: true }, "\t12\t61"],
          [`${helperName}\tconfig\tspieler\t`, { typed: true }],
        ]
      : [
          [`${helperName} hs_reset \\liste.txt`],
          [`${helperName} hs_eintrag \\liste.txt "`, { typed: true }, '" 420'],
          [`${helperName} hs2_eintrag \\zeiten.txt "`, { typed: true }, '" 12 61'],
          [`${helperName} config spieler "`, { typed: true }, '"'],
        ];
  const movie = makeExecMovie({
    version,
    sends: parts,
    loads: [{ url: "liste.txt" }, { url: "zeiten.txt" }, { url: "../Quizconfig.dat", marker: "spieler" }],
  });
  return withProgram(work, { folder: "Quiz", file: "film.swf", movie, args }, async ({ page, session, dir }) => {
    const problems = [];
    await typeInto(page, session, EXEC_MOVIE.input, NAME);
    const answers = await runRound(page, session, parts.length);
    answers.forEach((a, i) => {
      if (!a.answer?.ran || a.answer.exitCode !== 0 || a.answer.box || a.answer.notice)
        problems.push(`exec ${i + 1} ${show(a.line)}: ${show(a.answer ?? a.error)}`);
    });
    const name = encode(NAME);
    expectEqual(problems, "liste.txt on disk", readFileSync(join(dir, "liste.txt")), simpleList([[name, 420]]));
    const timed = readFileSync(join(dir, "zeiten.txt"));
    expectEqual(
      problems,
      "zeiten.txt place 1 on disk",
      timed.subarray(0, timed.indexOf("\r\n") + 2),
      Buffer.concat([Buffer.from("&name1="), name, Buffer.from(`&punkte1=12&zeit1=61&datum1=${today}\r\n`)]),
    );
    expectEqual(
      problems,
      "Quizconfig.dat beside the folder",
      readFileSync(join(dir, "..", "Quizconfig.dat")),
      Buffer.concat([Buffer.from("&spieler="), name]),
    );

    const list = await loadBack(page, session);
    expectEqual(problems, "movie: n1", list.get("n1"), NAME);
    expectEqual(problems, "movie: p1", list.get("p1"), "420");
    const times = await loadBack(page, session);
    expectEqual(problems, "movie: name1", times.get("name1"), NAME);
    expectEqual(problems, "movie: punkte1 zeit1", `${times.get("punkte1")} ${times.get("zeit1")}`, "12 61");
    const settings = await loadBack(page, session);
    expectEqual(problems, "movie: spieler from ../Quizconfig.dat", settings.get("spieler"), NAME);
    return problems;
  });
}

async function refusedCase(work) {
  const dir = join(work, "Fehler");
  mkdirSync(dir);
  await helper(dir, "hs_reset", "/liste.txt");
  await helper(dir, "hs_eintrag", "/liste.txt", "Alt", "100");
  const before = snapshot(work);
  const movie = makeExecMovie({
    version: 8,
    rounds: [
      [
        ["swfhelper.exe"],
        ["swfhelper.exe\ths_eintrag\t\\liste.txt\tAnna\tx"],
        ["notepad.exe\tliste.txt"],
        ["eintragen.bat"],
        ["swfhelper.exe\ths_eintrag\t\\..\\draussen.txt\tAnna\t5"],
      ],
      [{ command: "quit" }],
    ],
  });
  return withProgram(work, { folder: "Fehler", file: "film.swf", movie }, async ({ page, session, program }) => {
    const problems = [];
    const answers = await runRound(page, session, 5);
    expectEqual(problems, "ran", show(answers.map((a) => a.answer?.ran)), show([true, true, false, false, true]));

    // The boxes, one after the other, as the person sees them.
    const boxText = () => page.locator(".meldung .meldung-text").innerText();
    const boxIcon = () => page.locator(".meldung .meldung-symbol").getAttribute("class");
    const about = await boxText();
    if (!about.startsWith("Tool für Flash-Anwendungen\nswfhelper ")) problems.push(`about box: ${show(about)}`);
    expectEqual(problems, "about box's icon", await boxIcon(), "meldung-symbol info");
    await page.getByRole("button", { name: "OK" }).click();
    expectEqual(problems, "second box", await boxText(), "'x' ist kein gültiger Integerwert.");
    expectEqual(problems, "second box's icon", await boxIcon(), "meldung-symbol error");
    await page.getByRole("button", { name: "OK" }).click();
    expectEqual(problems, "third box", await boxText(), "Ungültiger Dateiname.");
    await page.getByRole("button", { name: "OK" }).click();
    expectEqual(problems, "boxes left", await page.locator(".meldung").count(), 0);

    // Notices go away by themselves after a while: read them from the page's record.
    const notices = (await events(page, { type: "notice" })).map((e) => e.text);
    if (notices.length !== 2 || !notices[0].includes("notepad.exe") || !/Batch/.test(notices[1]))
      problems.push(`notices: ${show(notices)}`);
    const movieFile = snapshot(work)["Fehler/film.swf"];
    expectEqual(
      problems,
      "files around the movie",
      show(snapshot(work)),
      show(Object.fromEntries(Object.entries({ ...before, "Fehler/film.swf": movieFile }).sort())),
    );

    await clickStage(page, session, EXEC_MOVIE.run.x, EXEC_MOVIE.run.y); // round 2: quit
    const code = await Promise.race([
      program.exited,
      new Promise((r) => setTimeout(() => r("still running after 10 s"), 10_000)),
    ]);
    expectEqual(problems, "program exit after quit", code, 0);
    await page.locator("#ende").waitFor({ state: "visible", timeout: 5000 });
    expectEqual(
      problems,
      "page after quit",
      (await page.locator("#ende .ende-titel").innerText()).trim(),
      "Das Programm wurde beendet.",
    );
    return problems;
  });
}

// Ctrl+C (SIGTERM): the program tells the open page at its next heartbeat, and the page says
// that it ended, not that it does not answer. The tab's title names what the user opened: the
// projector, the folder.
async function endedCase(work) {
  const movie = makeExecMovie({ version: 8, sends: [["swfhelper.exe\ths_eintrag\t\\liste.txt\t", { typed: true }]] });
  const cd = join(work, "Quiz-CD");
  mkdirSync(cd);
  writeFileSync(join(cd, "QUIZ.EXE"), projector(movie));
  const problems = [];
  for (const [target, title] of [
    ["Quiz-CD/QUIZ.EXE", "QUIZ.EXE"],
    ["Quiz-CD", "Quiz-CD"],
  ]) {
    await withProgram(work, { folder: "Quiz-CD", target }, async ({ page, program }) => {
      expectEqual(problems, `${target}: title`, await page.title(), title);
      expectEqual(problems, `${target}: exit code`, await program.stop(120_000), 0);
      await waitForEvent(page, { type: "ended" }, { timeoutMs: 60_000 }).catch((e) =>
        problems.push(`${target}: ${e.message}`),
      );
      expectEqual(problems, `${target}: ended message shown`, await page.locator("#ende").isVisible(), true);
      expectEqual(problems, `${target}: no-answer band`, await page.locator("#stumm").isHidden(), true);
      expectEqual(problems, `${target}: title after the end`, await page.title(), `${title} – beendet`);
    });
  }
  return problems;
}

// fullscreen, allowscale and fscommands the page does not know.
async function windowCase(work) {
  const movie = makeExecMovie({
    version: 8,
    auto: true,
    rounds: [
      [
        { command: "fullscreen", args: "true" },
        { command: "allowscale", args: "false" },
        { command: "showmenu", args: "false" },
        { command: "trapallkeys", args: "true" },
        { command: "gibtsnicht", args: "x" },
      ],
      [
        { command: "fullscreen", args: "false" },
        { command: "allowscale", args: "true" },
        { command: "showmenu", args: "true" },
      ],
    ],
  });
  return withProgram(work, { folder: "Fenster", file: "film.swf", movie }, async ({ page, session, program }) => {
    const problems = [];
    const isFullscreen = () => pageValue(page, "document.fullscreenElement !== null");
    // From frame 1, without a gesture: refused; the next click on the movie does it.
    await waitForEvent(page, { type: "fullscreen", waiting: true });
    expectEqual(problems, "full screen before a click", await isFullscreen(), false);
    const box = await page.locator("#film").boundingBox();
    expectEqual(
      problems,
      "player size with allowscale false",
      `${box.width}x${box.height}`,
      `${session.width}x${session.height}`,
    );
    await clickStage(page, session, 200, 250);
    await waitForEvent(page, { type: "fullscreen", on: true });
    expectEqual(problems, "full screen after a click", await isFullscreen(), true);

    // The runtime's context menu: off after showmenu false, on again after showmenu true.
    const menuShown =
      "!document.getElementById('film').shadowRoot.getElementById('context-menu-overlay').classList.contains('hidden')";
    await clickStage(page, session, 200, 250, { button: "right" });
    expectEqual(problems, "context menu after showmenu false", await pageValue(page, menuShown), false);

    await clickStage(page, session, EXEC_MOVIE.run.x, EXEC_MOVIE.run.y);
    await waitForEvent(page, { type: "fullscreen", on: false, waiting: undefined });
    await waitForEvent(page, { type: "fscommand", command: "showmenu", args: "true" });
    await clickStage(page, session, 200, 250, { button: "right" });
    await waitForValue(page, menuShown, (v) => v, { what: "the context menu after showmenu true" });
    await page.keyboard.press("Escape");
    await waitForValue(page, "document.fullscreenElement === null", (v) => v);
    // allowscale true again: the player fills the window above the bar of the scores.
    await waitForValue(
      page,
      "(() => { const r = document.getElementById('film').getBoundingClientRect(); const bar = document.getElementById('spielstaende').getBoundingClientRect(); return r.top === 0 && r.width === innerWidth && r.height === bar.top && bar.bottom === innerHeight; })()",
      (v) => v,
    );

    expectEqual(
      problems,
      "boxes and notices for unknown fscommands",
      (await events(page, (e) => e.type === "box" || e.type === "notice")).length,
      0,
    );
    expectEqual(problems, "execs", (await events(page, { type: "exec" })).length, 0);

    // The program dies without a word: the page's heartbeats go unanswered, and it says so,
    // without claiming more than it knows.
    await program.kill();
    await waitForEvent(page, { type: "silent" }, { timeoutMs: 30_000 });
    expectEqual(
      problems,
      "page after the program ended",
      (await page.locator("#stumm").innerText()).trim(),
      "swfhelper-play antwortet nicht: Einträge werden gerade nicht gespeichert.",
    );
    expectEqual(problems, "no claim that it ended", await page.locator("#ende").isHidden(), true);
    return problems;
  });
}

async function readOnlyCase(work) {
  // An ordinary user's read-only copy of a CD: the folder belongs to root (mode 755).
  // That user may not reach the build tree (CI's clone can be in root's home): copies in /tmp.
  const exe = join(work, "bin", "swfhelper-play");
  mkdirSync(dirname(exe));
  copyFileSync(playExe, exe);
  const runtimeAt = join(work, "ruffle");
  cpSync(runtime, runtimeAt, { recursive: true });
  const cd = join(work, "cd");
  const dir = join(cd, "Quiz");
  mkdirSync(dir, { recursive: true });
  await helper(dir, "hs_eintrag", "/highscore.txt", "Erster", "900");
  await helper(dir, "hs_eintrag", "/highscore.txt", "Zweiter", "800");
  const xdg = join(work, "xdg");
  mkdirSync(xdg);
  chownSync(xdg, OTHER_USER, OTHER_USER);
  for (const d of [dirname(work), work, cd, dir, dirname(exe)]) chmodSync(d, 0o755);
  chmodSync(exe, 0o755);
  const movie = makeExecMovie({
    version: 8,
    sends: [["swfhelper.exe\ths_eintrag\t\\highscore.txt\tNeu\t850"]],
    loads: [{ url: "highscore.txt" }],
  });
  writeFileSync(join(dir, "film.swf"), movie);
  const before = snapshot(cd);
  return withProgram(
    work,
    {
      folder: "cd/Quiz",
      file: "film.swf",
      movie,
      asUser: OTHER_USER,
      exe,
      runtimeAt,
      env: { XDG_DATA_HOME: xdg, HOME: xdg },
    },
    async ({ page, session, program }) => {
      const problems = [];
      const where = dataFolderIn(program.output);
      if (!where || !where.startsWith(xdg)) problems.push(`data folder not under ${xdg}: ${show(where)}`);
      const answers = await runRound(page, session, 1);
      if (!answers[0].answer?.ran || answers[0].answer.box) problems.push(`exec: ${show(answers[0])}`);
      const list = await loadBack(page, session);
      expectEqual(
        problems,
        "movie: places 1-3",
        [1, 2, 3].map((i) => `${list.get(`n${i}`)} ${list.get(`p${i}`)}`).join(", "),
        "Erster 900, Neu 850, Zweiter 800",
      );
      if (where) {
        const places = readPlaces(join(where, "Filmordner", "highscore.txt"));
        expectEqual(
          problems,
          "list in the data folder",
          show(places),
          show([
            { name: "Erster", points: 900 },
            { name: "Neu", points: 850 },
            { name: "Zweiter", points: 800 },
          ]),
        );
      }
      expectEqual(problems, "movie folder unchanged", show(snapshot(cd)), show(before));
      return problems;
    },
  );
}

// Two pages enter 50 results each while the helper enters 10 from a shell, all on one list.
// Points make the outcome unique: the shell's 10 are highest; pages enter 1..50 each, so the
// places hold the shell's 10 and both pages' 6..50 (90), and both pages' 1..5 fall off.
async function concurrentCase(work) {
  const dir = join(work, "Viele");
  mkdirSync(dir);
  await helper(dir, "hs_reset", "/highscore.txt");
  const movie = makeExecMovie({
    version: 8,
    repeat: 50,
    sends: [["swfhelper.exe\ths_eintrag\t\\highscore.txt\t", { typed: true }, "\t", { counter: true }]],
  });
  return withProgram(work, { folder: "Viele", file: "film.swf", movie, pages: 2 }, async ({ pages, session }) => {
    const problems = [];
    const [a, b] = pages.map((p) => p.page);
    await typeInto(a, session, EXEC_MOVIE.input, "Seite A");
    await typeInto(b, session, EXEC_MOVIE.input, "Seite B");
    const shell = (async () => {
      for (let i = 1; i <= 10; i++) await helper(dir, "hs_eintrag", "/highscore.txt", `Shell ${i}`, String(3000 + i));
    })();
    const [ra, rb] = await Promise.all([runRound(a, session, 50), runRound(b, session, 50), shell]);
    const failed = [...ra, ...rb].filter((r) => !r.answer?.ran || r.answer.exitCode !== 0);
    if (failed.length) problems.push(`${failed.length} execs failed, e.g. ${show(failed[0])}`);
    const expected = [];
    for (let i = 10; i >= 1; i--) expected.push(`Shell ${i} ${3000 + i}`);
    for (let p = 50; p >= 6; p--) expected.push(`Seite A ${p}`, `Seite B ${p}`);
    const seen = readPlaces(join(dir, "highscore.txt")).map((e) => `${e.name} ${e.points}`);
    const missing = expected.filter((e) => !seen.includes(e));
    const extra = seen.filter((e) => !expected.includes(e));
    if (missing.length || extra.length || seen.length !== 100)
      problems.push(`list: ${seen.length} places, missing ${show(missing)}, unexpected ${show(extra)}`);
    return problems;
  });
}

// The page's policy: a movie's getURL("javascript:...") runs nothing (the movie's script would
// reach everything the page reaches) while its fscommands still arrive; an HTML file of the
// movie's folder, opened in the same browser, is not served without the page's session (and
// would run no script if it were: the folder's files carry a sandbox policy), so it cannot call
// exec.
async function policyCase(work) {
  const ran = (how) =>
    `javascript:window.swfhelperPlay.events.push({type:"script ran",how:"${how}"});document.title="lief";void 0`;
  const movie = makeExecMovie({
    version: 8,
    sends: [
      { getURL: ran("no target"), target: "" },
      { getURL: ran("_self"), target: "_self" },
      ["swfhelper.exe\ths_reset\t\\liste.txt"],
      { command: "nachher", args: "1" },
    ],
  });
  return withProgram(work, { folder: "Schutz", file: "film.swf", movie }, async ({ page, session, dir }) => {
    const problems = [];
    const answers = await runRound(page, session, 1);
    expectEqual(problems, "exec after the javascript: URLs", answers[0].answer?.exitCode, 0);
    await waitForEvent(page, { type: "fscommand", command: "nachher" });
    await waitForEvent(page, { type: "fscommand", command: "gesendet" });
    expectEqual(problems, "script run by the movie", show(await events(page, { type: "script ran" })), "[]");
    expectEqual(problems, "title", await page.title(), "film.swf");
    // The page's own origin, as a link in a movie would open it.
    writeFileSync(
      join(dir, "seite.html"),
      `<!doctype html><title>seite</title><script>
document.title = "Skript lief";
fetch("/exec", { method: "POST", body: new URLSearchParams({ line: "swfhelper.exe\\ths_reset\\t/boese.txt" }) })
  .then((r) => { document.title = "exec " + r.status; }, () => { document.title = "exec refused"; });
</script>`,
    );
    const other = await page.context().newPage();
    try {
      const opened = await other.goto(new URL(`/${session.base}seite.html`, page.url()).href);
      expectEqual(problems, "the folder's page opened without the session", opened?.status(), 403);
      expectEqual(problems, "the folder's page's title", await other.title(), "");
    } finally {
      await other.close();
    }
    expectEqual(problems, "file the folder's page wanted", readdirSync(dir).includes("boese.txt"), false);
    return problems;
  });
}

// A reload or a second page keeps the program; three pages starting at once on a busy machine
// keep theirs (each page's heartbeat comes from its worker, and the program waits minutes).
async function busyCase(work) {
  const movie = makeExecMovie({ version: 8, sends: [["swfhelper.exe\ths_eintrag\t\\liste.txt\tA\t1"]] });
  const hogs = [0, 1].map(() => spawn("sh", ["-c", "while :; do :; done"], { stdio: "ignore" }));
  const programs = [];
  const pages = [];
  try {
    for (let i = 0; i < 3; i++) {
      const dir = join(work, `Film${i}`);
      mkdirSync(dir);
      writeFileSync(join(dir, "film.swf"), movie);
      programs.push(await startPlay({ exe: playExe, runtime, movie: join(dir, "film.swf") }));
    }
    const opened = await Promise.all(
      programs.map((p) => openPlayPage(browser, p.url, { renderer: "canvas", timeoutMs: 120_000 })),
    );
    pages.push(...opened.map((o) => o.page));
    const problems = [];
    for (const [i, { page, session }] of opened.entries()) {
      await waitForEvent(page, { type: "fscommand", command: "start" }, { timeoutMs: 120_000 });
      const [answer] = await runRound(page, session, 1);
      expectEqual(problems, `page ${i}: exec`, answer.answer?.exitCode, 0);
    }
    // A reload: the program stays, and the new page plays.
    const { page, session } = opened[0];
    await page.reload();
    await waitForEvent(page, { type: "fscommand", command: "start" }, { timeoutMs: 120_000 });
    const [again] = await runRound(page, session, 1);
    expectEqual(problems, "exec after a reload", again.answer?.exitCode, 0);
    for (const [i, p] of programs.entries()) {
      expectEqual(problems, `program ${i} still running`, p.exitCode, undefined);
      if (p.output.includes("Keine Seite mehr offen.")) problems.push(`program ${i} said it ended`);
    }
    return problems;
  } finally {
    for (const hog of hogs) hog.kill("SIGKILL");
    for (const page of pages) await page.close().catch(() => {});
    for (const p of programs) await p.stop();
  }
}

// The browser opened as the program opens it: on its launch file (the fake opener records which),
// which leads to the signed-in page; the token leaves the address; a reload stays signed in; the
// file is gone once the program ends.
async function launchCase(work) {
  const problems = [];
  for (const d of ["Q", "bin", "home"]) mkdirSync(join(work, d));
  const movie = join(work, "Q", "film.swf");
  // The movie sends its exec from its first frame, once per page.
  writeFileSync(movie, makeExecMovie({ version: 8, auto: true, sends: [["swfhelper.exe\ths_reset\t\\liste.txt"]] }));
  const opened = join(work, "opened");
  writeFileSync(join(work, "bin", "xdg-open"), `#!/bin/sh\nprintf '%s' "$1" > "${opened}.new" && mv "${opened}.new" "${opened}"\n`);
  chmodSync(join(work, "bin", "xdg-open"), 0o755);
  const child = spawn(playExe, ["--runtime", runtime, movie], {
    env: { ...process.env, HOME: join(work, "home"), PATH: `${join(work, "bin")}:/usr/bin:/bin` },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  child.stdout.setEncoding("utf8").on("data", (d) => (output += d));
  const exited = new Promise((resolve) => child.on("exit", (code) => resolve(code)));
  let page = null;
  try {
    const deadline = Date.now() + 30_000;
    while (!existsSync(opened) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
    const file = readFileSync(opened, "utf8");
    expectEqual(problems, "launch file's mode", (statSync(file).mode & 0o777).toString(8), "600");
    page = await browser.context.newPage();
    await page.goto(`file://${file}`);
    const first = await waitForEvent(page, { type: "exec" }, { timeoutMs: 60_000 });
    expectEqual(problems, "address after signing in", page.url().slice(new URL(page.url()).origin.length), "/");
    expectEqual(problems, "exec", first.answer?.exitCode, 0);
    await page.reload();
    const again = await waitForEvent(page, { type: "exec" }, { timeoutMs: 60_000 });
    expectEqual(problems, "exec after a reload", again.answer?.exitCode, 0);
    child.kill("SIGTERM");
    expectEqual(problems, "exit", await exited, 0);
    expectEqual(problems, "launch file after the end", existsSync(file), false);
  } finally {
    if (page) await page.close().catch(() => {});
    child.kill("SIGKILL");
  }
  if (problems.length) problems.push(`program output:\n${output}`);
  return problems;
}

// A browser that reports a language tag the runtime cannot read ("C": WebKitGTK browsers started
// in the C locale): the page still plays the movie and carries out its exec.
async function languageCase(work) {
  const problems = [];
  mkdirSync(join(work, "Q"));
  const movie = join(work, "Q", "film.swf");
  writeFileSync(movie, makeExecMovie({ version: 8, auto: true, sends: [["swfhelper.exe\ths_reset\t\\liste.txt"]] }));
  const program = await startPlay({ exe: playExe, runtime, movie });
  try {
    const { page } = await openPlayPage(browser, program.url, { renderer: "canvas", languages: ["C"] });
    try {
      const exec = await waitForEvent(page, { type: "exec" }, { timeoutMs: 60_000 });
      expectEqual(problems, "exec", exec.answer?.exitCode, 0);
      const [shown] = await events(page, { type: "languages" });
      expectEqual(problems, "languages shown to the runtime", show(shown?.languages), show(["en-US"]));
    } finally {
      await page.close().catch(() => {});
    }
  } finally {
    await program.stop();
  }
  return problems;
}

// The last page closed: its beacon reaches the program, which ends half a minute later saying why.
async function closedCase(work) {
  const problems = [];
  mkdirSync(join(work, "Q"));
  const movie = join(work, "Q", "film.swf");
  writeFileSync(movie, makeExecMovie({ version: 8 }));
  const program = await startPlay({ exe: playExe, runtime, movie });
  try {
    const { page } = await openPlayPage(browser, program.url, { renderer: "canvas" });
    await waitForEvent(page, { type: "fscommand", command: "start" });
    await page.close({ runBeforeUnload: true });
    const code = await Promise.race([
      program.exited,
      new Promise((r) => setTimeout(() => r("still running 120 s after its page was closed"), 120_000)),
    ]);
    expectEqual(problems, "exit after the page closed", code, 0);
    if (!program.output.includes("Keine Seite mehr offen.")) problems.push(`output: ${program.output}`);
  } finally {
    await program.stop();
  }
  return problems;
}

// A CD's projector: given itself, and as what the CD folder's autorun.inf starts. The movie
// inside it plays; its lists go beside the .exe; a call of another program under the helper's
// own name puts the option that would run it in the terminal.
async function projectorCase(work) {
  const movie = makeExecMovie({
    version: 8,
    sends: [
      ["swfhelper.exe\ths_eintrag\t\\liste.txt\t", { typed: true }, "\t", { counter: true }],
      ["HSTOOL.EXE\ths_reset\t\\liste.txt"],
    ],
    loads: [{ url: "liste.txt" }],
  });
  const cd = join(work, "CD");
  mkdirSync(cd);
  writeFileSync(join(cd, "QUIZ.EXE"), projector(movie));
  writeFileSync(join(cd, "AUTORUN.INF"), "[autorun]\r\nopen=QUIZ.EXE\r\nicon=QUIZ.EXE,0\r\n");
  const problems = [];
  for (const [target, name] of [
    ["CD/QUIZ.EXE", "Anna"],
    ["CD", "Bert"],
  ]) {
    const seen = await withProgram(work, { folder: "CD", target }, async ({ page, session, program }) => {
      await typeInto(page, session, EXEC_MOVIE.input, name);
      const answers = await runRound(page, session, 2);
      expectEqual(problems, `${target}: helper exec`, answers[0].answer?.exitCode, 0);
      expectEqual(problems, `${target}: other program ran`, answers[1].answer?.ran, false);
      const hint = "swfhelper-play mit --helper-name HSTOOL.EXE starten.";
      await waitForValue(page, "1", () => program.output.includes(hint), { what: "the terminal hint" }).catch((e) =>
        problems.push(`${target}: ${e.message}: ${program.output}`),
      );
      expectEqual(problems, `${target}: movie URL`, session.movie, "files/CD/QUIZ.swf");
      return loadBack(page, session);
    });
    // Equal points: the newer entry goes first.
    const expected = name === "Anna" ? "Anna " : "Bert Anna";
    expectEqual(problems, `${target}: movie sees n1 n2`, `${seen.get("n1")} ${seen.get("n2")}`, expected);
  }
  expectEqual(
    problems,
    "list beside the projector",
    show(readPlaces(join(cd, "liste.txt"))),
    show([
      { name: "Bert", points: 1 },
      { name: "Anna", points: 1 },
    ]),
  );
  expectEqual(problems, "the CD's files", show(visibleFiles(cd)), show(["AUTORUN.INF", "QUIZ.EXE", "liste.txt"]));
  return problems;
}

// Names as on Windows: a movie writing \HIGHSCORE.TXT and loading highscore.txt sees its entry;
// with a shipped HIGHSCORE.TXT, a movie writing \highscore.txt enters into that one file.
async function windowsNamesCase(work) {
  const problems = [];
  const upper = join(work, "Gross");
  mkdirSync(upper);
  const first = makeExecMovie({
    version: 8,
    sends: [["swfhelper.exe\ths_eintrag\t\\HIGHSCORE.TXT\tNeu\t850"]],
    loads: [{ url: "highscore.txt" }],
  });
  const shipped = join(work, "Geliefert");
  mkdirSync(shipped);
  await helper(shipped, "hs_eintrag", "/HIGHSCORE.TXT", "Erster", "900");
  await helper(shipped, "hs_eintrag", "/HIGHSCORE.TXT", "Zweiter", "800");
  const second = makeExecMovie({
    version: 8,
    sends: [["swfhelper.exe\ths_eintrag\t\\highscore.txt\tNeu\t850"]],
    loads: [{ url: "HighScore.txt" }],
  });
  for (const [folder, movie, expected] of [
    ["Gross", first, "Neu 850"],
    ["Geliefert", second, "Erster 900, Neu 850, Zweiter 800"],
  ]) {
    const list = await withProgram(work, { folder, file: "film.swf", movie }, async ({ page, session }) => {
      const [answer] = await runRound(page, session, 1);
      expectEqual(problems, `${folder}: exec`, answer.answer?.exitCode, 0);
      return loadBack(page, session);
    });
    const count = expected.split(", ").length;
    const places = [];
    for (let i = 1; i <= count; i++) places.push(`${list.get(`n${i}`)} ${list.get(`p${i}`)}`);
    expectEqual(problems, `${folder}: movie sees`, places.join(", "), expected);
    expectEqual(
      problems,
      `${folder}: on disk`,
      readPlaces(join(work, folder, "HIGHSCORE.TXT"))
        .map((e) => `${e.name} ${e.points}`)
        .join(", "),
      expected,
    );
    const files = show(visibleFiles(join(work, folder)));
    expectEqual(problems, `${folder}: files`, files, show(["HIGHSCORE.TXT", "film.swf"]));
  }
  return problems;
}

// A CD's layout: flash/quiz.swf loads ../daten/fragen.txt, from the root given with --root and
// from the CD folder whose autorun.inf starts the movie.
async function servedRootCase(work) {
  const problems = [];
  const cd = join(work, "CD");
  mkdirSync(join(cd, "flash"), { recursive: true });
  mkdirSync(join(cd, "daten"));
  writeFileSync(join(cd, "daten", "fragen.txt"), "&frage1=Wie hoch ist die Zugspitze?&antwort1=2962 m&ok=1");
  writeFileSync(join(cd, "autorun.inf"), "[autorun]\r\nopen=flash\\quiz.swf\r\n");
  const movie = makeExecMovie({ version: 8, loads: [{ url: "../daten/fragen.txt" }] });
  writeFileSync(join(cd, "flash", "quiz.swf"), movie);
  for (const [target, args] of [
    ["CD/flash/quiz.swf", ["--root", cd]],
    ["CD", []],
  ]) {
    const loaded = await withProgram(work, { folder: "CD", target, args }, ({ page, session }) =>
      loadBack(page, session),
    );
    expectEqual(problems, `${target}: frage1`, loaded.get("frage1"), "Wie hoch ist die Zugspitze?");
    expectEqual(problems, `${target}: antwort1`, loaded.get("antwort1"), "2962 m");
  }
  return problems;
}

// The same read-only folder at two places (a CD mounted elsewhere the next time), played by an
// ordinary user: the entry of the first start is there at the second, in the game's one data
// folder.
async function twoPlacesCase(work) {
  const { exe, runtimeAt } = copiesForAnotherUser(work);
  const xdg = join(work, "xdg");
  mkdirSync(xdg);
  chownSync(xdg, OTHER_USER, OTHER_USER);
  const movie = makeExecMovie({
    version: 8,
    sends: [["swfhelper.exe\ths_eintrag\t\\highscore.txt\tNeu\t850"]],
    loads: [{ url: "highscore.txt" }],
  });
  for (const at of ["media/cdrom", "mnt/andere/Stelle"]) {
    const dir = join(work, at, "Quiz");
    mkdirSync(dir, { recursive: true });
    writeFileSync(join(dir, "quiz.swf"), movie);
    await helper(dir, "hs_eintrag", "/highscore.txt", "Erster", "900");
    rmSync(join(dir, ".highscore.txt.swfhelper-lock"), { force: true });
  }
  for (const d of [dirname(work), work]) chmodSync(d, 0o755);
  for (const at of ["media", "media/cdrom", "mnt", "mnt/andere", "mnt/andere/Stelle"]) chmodSync(join(work, at), 0o755);
  for (const at of ["media/cdrom/Quiz", "mnt/andere/Stelle/Quiz"]) chmodSync(join(work, at), 0o555);
  const problems = [];
  const folders = [];
  for (const [at, enter] of [
    ["media/cdrom", true],
    ["mnt/andere/Stelle", false],
  ]) {
    const list = await withProgram(
      work,
      {
        folder: `${at}/Quiz`,
        file: "quiz.swf",
        asUser: OTHER_USER,
        exe,
        runtimeAt,
        env: { XDG_DATA_HOME: xdg, HOME: xdg },
      },
      async ({ page, session, program }) => {
        folders.push(dataFolderIn(program.output));
        if (enter) {
          const [answer] = await runRound(page, session, 1);
          expectEqual(problems, `${at}: exec`, answer.answer?.exitCode, 0);
        }
        return loadBack(page, session);
      },
    );
    expectEqual(problems, `${at}: movie sees`, `${list.get("n1")} ${list.get("n2")}`, "Erster Neu");
  }
  if (!folders[0]?.startsWith(`${xdg}/swfhelper/`)) problems.push(`data folder: ${show(folders[0])}`);
  expectEqual(problems, "one data folder for both places", folders[1], folders[0]);
  return problems;
}

// A shipped list that kept a CD's read-only bits, in a folder the user may write: the entry goes
// to its copy in the game's data folder, which the movie then loads; the shipped file stays.
async function readOnlyListCase(work) {
  const dir = join(work, "Quiz");
  mkdirSync(dir);
  await helper(dir, "hs_eintrag", "/highscore.txt", "Erster", "900");
  chmodSync(join(dir, "highscore.txt"), 0o444);
  const shipped = readFileSync(join(dir, "highscore.txt"));
  const xdg = join(work, "xdg");
  mkdirSync(xdg, { mode: 0o700 });
  const movie = makeExecMovie({
    version: 8,
    sends: [["swfhelper.exe\ths_eintrag\t\\highscore.txt\tNeu\t850"]],
    loads: [{ url: "highscore.txt" }],
  });
  const problems = [];
  const list = await withProgram(
    work,
    { folder: "Quiz", file: "film.swf", movie, env: { XDG_DATA_HOME: xdg } },
    async ({ page, session, program }) => {
      if (!program.output.includes(`als Kopie in ${xdg}/swfhelper/`)) {
        problems.push(`start-up lines: ${program.output}`);
      }
      const [answer] = await runRound(page, session, 1);
      expectEqual(problems, "exec", answer.answer?.exitCode, 0);
      if (answer.answer?.box) problems.push(`box: ${show(answer.answer.box)}`);
      return loadBack(page, session);
    },
  );
  expectEqual(problems, "movie sees", `${list.get("n1")} ${list.get("n2")}`, "Erster Neu");
  expectEqual(problems, "shipped list unchanged", readFileSync(join(dir, "highscore.txt")), shipped);
  const copies = readdirSync(join(xdg, "swfhelper"));
  expectEqual(problems, "data folders", copies.length, 1);
  if (copies.length === 1) {
    expectEqual(
      problems,
      "the copy",
      show(readPlaces(join(xdg, "swfhelper", copies[0], "Filmordner", "highscore.txt"))),
      show([
        { name: "Erster", points: 900 },
        { name: "Neu", points: 850 },
      ]),
    );
  }
  return problems;
}

// An LZMA-compressed movie (ZWS) plays and enters.
async function zwsCase(work) {
  const movie = zwsMovie(
    makeExecMovie({
      version: 8,
      sends: [["swfhelper.exe\ths_eintrag\t\\liste.txt\tZ\t7"]],
      loads: [{ url: "liste.txt" }],
    }),
  );
  return withProgram(work, { folder: "Zws", file: "film.swf", movie }, async ({ page, session, dir, program }) => {
    const problems = [];
    if (!program.output.includes("(Flash 8,")) problems.push(`start-up lines: ${program.output}`);
    const [answer] = await runRound(page, session, 1);
    expectEqual(problems, "exec", answer.answer?.exitCode, 0);
    expectEqual(problems, "movie sees", (await loadBack(page, session)).get("n1"), "Z");
    expectEqual(problems, "on disk", show(readPlaces(join(dir, "liste.txt"))), show([{ name: "Z", points: 7 }]));
    return problems;
  });
}

// The renderer the page asks for takes the very first click into a text field: what is typed
// after it arrives in the field (the movie sends it in its exec line).
async function firstClickCase(work) {
  const movie = makeExecMovie({
    version: 8,
    sends: [["swfhelper.exe\ths_eintrag\t\\liste.txt\t", { typed: true }, "\t3"]],
  });
  return withProgram(work, { folder: "Klick", file: "film.swf", movie, renderer: null }, async ({ page, session }) => {
    const problems = [];
    const [chosen] = await events(page, { type: "renderer" });
    await typeInto(page, session, EXEC_MOVIE.input, "Erster Klick");
    const [answer] = await runRound(page, session, 1);
    expectEqual(
      problems,
      `exec line (renderer asked for: ${show(chosen?.preferred)})`,
      answer.line,
      "swfhelper.exe\ths_eintrag\t\\liste.txt\tErster Klick\t3",
    );
    return problems;
  });
}

// ---------------------------------------------------------------------------------------------

async function main() {
  const started = Date.now();
  const work = mkdtempSync(join(tmpdir(), "swfhelper-play-"));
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
    await check(
      "demo: a name with a blank and umlauts typed, Eintragen clicked: place 1 on disk and on screen; a second entry below it",
      () => demoCase(caseDir("demo")),
    );
    await check(
      "SWF 8, TAB form: hs_reset, hs_eintrag, hs2_eintrag, config with a typed umlaut name (UTF-8 on disk), loaded back as typed",
      () => formCase(caseDir("tab"), { form: "tab", version: 8, encode: utf8, helperName: "swfhelper.exe" }),
    );
    await check(
      "SWF 5, command-line form, helper under its shipped name: the same, Windows-1252 on disk, loaded back as typed",
      () =>
        formCase(caseDir("cmd"), {
          form: "cmd",
          version: 5,
          encode: cp1252,
          helperName: "C:\\Quiz\\QUIZTOOL.EXE",
          args: ["--helper-name", "QUIZTOOL.EXE"],
        }),
    );
    await check(
      "boxes and notices: the about text, bad points and a list name leaving the folder in turn, another program and a batch file a notice; nothing written; quit ends the program",
      () => refusedCase(caseDir("refused")),
    );
    await check(
      "fullscreen refused without a gesture is done by the next click, and left again; allowscale false keeps the stage size; showmenu; trapallkeys and unknown fscommands ignored; the program ended from outside",
      () => windowCase(caseDir("window")),
    );
    await check(
      "a CD's projector (QUIZ.EXE), given itself and as its folder's autorun.inf starts it: the movie inside plays, its list lies beside the .exe, the terminal names the option for another helper name",
      () => projectorCase(caseDir("projector")),
    );
    await check(
      "names as on Windows: \\HIGHSCORE.TXT written and highscore.txt loaded are one file; a shipped HIGHSCORE.TXT takes the entry of \\highscore.txt",
      () => windowsNamesCase(caseDir("names")),
    );
    await check(
      "a CD's layout: flash/quiz.swf loads ../daten/fragen.txt from the root given with --root and from the CD's folder",
      () => servedRootCase(caseDir("root")),
    );
    await check(
      "a shipped read-only list in a writable folder takes the entry through its copy in the data folder, which the movie loads",
      () => readOnlyListCase(caseDir("readonlylist")),
    );
    await check("an LZMA-compressed movie (ZWS) plays and enters", () => zwsCase(caseDir("zws")));
    await check("after Ctrl+C the page says the program ended; the title names what was opened", () =>
      endedCase(caseDir("ended")),
    );
    await check(
      "the first click into a text field works with the renderer the page asks for",
      () => firstClickCase(caseDir("firstclick")),
    );
    if (process.getuid?.() === 0) {
      await check(
        "read-only folder with a shipped list: the entry goes to the data folder, shipped entries kept, the movie sees the new list",
        () => readOnlyCase(caseDir("readonly")),
      );
      await check(
        "the same read-only folder at two places, played by an ordinary user: the first start's entry is there at the second, one data folder",
        () => twoPlacesCase(caseDir("twoplaces")),
      );
    } else {
      console.log("skip read-only folder cases: need root to run the program as another user");
    }
    await check(
      "page policy: a movie's javascript: URLs run nothing while its fscommands arrive; an HTML file of the folder, opened in another tab, is refused and writes nothing",
      () => policyCase(caseDir("policy")),
    );
    await check(
      "opened as the program opens the browser: its launch file (mode 600) signs the page in, the token leaves the address, a reload stays signed in, the file goes with the program",
      () => launchCase(caseDir("launch")),
    );
    await check(
      'a browser reporting the language "C" (WebKitGTK in the C locale): the movie plays, its exec runs',
      () => languageCase(caseDir("language")),
    );
    await check(
      "the last page closed: the program ends by itself and says why",
      () => closedCase(caseDir("closed")),
    );
    await check(
      "three pages starting at once on a busy machine keep their programs; a reload keeps it too",
      () => busyCase(caseDir("busy")),
    );
    await check(
      "scores: the bar names their folder and shows the start-up lines (--desktop); saved, merged back, a web backup loaded, a wrong file named",
      () => backupCase(caseDir("backup")),
    );
    await check(
      "two pages entering 50 results each and the helper from a shell, on one list at once: nothing lost",
      () => concurrentCase(caseDir("concurrent")),
    );
  } catch (e) {
    results.push(false);
    console.log(`FAIL setup: ${e.stack ?? e.message}`);
  } finally {
    clearTimeout(watchdog);
    if (browser) await browser.close().catch((e) => console.log(`note: closing the browser: ${e.message}`));
    rmSync(work, { recursive: true, force: true });
  }
  if (firstFrames.length) {
    const sorted = [...firstFrames].sort((x, y) => x - y);
    const median = sorted[Math.floor(sorted.length / 2)];
    console.log(
      `figure: page start to the movie's first frame: median ${median} ms, min ${sorted[0]} ms, max ${sorted.at(-1)} ms over ${sorted.length} pages (headless, canvas renderer)`,
    );
  }
  const passed = results.filter(Boolean).length;
  const failed = results.length - passed;
  console.log(`play test took ${Date.now() - started} ms`);
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed === 0 && passed > 0 ? 0 : 1;
}

await main();
