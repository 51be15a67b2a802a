// Windows file names on a web server that tells case apart (part of swfhelper-sw.js). A CD
// folder copied to a web server keeps its names as they were on the CD ("HIGHSCORE.TXT",
// "DATEN/FRAGEN.TXT"); the movie, written for Windows, asks for "highscore.txt" and
// "Daten/fragen.txt". The page author writes the folder's names once into swfhelper-names.json
// beside the worker (swfhelper-web-index); the worker then asks the server for the name as
// stored. Without that file nothing changes.
//
// The rule is swfhelper-play's (src/play/files/windows_names.h), per folder: the entry of that exact
// name, else the one whose folded name matches; when several match, the first in byte order.

const NAMES_FILE = "swfhelper-names.json";
const NAMES_FORMAT = "swfhelper-names";
// An index larger than this is not read (swfhelper-web-index refuses to write one).
const NAMES_MAX_BYTES = 4 * 1024 * 1024;
const NAMES_MAX_COUNT = 100000;

// `name` folded for comparing without regard to case, as swfhelper-play folds it: ASCII
// letters and the Latin letters of Windows-1252 (À-Þ but ×, Š, Œ, Ž, Ÿ) lower-cased.
function foldName(name) {
  let folded = "";
  for (const c of name) {
    const code = c.codePointAt(0);
    if ((code >= 0x41 && code <= 0x5a) || (code >= 0xc0 && code <= 0xde && code !== 0xd7)) {
      folded += String.fromCodePoint(code + 0x20);
    } else if (code === 0x160 || code === 0x152 || code === 0x17d) {
      folded += String.fromCodePoint(code + 1);
    } else if (code === 0x178) {
      folded += "\u00ff";
    } else {
      folded += c;
    }
  }
  return folded;
}

// Whether `a` comes before `b` in the byte order of their UTF-8 forms.
function beforeInByteOrder(a, b) {
  const x = new TextEncoder().encode(a);
  const y = new TextEncoder().encode(b);
  for (let i = 0; i < Math.min(x.length, y.length); i++) {
    if (x[i] !== y[i]) return x[i] < y[i];
  }
  return x.length < y.length;
}

// The index from the file's text: a Map from each folder (relative to the worker's folder, ""
// for that folder itself) to {names: Set, folded: Map from folded name to the name it finds}.
// null when the text is no such index or too large.
function parseNameIndex(text) {
  let data;
  try {
    data = JSON.parse(text);
  } catch {
    return null;
  }
  if (data?.format !== NAMES_FORMAT || typeof data.folders !== "object" || data.folders === null) return null;
  const index = new Map();
  let count = 0;
  for (const [folder, names] of Object.entries(data.folders)) {
    if (!Array.isArray(names)) return null;
    count += names.length;
    if (count > NAMES_MAX_COUNT) return null;
    const entry = { names: new Set(), folded: new Map() };
    for (const name of names) {
      if (typeof name !== "string" || name === "" || name.includes("/")) return null;
      entry.names.add(name);
      const key = foldName(name);
      const best = entry.folded.get(key);
      if (best === undefined || beforeInByteOrder(name, best)) entry.folded.set(key, name);
    }
    index.set(folder, entry);
  }
  return index;
}

// The response's text, or null when it is not a 200 or holds more than `limit` bytes.
async function boundedText(response, limit) {
  if (response.status !== 200 || !response.body) return null;
  if (Number(response.headers.get("Content-Length") ?? 0) > limit) return null;
  const reader = response.body.getReader();
  const chunks = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.length;
    if (size > limit) {
      await reader.cancel();
      return null;
    }
    chunks.push(value);
  }
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return new TextDecoder().decode(bytes);
}

// The site's index, read once per worker lifetime (a failed network read is tried again at the
// next request); null when there is none.
let namesPromise = null;
function siteNames() {
  namesPromise ??= fetch(new URL(NAMES_FILE, self.location.href), { cache: "no-cache", credentials: "same-origin" })
    .then((response) => boundedText(response, NAMES_MAX_BYTES))
    .then((text) => (text === null ? null : parseNameIndex(text)))
    .catch(() => {
      namesPromise = null;
      return null;
    });
  return namesPromise;
}

// The path as stored for `path` (a decoded URL path), part by part through `index`; a part the
// index does not know, and everything after it, is kept as asked. Paths outside the worker's
// folder are kept.
function storedPath(index, path) {
  const top = new URL("./", self.location.href).pathname;
  if (!index || !path.startsWith(top)) return path;
  const parts = path.slice(top.length).split("/");
  let folder = "";
  for (let i = 0; i < parts.length; i++) {
    const entry = index.get(folder);
    const part = parts[i];
    if (!entry || part === "" || part.startsWith(".")) break;
    const name = entry.names.has(part) ? part : entry.folded.get(foldName(part));
    if (name === undefined) break;
    parts[i] = name;
    folder = folder === "" ? name : `${folder}/${name}`;
  }
  return top + parts.join("/");
}

// `request` as the server stores its name: the same request, or one for the stored name (the
// query kept).
async function requestForStoredName(request) {
  const url = new URL(request.url);
  let path;
  try {
    path = decodeURIComponent(url.pathname);
  } catch {
    return request;
  }
  const stored = storedPath(await siteNames(), path);
  if (stored === path) return request;
  url.pathname = stored.split("/").map(encodeURIComponent).join("/");
  return new Request(url.href, request);
}
