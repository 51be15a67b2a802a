// Writes small AVM1 Flash movies: an action assembler with labels and a few expression helpers,
// and the tags the project's movies need (text fields, rectangles, buttons, frames).
//
// Used by the demo quiz (src/demo/quiz.mjs) and by the browser tests (tests/flash). Node
// standard library only. Coordinates are in pixels unless a name says twips (1 px = 20 twips).

// ---------------------------------------------------------------------------------------------
// Actions.

export const Op = {
  Play: 0x06,
  Stop: 0x07,
  Subtract: 0x0b,
  And: 0x10,
  Not: 0x12,
  Pop: 0x17,
  ToInteger: 0x18,
  GetVariable: 0x1c,
  SetVariable: 0x1d,
  StringAdd: 0x21,
  CallFunction: 0x3d,
  Return: 0x3e,
  DefineLocal: 0x3c,
  Enumerate: 0x46,
  Add2: 0x47,
  Less2: 0x48,
  Equals2: 0x49,
  ToNumber: 0x4a,
  ToString: 0x4b,
  GetMember: 0x4e,
  SetMember: 0x4f,
  Increment: 0x50,
  CallMethod: 0x52,
  GotoFrame: 0x81,
  StoreRegister: 0x87,
  Push: 0x96,
  Jump: 0x99,
  GetUrl2: 0x9a,
  DefineFunction: 0x9b,
  If: 0x9d,
};

// GetURL2 flag bits: load variables into a level or clip.
export const GETURL2_LOAD_VARIABLES = 0x80;

export function u16(n) {
  const b = Buffer.alloc(2);
  b.writeUInt16LE(n);
  return b;
}

export function u32(n) {
  const b = Buffer.alloc(4);
  b.writeUInt32LE(n);
  return b;
}

// A string as the movie stores it: UTF-8 from SWF 6 on, a single-byte code page before (only
// Latin-1 characters can be written there).
export function swfString(s, version) {
  if (s.includes("\0")) throw new Error(`movie strings hold no NUL: ${JSON.stringify(s)}`);
  if (version >= 6) return Buffer.concat([Buffer.from(s, "utf8"), Buffer.from([0])]);
  if (!/^[\x01-\xff]*$/.test(s)) throw new Error(`SWF ${version} strings must be Latin-1: ${JSON.stringify(s)}`);
  return Buffer.concat([Buffer.from(s, "latin1"), Buffer.from([0])]);
}

function action(code, body = Buffer.alloc(0)) {
  if (code < 0x80) return Buffer.from([code]);
  return Buffer.concat([Buffer.from([code]), u16(body.length), body]);
}

let labelCount = 0;
function freshLabel(what) {
  labelCount += 1;
  return `${what}#${labelCount}`;
}

