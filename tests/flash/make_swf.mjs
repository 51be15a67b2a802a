// Writes tiny AVM1 movies that load a variables file into _level0 and report what they see.
//
// The movie calls loadVariablesNum(url, 0). Once the file is in, it enumerates _level0 with
// for..in and hands every name and value to the page, one fscommand per item:
//   fscommand("k", name); fscommand("v", _level0[name]);   ... for each variable
//   fscommand("done", "")                                   after the last one
// The page pairs each "k" with the "v" that follows it. With probe (a variable name, e.g. the
// end marker "ok"), two more reports come before "done": fscommand("eq1", v == 1) and
// fscommand("parseint", parseInt(v)), computed by the movie itself.
//
// How the movie knows the file is in:
//   wait "ondata": _level0.onData = function () { report(); }   (needs SWF 6 or later)
//   wait "marker": frames 2-3 loop until _level0[marker] is defined, then report (any version);
//                  this is how a movie author waits for the list's end marker "ok".
// useCodepage: sets System.useCodepage = true before loading (SWF 6 or later).
//
// The movie keeps its loop state in registers, so the only name it adds to _level0 itself is
// onData (in the "ondata" variant); the page knows that name.
//
// makeExecMovie() makes the movies for swfhelper-play's tests: they start swfhelper through
// fscommand("exec", ...) and load the files back (see there).
//
// The assembler and the tags are in src/demo/swf_writer.mjs, shared with the demo movie.
// Node standard library only. As a command:
//   node make_swf.mjs out.swf --swf-version 8 --url /data/list.txt [--wait ondata|marker]
//                             [--marker ok] [--use-codepage] [--probe ok]

import { writeFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

import {
  Actions,
  add,
  defineButton,
  defineDeviceFont,
  defineEditText,
  defineRectangle,
  doAction,
  equals,
  get,
  GETURL2_LOAD_VARIABLES,
  join,
  less,
  makeSwf,
  Op,
  placeObject,
  showFrame,
} from "../../src/demo/swf_writer.mjs";

// GetURL2's last two bits: how the movie's variables go along with a getURL.
const SEND_VARS = { none: 0, GET: 1, POST: 2 };

// fscommand(command, <value on top of the stack>): GetURL2 with "FSCommand:" + command.
// The caller has pushed the URL string before the value.
function reportAll(a, { probe = null } = {}) {
  a.push("_level0").op(Op.Enumerate); // stack: null, name, name, ...
  a.label("next");
  a.storeRegister(0).push(null).op(Op.Equals2).ifTrue("end");
  a.push("FSCommand:k", { reg: 0 }).getUrl2(0);
  a.push("FSCommand:v", "_level0").op(Op.GetVariable).push({ reg: 0 }).op(Op.GetMember).getUrl2(0);
  a.jump("next");
  a.label("end");
  if (probe) {
    // How the movie's own comparisons see the probed variable v:
    //   fscommand("eq1", v == 1); fscommand("parseint", parseInt(v));
    const value = () => a.push("_level0").op(Op.GetVariable).push(probe).op(Op.GetMember);
    a.push("FSCommand:eq1");
    value();
    a.push(1).op(Op.Equals2).getUrl2(0);
    a.push("FSCommand:parseint");
    value();
    a.push(1, "parseInt").op(Op.CallFunction).getUrl2(0);
  }
  a.push("FSCommand:done", "").getUrl2(0);
  return a;
}

function loadVariablesNum(a, url) {
  return a.push(url, "_level0").getUrl2(GETURL2_LOAD_VARIABLES);
}

export function makeMovie({ version, url, wait = "ondata", marker = "ok", useCodepage = false, probe = null }) {
  if (!Number.isInteger(version) || version < 5 || version > 10) throw new Error("SWF version 5..10");
  if (!url) throw new Error("url is required");
  if (wait === "ondata" && version < 6) throw new Error("onData needs SWF 6 or later; use wait=marker");
  if (useCodepage && version < 6) throw new Error("System.useCodepage needs SWF 6 or later");
  if (wait !== "ondata" && wait !== "marker") throw new Error(`unknown wait ${wait}`);

  const tags = [];
  const first = new Actions(version);
  if (useCodepage) first.push("System").op(Op.GetVariable).push("useCodepage", true).op(Op.SetMember);
  if (wait === "ondata") {
    // _level0.onData = function () { report }; loadVariablesNum(url, 0); stop();
    first.push("_level0").op(Op.GetVariable).push("onData");
    first.defineFunction(reportAll(new Actions(version), { probe }));
    first.op(Op.SetMember);
    loadVariablesNum(first, url);
    first.op(Op.Stop);
    tags.push(doAction(first), showFrame());
  } else {
    // Frame 1 loads; frame 2 reports and stops once the marker is there; frame 3 goes back to 2.
    loadVariablesNum(first, url);
    tags.push(doAction(first), showFrame(), ...markerFrames(version, marker, probe));
  }
  return makeSwf({ version, width: 100, height: 100, tags });
}

// Frames 2 and 3 of a movie that waits for a marker: 2 reports and stops once the marker is
// there, 3 goes back to 2.
function markerFrames(version, marker, probe) {
  const second = new Actions(version);
  second.push("_level0").op(Op.GetVariable).push(marker).op(Op.GetMember);
  second.push(undefined).op(Op.Equals2).ifTrue("wait");
  reportAll(second, { probe });
  second.op(Op.Stop);
  second.label("wait");
  const third = new Actions(version).gotoFrame(1).op(Op.Play);
  return [doAction(second), showFrame(), doAction(third), showFrame()];
}

// ---------------------------------------------------------------------------------------------
// Movies for swfhelper-play: they start swfhelper through fscommand("exec", ...) and load back.

// The layout of an exec movie, in stage pixels: where a test clicks and types.
export const EXEC_MOVIE = {
  width: 400,
  height: 300,
  input: { x: 200, y: 30 }, // the text field "eingabe"
  run: { x: 100, y: 120 }, // button "Ausführen": sends the execs
  load: { x: 300, y: 120 }, // button "Laden": loads url and reports it (k/v ... done)
};

// A movie that sends exec lines and then loads files back, as a quiz does.
//
// Frame 1 reports fscommand("start", ""). The button "Ausführen" sends `sends` in order and then
// reports fscommand("gesendet", n); `auto` sends them from frame 1 at once; with `rounds` (a list
// of such lists) the k-th click sends the k-th round. Each entry is a list
// of parts joined into one exec line (strings, {typed: true} for the text typed into the field
// "eingabe", {counter: true} for the round 1..repeat), {command, args} for another
// fscommand, or {getURL, target, method} for a getURL(url, target, method) (method "GET" or
// "POST" sends the movie's variables along). variables ({name: text}) are set in frame 1, for
// such a getURL to send. repeat: n sends everything n times.
// Each click on "Laden" loads the next of `loads` ({url, marker}) into _level0 and reports it as
// makeMovie's movies do (k/v ... done); wait "ondata" for SWF 6 and later, else "marker".
export function makeExecMovie({
  version,
  sends = [],
  rounds = [sends],
  loads = [],
  wait,
  auto = false,
  repeat = 1,
  variables = {},
}) {
  wait ??= version >= 6 ? "ondata" : "marker";
  const L = EXEC_MOVIE;
  const font = 1;
  const tags = [defineDeviceFont(font, "_sans", version)];
  const field = 2;
  tags.push(
    defineEditText(field, { w: 380, h: 30, font, size: 16, variable: "eingabe", text: "", kind: "input" }, version),
    placeObject(field, 1, 10, 15, "feld", version),
  );

  // senden(): the next round, each entry `repeat` times.
  const send = new Actions(version);
  send.if(equals(get("runde"), undefined), (a) => a.set("runde", 0));
  rounds.forEach((entries, k) =>
    send.if(equals(get("runde"), k), (r) => {
      r.set("zaehler", 1);
      r.while(less(get("zaehler"), repeat + 1), (a) => {
        for (const entry of entries) {
          if (entry.getURL !== undefined) {
            a.push(entry.getURL).push(entry.target ?? "").getUrl2(SEND_VARS[entry.method ?? "none"]);
            continue;
          }
          if (!Array.isArray(entry)) {
            a.fscommand(entry.command, entry.args ?? "");
            continue;
          }
          const values = entry.map((p) => (typeof p === "string" ? p : p.typed ? get("eingabe") : get("zaehler")));
          a.fscommand("exec", join(...values, ""));
        }
        a.set("zaehler", add(get("zaehler"), 1));
      });
      r.fscommand("gesendet", entries.length * repeat);
    }),
  );
  send.set("runde", add(get("runde"), 1));

  // The k-th click loads loads[k]; with a marker, frames 2-3 wait for it.
  const load = new Actions(version);
  load.if(equals(get("geladen"), undefined), (a) => a.set("geladen", 0));
  loads.forEach(({ url, marker = "ok" }, k) => {
    load.if(equals(get("geladen"), k), (a) => {
      a.push("_level0").op(Op.GetVariable).push(marker, undefined).op(Op.SetMember);
      a.set("marke", marker);
      loadVariablesNum(a, url);
      if (wait === "marker") a.gotoFrame(1).op(Op.Play);
    });
  });
  load.set("geladen", add(get("geladen"), 1));

  let id = 3;
  const button = (x, y, text, actions, depth) => {
    const box = id++;
    const caption = id++;
    const b = id++;
    tags.push(
      defineRectangle(box, { w: 180, h: 80, fill: "#cfe0f5", line: "#1d4e89" }),
      defineEditText(caption, { w: 180, h: 26, font, size: 16, text, kind: "label", align: 2 }, version),
      defineButton(b, {
        states: [
          { id: box, depth: 1, up: true, over: true, down: true, hit: true },
          { id: caption, depth: 2, y: 27, up: true, over: true, down: true },
        ],
        onRelease: actions,
      }),
      placeObject(b, depth, x - 90, y - 40, null, version),
    );
  };
  button(L.run.x, L.run.y, "Ausführen", new Actions(version).call("senden"), 2);
  button(L.load.x, L.load.y, "Laden", load, 3);

  const first = new Actions(version);
  for (const [name, text] of Object.entries(variables)) first.set(name, text);
  first.defineFunction(send, { name: "senden" });
  first.fscommand("start", "");
  if (wait === "ondata") {
    first.push("_level0").op(Op.GetVariable).push("onData");
    first.defineFunction(reportAll(new Actions(version)));
    first.op(Op.SetMember);
  }
  if (auto) first.call("senden");
  first.op(Op.Stop);
  tags.push(doAction(first), showFrame());
  if (wait === "marker") tags.push(...waitFrames(version));
  return makeSwf({ version, width: L.width, height: L.height, tags });
}

// Frames 2 and 3 of an exec movie: 2 reports and stops once the variable named by _root.marke
// is there, 3 goes back to 2.
function waitFrames(version) {
  const second = new Actions(version);
  second.push("_level0").op(Op.GetVariable).value(get("marke")).op(Op.GetMember);
  second.push(undefined).op(Op.Equals2).ifTrue("wait");
  reportAll(second);
  second.op(Op.Stop);
  second.label("wait");
  const third = new Actions(version).gotoFrame(1).op(Op.Play);
  return [doAction(second), showFrame(), doAction(third), showFrame()];
}

function main(argv) {
  const opts = { version: 8, wait: undefined, url: undefined, marker: "ok", useCodepage: false, probe: null };
  let out;
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) throw new Error(`${arg} needs a value`);
      return argv[++i];
    };
    if (arg === "--swf-version") opts.version = Number(value());
    else if (arg === "--url") opts.url = value();
    else if (arg === "--wait") opts.wait = value();
    else if (arg === "--marker") opts.marker = value();
    else if (arg === "--use-codepage") opts.useCodepage = true;
    else if (arg === "--probe") opts.probe = value();
    else if (!arg.startsWith("--") && out === undefined) out = arg;
    else throw new Error(`unknown argument ${arg}`);
  }
  if (!out) throw new Error("usage: make_swf.mjs out.swf --swf-version N --url URL [--wait ondata|marker]");
  opts.wait ??= opts.version >= 6 ? "ondata" : "marker";
  writeFileSync(out, makeMovie(opts));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  try {
    main(process.argv.slice(2));
  } catch (e) {
    console.error(`make_swf: ${e.message}`);
    process.exit(2);
  }
}
