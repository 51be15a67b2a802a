// swfhelper-web's service worker: answers a movie's loads of its lists and config.dat from this
// site's storage (IndexedDB, written by swfhelper-web.js), always the newest content, never a
// cached copy. Every other request goes to the network untouched: the worker does not answer it.
// It must lie in a folder above the pages that play the movies (see docs/web.md).
"use strict";

const DB_NAME = "swfhelper-web";
const STORE = "files";
const LOCK_PREFIX = "swfhelper-web ";
const SITE_COPY_HEADER = "X-Swfhelper-Site-Copy";

/* the Windows names: windows_names.js */

self.addEventListener("install", (event) => event.waitUntil(self.skipWaiting()));
self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));

let dbPromise = null;
function db() {
  dbPromise ??= new Promise((resolve, reject) => {
    const open = indexedDB.open(DB_NAME, 1);
    open.onupgradeneeded = () => open.result.createObjectStore(STORE);
    open.onsuccess = () => resolve(open.result);
    open.onerror = () => reject(open.error);
  }).catch((error) => {
    dbPromise = null;
    throw error;
  });
  return dbPromise;
}

async function readStored(path) {
  const store = (await db()).transaction(STORE, "readonly").objectStore(STORE);
  const record = await new Promise((resolve, reject) => {
    const request = store.get(path);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  return record ? record.bytes : null;
}

// The stored file for a load, or null. The read waits while a command holds the file's lock,
// so the movie gets the file as the command left it.
async function storedAnswer(path) {
  const bytes = await navigator.locks.request(LOCK_PREFIX + path, { mode: "shared" }, () => readStored(path));
  if (!bytes) return null;
  // Only what the helper writes, nothing or variable text ("&" first), stands in for the site's
  // file: what an older version let a movie or a backup store in place of a movie or a script
  // is not answered.
  if (bytes.byteLength > 0 && new Uint8Array(bytes, 0, 1)[0] !== 0x26) return null;
  return new Response(bytes, {
    status: 200,
    headers: { "Content-Type": "text/plain", "Cache-Control": "no-store", "X-Content-Type-Options": "nosniff" },
  });
}

self.addEventListener("fetch", (event) => {
  const request = event.request;
  // A movie's loadVariables is a GET from the page's own origin with no destination (no
  // document, script, style or image); the page's own read of a site's copy says so.
  if (request.method !== "GET" || request.destination !== "" || request.mode === "navigate") return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  // The server is asked for a file under the name it stores (swfhelper-names.json).
  const fromServer = () => requestForStoredName(request).then((stored) => fetch(stored));
  if (request.headers.has(SITE_COPY_HEADER)) {
    event.respondWith(fromServer());
    return;
  }
  let path;
  try {
    path = decodeURIComponent(url.pathname);
  } catch {
    return;
  }
  event.respondWith(
    storedAnswer(path)
      .catch(() => null)
      .then((answer) => answer ?? fromServer()),
  );
});