// A list of actions with labels; If/Jump targets are resolved in bytes(). Expressions are
// functions (a) => void that leave one value on the stack; plain values stand for themselves.
export class Actions {
  constructor(version = 8) {
    this.version = version;
    this.items = []; // Buffer, {label}, or {branch: code, to: label}
  }
  op(code, body) {
    this.items.push(action(code, body));
    return this;
  }
  // Push values: strings, null, undefined, booleans, 32-bit integers, or {reg: n}.
  push(...values) {
    const item = (v) => {
      if (typeof v === "string") return Buffer.concat([Buffer.from([0]), swfString(v, this.version)]);
      if (v === null) return Buffer.from([2]);
      if (v === undefined) return Buffer.from([3]);
      if (typeof v === "object" && "reg" in v) return Buffer.from([4, v.reg]);
      if (typeof v === "boolean") return Buffer.from([5, v ? 1 : 0]);
      if (Number.isInteger(v)) return Buffer.concat([Buffer.from([7]), u32(v >>> 0)]);
      throw new Error(`cannot push ${String(v)}`);
    };
    return this.op(Op.Push, Buffer.concat(values.map(item)));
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
  // A function (DefineFunction, SWF 5): named, it is declared in the current timeline or
  // function; anonymous, it is left on the stack. Parameters are local variables by name.
  defineFunction(body, { name = "", params = [] } = {}) {
    const code = body.bytes();
    const head = Buffer.concat([
      swfString(name, this.version),
      u16(params.length),
      ...params.map((p) => swfString(p, this.version)),
      u16(code.length),
    ]);
    this.items.push(Buffer.concat([action(Op.DefineFunction, head), code]));
    return this;
  }

  // Expressions and statements.
  value(e) {
    if (typeof e === "function") e(this);
    else this.push(e);
    return this;
  }
  set(name, e) {
    return this.push(name).value(e).op(Op.SetVariable);
  }
  local(name, e) {
    return this.push(name).value(e).op(Op.DefineLocal);
  }
  setMember(obj, key, e) {
    return this.value(obj).value(key).value(e).op(Op.SetMember);
  }
  // Calls a function by name and drops its result.
  call(name, ...args) {
    return this.value(callFn(name, ...args)).op(Op.Pop);
  }
  fscommand(command, e) {
    return this.push(`FSCommand:${command}`).value(e).getUrl2(0);
  }
  loadVariablesNum(url, level = 0) {
    return this.value(url).push(`_level${level}`).getUrl2(GETURL2_LOAD_VARIABLES);
  }
  if(cond, then, otherwise = null) {
    const elseLabel = freshLabel("else");
    const endLabel = freshLabel("endif");
    this.value(cond).op(Op.Not).ifTrue(elseLabel);
    then(this);
    if (otherwise) this.jump(endLabel);
    this.label(elseLabel);
    if (otherwise) {
      otherwise(this);
      this.label(endLabel);
    }
    return this;
  }
  while(cond, body) {
    const top = freshLabel("while");
    const end = freshLabel("endwhile");
    this.label(top).value(cond).op(Op.Not).ifTrue(end);
    body(this);
    this.jump(top).label(end);
    return this;
  }
  return(e) {
    return this.value(e).op(Op.Return);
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

// Expression helpers.
const binary = (code) => (x, y) => (a) => a.value(x).value(y).op(code);
export const get = (name) => (a) => a.push(name).op(Op.GetVariable);
export const member = (obj, key) => (a) => a.value(obj).value(key).op(Op.GetMember);
export const add = binary(Op.Add2); // numbers add, strings join
export const sub = binary(Op.Subtract);
export const less = binary(Op.Less2);
export const equals = binary(Op.Equals2);
export const not = (x) => (a) => a.value(x).op(Op.Not);
// x || y as a truth value (both sides are evaluated).
export const or = (x, y) => (a) => a.value(x).op(Op.Not).value(y).op(Op.Not).op(Op.And).op(Op.Not);
export const toNumber = (x) => (a) => a.value(x).op(Op.ToNumber);
export const toText = (x) => (a) => a.value(x).op(Op.ToString);
// Joins any number of parts as text.
export const join =
  (...parts) =>
  (a) => {
    a.value(toText(parts[0]));
    for (const p of parts.slice(1)) a.value(toText(p)).op(Op.StringAdd);
  };
export function callFn(name, ...args) {
  return (a) => {
    for (const x of [...args].reverse()) a.value(x);
    a.push(args.length, name).op(Op.CallFunction);
  };
}
export function callMethod(obj, method, ...args) {
  return (a) => {
    for (const x of [...args].reverse()) a.value(x);
    a.push(args.length).value(obj).push(method).op(Op.CallMethod);
  };
}

// ---------------------------------------------------------------------------------------------
// Bits, rectangles, matrices, colours.

class Bits {
  constructor() {
    this.bits = "";
  }
  ub(n, v) {
    if (v < 0 || v >= 2 ** n) throw new Error(`${v} does not fit ${n} unsigned bits`);
    this.bits += n ? v.toString(2).padStart(n, "0") : "";
    return this;
  }
  sb(n, v) {
    if (v < -(2 ** (n - 1)) || v >= 2 ** (n - 1)) throw new Error(`${v} does not fit ${n} signed bits`);
    return this.ub(n, v < 0 ? 2 ** n + v : v);
  }
  bytes() {
    const bits = this.bits.padEnd(Math.ceil(this.bits.length / 8) * 8, "0");
    const out = Buffer.alloc(bits.length / 8);
    for (let i = 0; i < out.length; i++) out[i] = parseInt(bits.slice(i * 8, i * 8 + 8), 2);
    return out;
  }
}

// Bits for signed values (at least 1).
function signedBits(...values) {
  return Math.max(1, ...values.map((v) => (v < 0 ? (-v - 1).toString(2).length : v.toString(2).length) + 1));
}

function rectTwips(x0, x1, y0, y1) {
  const n = signedBits(x0, x1, y0, y1);
  return new Bits().ub(5, n).sb(n, x0).sb(n, x1).sb(n, y0).sb(n, y1).bytes();
}

// RECT for a stage or a character: x, y, width, height in pixels.
export function rect(x, y, w, h) {
  return rectTwips(x * 20, (x + w) * 20, y * 20, (y + h) * 20);
}

function translate(x, y) {
  const b = new Bits().ub(1, 0).ub(1, 0); // no scale, no rotation
  const tx = x * 20;
  const ty = y * 20;
  const n = tx === 0 && ty === 0 ? 0 : signedBits(tx, ty);
  b.ub(5, n);
  if (n) b.sb(n, tx).sb(n, ty);
  return b.bytes();
}

// "#rrggbb" -> 3 bytes.
function rgb(color) {
  return Buffer.from(color.replace("#", ""), "hex");
}

// ---------------------------------------------------------------------------------------------
// Tags.

export const Tag = {
  End: 0,
  ShowFrame: 1,
  DefineShape: 2,
  SetBackgroundColor: 9,
  DoAction: 12,
  PlaceObject2: 26,
  DefineButton2: 34,
  DefineEditText: 37,
  DefineFont2: 48,
  FileAttributes: 69,
};

export function tag(code, body = Buffer.alloc(0)) {
  if (body.length < 0x3f) return Buffer.concat([u16((code << 6) | body.length), body]);
  return Buffer.concat([u16((code << 6) | 0x3f), u32(body.length), body]);
}

export function doAction(actions) {
  return tag(Tag.DoAction, Buffer.concat([actions.bytes(), Buffer.from([0])]));
}

export const showFrame = () => tag(Tag.ShowFrame);

// A filled rectangle with a border, with its top left corner at the character's origin.
export function defineRectangle(id, { w, h, fill, line = null, lineWidth = 1 }) {
  const W = w * 20;
  const H = h * 20;
  const lines = line ? Buffer.concat([Buffer.from([1]), u16(lineWidth * 20), rgb(line)]) : Buffer.from([0]);
  const body = new Bits();
  const lineBits = line ? 1 : 0;
  body.ub(4, 1).ub(4, lineBits); // NumFillBits, NumLineBits
  // Style change: move to (0, 0), fill style 0 = 1, line style = 1.
  body
    .ub(1, 0)
    .ub(1, 0)
    .ub(1, line ? 1 : 0)
    .ub(1, 0)
    .ub(1, 1)
    .ub(1, 1)
    .ub(5, 1)
    .sb(1, 0)
    .sb(1, 0);
  body.ub(1, 1);
  if (line) body.ub(1, 1);
  // Four straight edges: right, down, left, up.
  const n = signedBits(W, H, -W, -H);
  for (const [vertical, delta] of [
    [0, W],
    [1, H],
    [0, -W],
    [1, -H],
  ]) {
    body
      .ub(1, 1)
      .ub(1, 1)
      .ub(4, n - 2)
      .ub(1, 0)
      .ub(1, vertical)
      .sb(n, delta);
  }
  body.ub(1, 0).ub(5, 0); // end of shape
  const fills = Buffer.concat([Buffer.from([1, 0x00]), rgb(fill)]);
  return tag(Tag.DefineShape, Buffer.concat([u16(id), rectTwips(0, W, 0, H), fills, lines, body.bytes()]));
}

// A font without glyphs: text in it is drawn with the runtime's own font of that name.
export function defineDeviceFont(id, name, version) {
  const flags = 0x04 | (version >= 6 ? 0 : 0x10); // wide codes; ANSI before SWF 6
  const nameBytes = Buffer.from(name, "latin1");
  // No glyphs: the offset table is empty and the code table starts right after its own offset.
  return tag(
    Tag.DefineFont2,
    Buffer.concat([u16(id), Buffer.from([flags, 0, nameBytes.length]), nameBytes, u16(0), u16(2)]),
  );
}

// A text field. kind "input" (typed into, border), "dynamic" (set by the movie) or "label".
// variable: the _root variable the field shows and sets.
export function defineEditText(
  id,
  {
    w,
    h,
    font,
    size = 14,
    color = "#000000",
    text = null,
    variable = "",
    kind = "dynamic",
    multiline = false,
    align = 0,
    maxLength = 0,
  },
  version,
) {
  let f1 = 0x01 | 0x04; // HasFont, HasTextColor
  let f2 = 0x20; // HasLayout
  if (text !== null) f1 |= 0x80;
  if (multiline) f1 |= 0x40 | 0x20; // word wrap, multiline
  if (kind !== "input") f1 |= 0x08; // read-only
  if (maxLength) f1 |= 0x02;
  if (kind === "input") f2 |= 0x08; // border
  if (kind === "label") f2 |= 0x10; // not selectable
  const parts = [u16(id), rect(0, 0, w, h), Buffer.from([f1, f2]), u16(font), u16(size * 20)];
  parts.push(Buffer.concat([rgb(color), Buffer.from([0xff])]));
  if (maxLength) parts.push(u16(maxLength));
  parts.push(Buffer.from([align]), u16(40), u16(40), u16(0), u16(0)); // 2 px margins
  parts.push(swfString(variable, version));
  if (text !== null) parts.push(swfString(text, version));
  return tag(Tag.DefineEditText, Buffer.concat(parts));
}

// Places a character at depth, x, y (pixels), optionally with an instance name.
export function placeObject(id, depth, x, y, name = null, version = 8) {
  const flags = 0x02 | 0x04 | (name ? 0x20 : 0);
  const parts = [Buffer.from([flags]), u16(depth), u16(id), translate(x, y)];
  if (name) parts.push(swfString(name, version));
  return tag(Tag.PlaceObject2, Buffer.concat(parts));
}

// A button: states is a list of {id, x, y, up, over, down, hit} (booleans say in which states the
// character shows); onRelease is an Actions run when the button is clicked.
export function defineButton(id, { states, onRelease }) {
  const records = states.map((s) => {
    const flags = (s.hit ? 8 : 0) | (s.down ? 4 : 0) | (s.over ? 2 : 0) | (s.up ? 1 : 0);
    return Buffer.concat([
      Buffer.from([flags]),
      u16(s.id),
      u16(s.depth),
      translate(s.x ?? 0, s.y ?? 0),
      Buffer.from([0]),
    ]);
  });
  const chars = Buffer.concat([...records, Buffer.from([0])]);
  // One condition: released over the button (OverDownToOverUp); last record, so size 0.
  const cond = Buffer.concat([u16(0), Buffer.from([0x08, 0x00]), onRelease.bytes(), Buffer.from([0])]);
  // The action offset counts from its own field to the first condition.
  return tag(Tag.DefineButton2, Buffer.concat([u16(id), Buffer.from([0]), u16(2 + chars.length), chars, cond]));
}

// A whole movie: header, stage, background, then the given tags (frames ended by showFrame()).
export function makeSwf({ version, width, height, frameRate = 30, background = "#ffffff", tags }) {
  if (!Number.isInteger(version) || version < 5 || version > 10) throw new Error("SWF version 5..10");
  const head = [];
  // SWF 8 and later expect FileAttributes first; 0x01 asks for network access.
  if (version >= 8) head.push(tag(Tag.FileAttributes, u32(0x01)));
  head.push(tag(Tag.SetBackgroundColor, rgb(background)));
  const all = [...head, ...tags, tag(Tag.End)];
  const frames = tags.filter((t) => t.readUInt16LE(0) >> 6 === Tag.ShowFrame).length;
  const afterLength = Buffer.concat([rect(0, 0, width, height), Buffer.from([0, frameRate]), u16(frames), ...all]);
  const header = Buffer.concat([Buffer.from("FWS", "latin1"), Buffer.from([version])]);
  return Buffer.concat([header, u32(8 + afterLength.length), afterLength]);
}
