// Writes a tiny AVM1 movie that loads one variables file into _level0 and reports what it sees.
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
// Node standard library only. As a command:
//   node make_swf.mjs out.swf --swf-version 8 --url /data/list.txt [--wait ondata|marker]
//                             [--marker ok] [--use-codepage] [--probe ok]

import { writeFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

// ---------------------------------------------------------------------------------------------
// Action assembler: a list of actions with labels; If/Jump targets are resolved at the end.

const Op = {
  Play: 0x06,
  Stop: 0x07,
  Not: 0x12,
  Pop: 0x17,
  GetVariable: 0x1c,
  SetVariable: 0x1d,
  Enumerate: 0x46,
  Equals2: 0x49,
  CallFunction: 0x3d,
  GetMember: 0x4e,
  SetMember: 0x4f,
  GotoFrame: 0x81,
  StoreRegister: 0x87,
  Push: 0x96,
  Jump: 0x99,
  GetUrl2: 0x9a,
  DefineFunction: 0x9b,
  If: 0x9d,
};

// GetURL2 flag bits: load variables into a level or clip.
const GETURL2_LOAD_VARIABLES = 0x80;

function u16(n) {
  const b = Buffer.alloc(2);
  b.writeUInt16LE(n);
  return b;
}

function u32(n) {
  const b = Buffer.alloc(4);
  b.writeUInt32LE(n);
  return b;
}

function cstr(s) {
  // Only ASCII goes into these movies, so the SWF version's string encoding does not matter.
  if (!/^[\x01-\x7f]*$/.test(s)) throw new Error(`movie strings must be ASCII: ${JSON.stringify(s)}`);
  return Buffer.concat([Buffer.from(s, "latin1"), Buffer.from([0])]);
}

// Push values: strings, null, undefined, booleans, small integers, or {reg: n}.
function pushItem(v) {
  if (typeof v === "string") return Buffer.concat([Buffer.from([0]), cstr(v)]);
  if (v === null) return Buffer.from([2]);
  if (v === undefined) return Buffer.from([3]);
  if (typeof v === "object" && "reg" in v) return Buffer.from([4, v.reg]);
  if (typeof v === "boolean") return Buffer.from([5, v ? 1 : 0]);
  if (Number.isInteger(v)) return Buffer.concat([Buffer.from([7]), u32(v >>> 0)]);
  throw new Error(`cannot push ${String(v)}`);
}

function action(code, body = Buffer.alloc(0)) {
  if (code < 0x80) return Buffer.from([code]);
  return Buffer.concat([Buffer.from([code]), u16(body.length), body]);
}

class Actions {
  constructor() {
    this.items = []; // Buffer, {label}, or {branch: code, to: label}
  }
  op(code, body) {
    this.items.push(action(code, body));
    return this;
  }
  push(...values) {
    return this.op(Op.Push, Buffer.concat(values.map(pushItem)));
  }
  label(name) {
    this.items.push({ label: name });
    return this;
  }
  branch(code, to) {
    this.items.push({ branch: code, to });
    return this;
  }
  ifTrue(to) {
    return this.branch(Op.If, to);
  }
  jump(to) {
    return this.branch(Op.Jump, to);
  }
  storeRegister(n) {
    return this.op(Op.StoreRegister, Buffer.from([n]));
  }
  getUrl2(flags) {
    return this.op(Op.GetUrl2, Buffer.from([flags]));
  }
  gotoFrame(zeroBased) {
    return this.op(Op.GotoFrame, u16(zeroBased));
  }
  // An anonymous function (DefineFunction, SWF 5) without parameters; leaves it on the stack.
  defineFunction(body) {
    const code = body.bytes();
    this.items.push(
      Buffer.concat([action(Op.DefineFunction, Buffer.concat([cstr(""), u16(0), u16(code.length)])), code]),
    );
    return this;
  }
  bytes() {
    // Every branch is 5 bytes (code, length 2, offset 2), so positions are known in one pass.
    const at = new Map();
    let pos = 0;
    for (const item of this.items) {
      if (Buffer.isBuffer(item)) pos += item.length;
      else if ("label" in item) at.set(item.label, pos);
      else pos += 5;
    }
    const out = [];
    pos = 0;
    for (const item of this.items) {
      if (Buffer.isBuffer(item)) {
        out.push(item);
        pos += item.length;
      } else if ("branch" in item) {
        if (!at.has(item.to)) throw new Error(`no label ${item.to}`);
        pos += 5;
        const offset = Buffer.alloc(2);
        offset.writeInt16LE(at.get(item.to) - pos);
        out.push(action(item.branch, offset));
      }
    }
    return Buffer.concat(out);
  }
}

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

// ---------------------------------------------------------------------------------------------
// SWF container.

function tag(code, body = Buffer.alloc(0)) {
  if (body.length < 0x3f) return Buffer.concat([u16((code << 6) | body.length), body]);
  return Buffer.concat([u16((code << 6) | 0x3f), u32(body.length), body]);
}

const Tag = { End: 0, ShowFrame: 1, SetBackgroundColor: 9, DoAction: 12, FileAttributes: 69 };

function doAction(a) {
  return tag(Tag.DoAction, Buffer.concat([a.bytes(), Buffer.from([0])]));
}

// RECT with xmin = ymin = 0, in twips.
function rect(widthTwips, heightTwips) {
  const values = [0, widthTwips, 0, heightTwips];
  const nbits = Math.max(...values.map((v) => v.toString(2).length)) + 1; // signed fields
  let bits = nbits.toString(2).padStart(5, "0");
  for (const v of values) bits += v.toString(2).padStart(nbits, "0");
  bits = bits.padEnd(Math.ceil(bits.length / 8) * 8, "0");
  const out = Buffer.alloc(bits.length / 8);
  for (let i = 0; i < out.length; i++) out[i] = parseInt(bits.slice(i * 8, i * 8 + 8), 2);
  return out;
}

export function makeMovie({ version, url, wait = "ondata", marker = "ok", useCodepage = false, probe = null }) {
  if (!Number.isInteger(version) || version < 5 || version > 10) throw new Error("SWF version 5..10");
  if (!url) throw new Error("url is required");
  if (wait === "ondata" && version < 6) throw new Error("onData needs SWF 6 or later; use wait=marker");
  if (useCodepage && version < 6) throw new Error("System.useCodepage needs SWF 6 or later");
  if (wait !== "ondata" && wait !== "marker") throw new Error(`unknown wait ${wait}`);

  const tags = [];
  // SWF 8 and later expect FileAttributes first; 0x01 asks for network access.
  if (version >= 8) tags.push(tag(Tag.FileAttributes, u32(0x01)));
  tags.push(tag(Tag.SetBackgroundColor, Buffer.from([0xff, 0xff, 0xff])));

  const first = new Actions();
  if (useCodepage) first.push("System").op(Op.GetVariable).push("useCodepage", true).op(Op.SetMember);
  if (wait === "ondata") {
    // _level0.onData = function () { report }; loadVariablesNum(url, 0); stop();
    first.push("_level0").op(Op.GetVariable).push("onData");
    first.defineFunction(reportAll(new Actions(), { probe }));
    first.op(Op.SetMember);
    loadVariablesNum(first, url);
    first.op(Op.Stop);
    tags.push(doAction(first), tag(Tag.ShowFrame));
  } else {
    // Frame 1 loads; frame 2 reports and stops once the marker is there; frame 3 goes back to 2.
    loadVariablesNum(first, url);
    tags.push(doAction(first), tag(Tag.ShowFrame));
    const second = new Actions();
    second.push("_level0").op(Op.GetVariable).push(marker).op(Op.GetMember);
    second.push(undefined).op(Op.Equals2).ifTrue("wait");
    reportAll(second, { probe });
    second.op(Op.Stop);
    second.label("wait");
    tags.push(doAction(second), tag(Tag.ShowFrame));
    const third = new Actions().gotoFrame(1).op(Op.Play);
    tags.push(doAction(third), tag(Tag.ShowFrame));
  }
  tags.push(tag(Tag.End));

  const frameCount = wait === "ondata" ? 1 : 3;
  const afterLength = Buffer.concat([
    rect(100 * 20, 100 * 20),
    Buffer.from([0, 30]), // 30 frames per second (8.8 fixed point)
    u16(frameCount),
    ...tags,
  ]);
  const header = Buffer.concat([Buffer.from("FWS", "latin1"), Buffer.from([version])]);
  return Buffer.concat([header, u32(8 + afterLength.length), afterLength]);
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
