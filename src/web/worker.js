// swfhelper-web's service worker: answers a movie's loads of its lists and config.dat from this
// site's storage (IndexedDB, written by swfhelper-web.js), always the newest content, never a
// cached copy. Every other request goes to the network untouched: the worker does not answer it.
// It must lie in a folder above the pages that play the movies (see docs/web.md).
"use strict";

/* the site's storage: site_storage.js */

const storage = siteStorage();

/* the Windows names: windows_names.js */

self.addEventListener("install", (event) => event.waitUntil(self.skipWaiting()));
self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));

// The stored file for a load, or null. The read waits while a command holds the file's lock,
// so the movie gets the file as the command left it.
async function storedAnswer(path) {
  const bytes = await storage.readFile(path);
  if (!bytes) return null;
  // Only what the helper writes, nothing or variable text ("&" first), stands in for the site's
  // file: what an older version let a movie or a backup store in place of a movie or a script
  // is not answered.
  if (bytes.length > 0 && bytes[0] !== 0x26) return null;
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
  if (request.headers.has(storage.SITE_COPY_HEADER)) {
    event.respondWith(fromServer());
    return;
  }
  let path;
  try {
    path = decodeURIComponent(url.pathname);
  } catch {
    return;
  }
  // A storage that fails leaves the load to the server, as when nothing is stored.
  event.respondWith(
    storedAnswer(path)
      .catch(() => null)
      .then((answer) => answer ?? fromServer()),
  );
});
