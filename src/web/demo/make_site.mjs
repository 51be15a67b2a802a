// Puts the demo site together: the page, swfhelper-web's two files, the Flash runtime and the
// demo quiz (built by src/demo/quiz.mjs).
//
//   node src/web/demo/make_site.mjs OUT_DIR WEB_BUILD_DIR RUFFLE_DIR
//
// WEB_BUILD_DIR holds swfhelper-web.js, swfhelper-sw.js and swfhelper-web-index.py
// (build/web/src/web), RUFFLE_DIR the runtime's package (ruffle.js and its files). The site:
//   OUT_DIR/index.html               the page (one <embed> and the swfhelper-web tag)
//   OUT_DIR/swfhelper-sw.js          the service worker, at the top so it reaches every page
//   OUT_DIR/swfhelper/swfhelper-web.js
//   OUT_DIR/ruffle/...               the runtime
//   OUT_DIR/Quiz/quiz.swf            the movie; its list is Quiz/highscore.txt
//   OUT_DIR/swfhelper-names.json     the names of the site's files, as a page author writes it
//                                    with swfhelper-web-index.py (indexSite: again after a change)
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdirSync, readdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const quizScript = join(here, "..", "..", "demo", "quiz.mjs");

// Writes the site's swfhelper-names.json, as the page author does after copying files.
export function indexSite(out, webBuild) {
  execFileSync("python3", [join(webBuild, "swfhelper-web-index.py"), out], { stdio: ["ignore", "ignore", "inherit"] });
}

export function makeSite(out, webBuild, ruffleDir) {
  for (const dir of ["swfhelper", "ruffle", "Quiz"]) mkdirSync(join(out, dir), { recursive: true });
  copyFileSync(join(here, "index.html"), join(out, "index.html"));
  copyFileSync(join(webBuild, "swfhelper-sw.js"), join(out, "swfhelper-sw.js"));
  copyFileSync(join(webBuild, "swfhelper-web.js"), join(out, "swfhelper", "swfhelper-web.js"));
  for (const name of readdirSync(ruffleDir)) {
    if (/\.(js|wasm)$/.test(name) || name.startsWith("LICENSE")) copyFileSync(join(ruffleDir, name), join(out, "ruffle", name));
  }
  execFileSync(process.execPath, [quizScript, join(out, "Quiz", "quiz.swf")], { stdio: "inherit" });
  indexSite(out, webBuild);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [out, webBuild, ruffleDir] = process.argv.slice(2);
  if (!out || !webBuild || !ruffleDir) {
    console.error("usage: make_site.mjs OUT_DIR WEB_BUILD_DIR RUFFLE_DIR");
    process.exit(2);
  }
  makeSite(out, webBuild, ruffleDir);
}
