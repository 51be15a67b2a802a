// swfhelper-play on disc images and archives, end to end: the demo quiz as a read-only folder, an
// ISO (Joliet and Rock Ridge), a plain level-1 ISO, a raw BIN/CUE copy, a zip and a 7z, each
// played in its page in headless Chromium and entered into as a person would. All six are the
// same game, so they keep one list in one data folder: each run's list holds the entries of the
// runs before it, and its own lands in that folder on disk. The images are never changed.
//
// Environment: as play_test.mjs (SWFHELPER_PLAY_EXE, SWFHELPER_RUFFLE_DIR, CHROMIUM,
// SWFHELPER_PLAY_ONLY). Closes with "N passed, N failed".

import { execFileSync } from "node:child_process";
import { chmodSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { expectEqual, makeCases } from "./cases.mjs";
import { launchBrowser, runtimeDir } from "./harness.mjs";
import { clickStage, openPlayPage, startPlay, typeText, waitForEvent } from "./play_harness.mjs";
import { buildQuiz, QUIZ_LAYOUT } from "../../src/demo/quiz.mjs";

const RUN_LIMIT_MS = 560_000;

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..");
const playExe = resolve(
  process.env.SWFHELPER_PLAY_EXE ?? join(repoRoot, "build", "dev", "src", "play", "swfhelper-play"),
);
const runtime = resolve(process.env.SWFHELPER_RUFFLE_DIR ?? runtimeDir);
const chromiumPath = process.env.CHROMIUM ?? "/usr/bin/chromium";
const only = process.env.SWFHELPER_PLAY_ONLY;

function dateText(d) {
  const two = (n) => String(n).padStart(2, "0");
  return `${two(d.getDate())}.${two(d.getMonth() + 1)}.${d.getFullYear()}`;
}
const today = dateText(new Date());

// A raw copy of a data CD: each 2048-byte sector in a MODE1/2352 sector (sync, header, data, EDC
// and ECC left zero), and its .cue sheet.
const RAW_TRACK = `
import sys
iso, bin_path, cue_path = sys.argv[1:4]
def bcd(n): return bytes([(n // 10) * 16 + n % 10])
data = open(iso, "rb").read()
with open(bin_path, "wb") as out:
    for lba in range(len(data) // 2048):
        m, s, f = (lba + 150) // 4500, (lba + 150) // 75 % 60, (lba + 150) % 75
        out.write(b"\\x00" + b"\\xff" * 10 + b"\\x00" + bcd(m) + bcd(s) + bcd(f) + b"\\x01")
        out.write(data[lba * 2048:(lba + 1) * 2048] + b"\\x00" * 288)
open(cue_path, "w").write('FILE "%s" BINARY\\n  TRACK 01 MODE1/2352\\n    INDEX 01 00:00:00\\n'
                          % bin_path.split("/")[-1])
`;

const ZIP = `
import os, sys, zipfile
folder, out = sys.argv[1:3]
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    for root, dirs, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            z.write(path, os.path.relpath(path, folder))
`;

// The game: the demo quiz started by an autorun.inf that names it in another case.
function makeImages(work) {
  const game = join(work, "Quiz");
  mkdirSync(game);
  writeFileSync(join(game, "quiz.swf"), buildQuiz());
  writeFileSync(join(game, "autorun.inf"), "[autorun]\r\nopen=QUIZ.SWF\r\n");
  const py = (program, ...args) => {
    writeFileSync(join(work, "script.py"), program);
    execFileSync("python3", [join(work, "script.py"), ...args]);
  };
  execFileSync("genisoimage", ["-quiet", "-J", "-r", "-o", join(work, "Quiz 2003.iso"), game]);
  execFileSync("genisoimage", ["-quiet", "-o", join(work, "QUIZ_L1.ISO"), game]);
  py(RAW_TRACK, join(work, "QUIZ_L1.ISO"), join(work, "quiz.bin"), join(work, "quiz.cue"));
  py(ZIP, game, join(work, "quiz.zip"));
  execFileSync("7z", ["a", "-bd", "-y", join(work, "quiz.7z"), "."], { cwd: game });
  // The folder last: read-only as on a CD (swfhelper-play reads its permission bits, as Windows
  // reads the read-only attribute, so this holds for root too).
  chmodSync(join(game, "quiz.swf"), 0o444);
  chmodSync(join(game, "autorun.inf"), 0o444);
  chmodSync(game, 0o555);
  return game;
}

const { results, check } = makeCases(only);

// The list of the data folder (the one game folder below <data>/swfhelper).
function dataList(data) {
  const games = readdirSync(join(data, "swfhelper"));
  if (games.length !== 1) throw new Error(`data folders: ${JSON.stringify(games)}`);
  return readFileSync(join(data, "swfhelper", games[0], "Filmordner", "highscore.txt"), "utf8");
}

let browser;

// Plays `given` with the data home `data`, enters `entry` and checks that the list shown and the
// list in the data folder afterwards hold the entries `before` and then `entry`.
async function playAndEnter(given, data, before, entry) {
  const problems = [];
  const program = await startPlay({ exe: playExe, runtime, movie: given, env: { XDG_DATA_HOME: data } });
  let opened;
  try {
    if (!program.output.includes(join(data, "swfhelper"))) problems.push(`start-up lines: ${program.output}`);
    opened = await openPlayPage(browser, program.url, { renderer: "canvas", timeoutMs: 60_000 });
    const { page, session } = opened;
    const shown = async (count) =>
      (await waitForEvent(page, { type: "fscommand", command: "anzeige" }, { count, timeoutMs: 60_000 })).args;
    const line = (e, i) => `${i + 1}. ${e.name} – ${e.points} Punkte – ${today}`;
    // The list shown at the start is not compared: the demo gives its first load a second, which a
    // busy machine may not give it. The list after the entry holds the earlier forms' entries too.
    await shown(1);
    await clickStage(page, session, QUIZ_LAYOUT.name.x, QUIZ_LAYOUT.name.y);
    await typeText(page, entry.name);
    await clickStage(page, session, QUIZ_LAYOUT.points.x, QUIZ_LAYOUT.points.y);
    await typeText(page, String(entry.points));
    await clickStage(page, session, QUIZ_LAYOUT.button.x, QUIZ_LAYOUT.button.y);
    const after = [...before, entry];
    expectEqual(problems, "list after the entry", await shown(2), after.map(line).join("\r"));
    const onDisk = dataList(data);
    for (const e of after) {
      if (!onDisk.includes(`=${e.name}&`)) problems.push(`${e.name} missing in the data folder's list`);
    }
    return problems;
  } catch (e) {
    e.message += `\nprogram output:\n${program.output}\npage console:\n${(opened?.console ?? []).slice(-15).join("\n")}`;
    throw e;
  } finally {
    if (opened) await opened.page.close().catch(() => {});
    await program.stop();
  }
}

async function main() {
  const started = Date.now();
  const work = mkdtempSync(join(tmpdir(), "swfhelper-play-image-"));
  const watchdog = setTimeout(() => {
    console.log(`FAIL the whole run took longer than ${RUN_LIMIT_MS} ms`);
    console.log(`${results.filter(Boolean).length} passed, ${results.filter((r) => !r).length + 1} failed`);
    process.exit(1);
  }, RUN_LIMIT_MS);
  try {
    const game = makeImages(work);
    const data = join(work, "data");
    const images = ["Quiz 2003.iso", "QUIZ_L1.ISO", "quiz.bin", "quiz.cue", "quiz.zip", "quiz.7z"];
    const untouched = images.map((name) => readFileSync(join(work, name)));
    browser = await launchBrowser({ executablePath: chromiumPath });
    const forms = [
      ["the read-only folder", game],
      ["an ISO with Joliet and Rock Ridge names", join(work, "Quiz 2003.iso")],
      ["a plain level-1 ISO (QUIZ.SWF;1)", join(work, "QUIZ_L1.ISO")],
      ["a raw BIN/CUE copy (MODE1/2352), given by its .cue", join(work, "quiz.cue")],
      ["a zip of the folder", join(work, "quiz.zip")],
      ["a 7z of the folder", join(work, "quiz.7z")],
    ];
    const entries = [];
    for (const [i, [form, given]] of forms.entries()) {
      const entry = { name: `Spieler ${i + 1}`, points: 600 - 100 * i };
      const before = only ? [] : [...entries];
      entries.push(entry);
      await check(
        `${form}: plays and enters into the one data folder, below the entries of the forms before it`,
        () => playAndEnter(given, data, before, entry),
      );
    }
    await check("the images and archives are unchanged", () => {
      const problems = [];
      images.forEach((name, i) => {
        if (!readFileSync(join(work, name)).equals(untouched[i])) problems.push(`${name} changed`);
      });
      return problems;
    });
  } catch (e) {
    results.push(false);
    console.log(`FAIL setup: ${e.stack ?? e.message}`);
  } finally {
    clearTimeout(watchdog);
    if (browser) await browser.close().catch((e) => console.log(`note: closing the browser: ${e.message}`));
    try {
      execFileSync("chmod", ["-R", "u+w", work]);
    } catch {}
    rmSync(work, { recursive: true, force: true });
  }
  const passed = results.filter(Boolean).length;
  const failed = results.length - passed;
  console.log(`play image test took ${Date.now() - started} ms`);
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed === 0 && passed > 0 ? 0 : 1;
}

await main();
