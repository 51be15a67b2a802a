// The demo quiz: a name, points, a button "Eintragen" that enters the result with swfhelper
// through fscommand("exec", ...) and then shows the first ten places of the list.
//
//   node src/demo/quiz.mjs OUT.swf
//
// The movie starts swfhelper in the TAB form a Flash 5 projector understands:
//   swfhelper.exe <TAB> hs_eintrag <TAB> \highscore.txt <TAB> name <TAB> points
// exec returns at once, so the movie loads highscore.txt again until the new entry is there (at
// most 20 more times, a third of a second apart), as docs/flash.md advises. Each time it shows
// the list it also hands the shown text to the page with fscommand("anzeige", text); a projector
// or page that does not know that command ignores it (the browser tests read it).

import { writeFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

import {
  Actions,
  add,
  callFn,
  callMethod,
  defineButton,
  defineDeviceFont,
  defineEditText,
  defineRectangle,
  doAction,
  equals,
  get,
  join,
  less,
  member,
  makeSwf,
  not,
  Op,
  or,
  placeObject,
  showFrame,
} from "./swf_writer.mjs";

const VERSION = 8;
const WIDTH = 480;
const HEIGHT = 360;
const LIST = "highscore.txt";
const MAX_TRIES = 20;
// Frames to wait for a load before trying again (or giving up): 1 s at 30 frames per second.
const LOAD_FRAMES = 30;
// Frames between two loads while the entry is not there yet (swfhelper may still be at work).
const PAUSE_FRAMES = 10;

// Where a person clicks, in stage pixels (the browser tests click there too).
export const QUIZ_LAYOUT = {
  width: WIDTH,
  height: HEIGHT,
  name: { x: 206, y: 71 },
  points: { x: 146, y: 107 },
  button: { x: 399, y: 89 },
};

const root = get("_root");
const rootVar = (name) => member(root, name);
const setRoot = (a, name, e) => a.setMember(root, name, e);
const parseIntOf = (e) => callFn("parseInt", e);

function functions() {
  const a = new Actions(VERSION);

  // laden(): loads the list again; the end marker ok says when it is in.
  const laden = new Actions(VERSION);
  setRoot(laden, "ok", undefined);
  setRoot(laden, "warten", 0);
  setRoot(laden, "zustand", "laden");
  laden.loadVariablesNum(LIST, 0);
  a.defineFunction(laden, { name: "laden" });

  // treffer(): how many places hold the entry being waited for.
  const treffer = new Actions(VERSION);
  treffer.local("n", 0).local("i", 1);
  treffer.while(less(get("i"), 101), (w) => {
    w.if(equals(member(root, add("n", get("i"))), rootVar("gesuchtName")), (t) =>
      t.if(equals(parseIntOf(member(root, add("p", get("i")))), rootVar("gesuchtPunkte")), (u) =>
        u.set("n", add(get("n"), 1)),
      ),
    );
    w.set("i", add(get("i"), 1));
  });
  treffer.return(get("n"));
  a.defineFunction(treffer, { name: "treffer" });

  // zeigen(): the first ten places into the list field (and to the page).
  const zeigen = new Actions(VERSION);
  zeigen.local("s", "").local("i", 1);
  zeigen.while(less(get("i"), 11), (w) => {
    w.local("nm", member(root, add("n", get("i"))));
    w.if(not(equals(get("nm"), undefined)), (t) =>
      t.if(not(equals(get("nm"), "")), (u) => {
        u.if(not(equals(get("s"), "")), (v) => v.set("s", join(get("s"), "\r")));
        u.set(
          "s",
          join(
            get("s"),
            get("i"),
            ". ",
            get("nm"),
            " \u2013 ",
            parseIntOf(member(root, add("p", get("i")))),
            " Punkte \u2013 ",
            callMethod(member(root, add("d", get("i"))), "substr", 0, 10),
          ),
        );
      }),
    );
    w.set("i", add(get("i"), 1));
  });
  zeigen.if(equals(get("s"), ""), (t) => t.set("s", "Noch keine Einträge."));
  setRoot(zeigen, "liste", get("s"));
  zeigen.fscommand("anzeige", get("s"));
  a.defineFunction(zeigen, { name: "zeigen" });

  // fertig(meldung): the load is over; show the list and a status line.
  const fertig = new Actions(VERSION);
  setRoot(fertig, "zustand", "bereit");
  setRoot(fertig, "vorher", -1);
  setRoot(fertig, "status", get("meldung"));
  fertig.call("zeigen");
  a.defineFunction(fertig, { name: "fertig", params: ["meldung"] });

  // nochmal(): the entry is not there yet: load again after a pause, or give up after MAX_TRIES.
  const nochmal = new Actions(VERSION);
  nochmal.if(
    less(rootVar("versuche"), MAX_TRIES),
    (t) => {
      setRoot(t, "versuche", add(rootVar("versuche"), 1));
      setRoot(t, "pause", PAUSE_FRAMES);
      setRoot(t, "zustand", "pause");
    },
    (e) => e.call("fertig", "Der Eintrag ist nicht in der Liste."),
  );
  a.defineFunction(nochmal, { name: "nochmal" });

  // eintragen(): the button.
  const eintragen = new Actions(VERSION);
  eintragen.if(equals(rootVar("zustand"), "bereit"), (t) => {
    t.local("nm", rootVar("eingabeName")).local("punkte", rootVar("eingabePunkte"));
    // A field nobody typed into may hold undefined rather than "".
    t.if(
      or(equals(get("nm"), undefined), equals(get("nm"), "")),
      (u) => setRoot(u, "status", "Bitte einen Namen eingeben."),
      (u) =>
        u.if(
          or(equals(get("punkte"), undefined), equals(get("punkte"), "")),
          (v) => setRoot(v, "status", "Bitte die Punkte eingeben."),
          (v) => {
            setRoot(v, "gesuchtName", get("nm"));
            setRoot(v, "gesuchtPunkte", parseIntOf(get("punkte")));
            setRoot(v, "vorher", callFn("treffer"));
            setRoot(v, "versuche", 0);
            setRoot(v, "status", "Wird eingetragen \u2026");
            v.fscommand("exec", join(`swfhelper.exe\ths_eintrag\t\\${LIST}\t`, get("nm"), "\t", get("punkte")));
            v.call("laden");
          },
        ),
    );
  });
  a.defineFunction(eintragen, { name: "eintragen" });

  // Every frame: is the pause over, is the list in?
  const tick = new Actions(VERSION);
  tick.if(equals(rootVar("zustand"), "pause"), (t) => {
    setRoot(t, "pause", add(rootVar("pause"), -1));
    t.if(less(rootVar("pause"), 1), (u) => u.call("laden"));
  });
  tick.if(equals(rootVar("zustand"), "laden"), (t) =>
    t.if(
      equals(parseIntOf(rootVar("ok")), 1),
      (loaded) =>
        loaded.if(
          less(rootVar("vorher"), 0),
          (x) => x.call("fertig", ""),
          (x) =>
            x.if(
              less(rootVar("vorher"), callFn("treffer")),
              (y) => y.call("fertig", "Eingetragen."),
              (y) => y.call("nochmal"),
            ),
        ),
      (waiting) => {
        setRoot(waiting, "warten", add(rootVar("warten"), 1));
        waiting.if(less(LOAD_FRAMES, rootVar("warten")), (x) =>
          x.if(
            less(rootVar("vorher"), 0),
            (y) => y.call("fertig", ""),
            (y) => y.call("nochmal"),
          ),
        );
      },
    ),
  );
  a.push("_root").op(Op.GetVariable).push("onEnterFrame");
  a.defineFunction(tick);
  a.op(Op.SetMember);
  return a;
}

export function buildQuiz() {
  const v = VERSION;
  const font = 1;
  const tags = [defineDeviceFont(font, "_sans", v)];
  let id = 2;
  let depth = 1;
  const place = (def, x, y, name = null) => {
    const ch = id++;
    tags.push(def(ch), placeObject(ch, depth++, x, y, name, v));
    return ch;
  };
  const label = (text, x, y, w, size = 16, color = "#1d2b3a") =>
    place((ch) => defineEditText(ch, { w, h: size + 10, font, size, color, text, kind: "label" }, v), x, y);

  tags.push(defineRectangle(id, { w: WIDTH, h: 44, fill: "#1d4e89" }), placeObject(id++, depth++, 0, 0, null, v));
  label("Quiz-Bestenliste", 16, 8, 300, 20, "#ffffff");
  label("Name:", 16, 62, 80);
  place(
    (ch) =>
      defineEditText(
        ch,
        { w: 220, h: 26, font, size: 16, variable: "eingabeName", text: "", kind: "input", maxLength: 30 },
        v,
      ),
    96,
    58,
    "name",
  );
  label("Punkte:", 16, 98, 80);
  place(
    (ch) =>
      defineEditText(
        ch,
        { w: 100, h: 26, font, size: 16, variable: "eingabePunkte", text: "", kind: "input", maxLength: 9 },
        v,
      ),
    96,
    94,
    "punkte",
  );

  // The button: a blue box with its label; darker while pressed.
  const up = id++;
  tags.push(defineRectangle(up, { w: 130, h: 62, fill: "#2f74c0", line: "#1d4e89" }));
  const down = id++;
  tags.push(defineRectangle(down, { w: 130, h: 62, fill: "#1d4e89", line: "#1d4e89" }));
  const caption = id++;
  tags.push(
    defineEditText(
      caption,
      { w: 130, h: 26, font, size: 18, color: "#ffffff", text: "Eintragen", kind: "label", align: 2 },
      v,
    ),
  );
  const button = id++;
  const onRelease = new Actions(v).call("eintragen");
  tags.push(
    defineButton(button, {
      states: [
        { id: up, depth: 1, up: true, over: true, hit: true },
        { id: down, depth: 2, down: true },
        { id: caption, depth: 3, y: 18, up: true, over: true, down: true },
      ],
      onRelease,
    }),
    placeObject(button, depth++, 334, 58, "eintragen", v),
  );

  place(
    (ch) => defineEditText(ch, { w: 448, h: 24, font, size: 14, color: "#8a3b00", variable: "status", text: "" }, v),
    16,
    130,
  );
  label("Die besten zehn", 16, 160, 300, 16, "#1d4e89");
  place(
    (ch) =>
      defineEditText(
        ch,
        { w: 448, h: 168, font, size: 14, variable: "liste", text: "Liste wird geladen \u2026", multiline: true },
        v,
      ),
    16,
    186,
  );

  const start = functions();
  setRoot(start, "zustand", "bereit");
  setRoot(start, "vorher", -1);
  start.call("laden");
  start.op(Op.Stop);
  tags.push(doAction(start), showFrame());
  return makeSwf({ version: v, width: WIDTH, height: HEIGHT, background: "#f4f1e8", tags });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const out = process.argv[2];
  if (!out || process.argv.length > 3) {
    console.error("usage: node quiz.mjs OUT.swf");
    process.exit(2);
  }
  writeFileSync(out, buildQuiz());
}
