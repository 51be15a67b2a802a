// swfhelper-web's files in the visitor's browser, shared by the page's side and the service
// worker (both put into their file, swfhelper-web.js and swfhelper-sw.js): one IndexedDB record
// per file, keyed by its path as the helper lays it out ("/quiz/list.txt", "/quizconfig.dat"),
// the bytes as the helper wrote them. Every command on a file, in any tab, and the worker's answer
// from it take the file's Web Lock, so a load gets the file as a command left it.
//
// A storage that fails (a private window's, a browser that refuses IndexedDB) rejects; the
// caller decides what that means: the page shows the helper's failure, the worker lets the
// server answer.
function siteStorage() {
  const DB_NAME = "swfhelper-web";
  const DB_VERSION = 1;
  const STORE = "files";
  const LOCK_PREFIX = "swfhelper-web ";

  let dbPromise = null;
  function db() {
    dbPromise ??= new Promise((resolve, reject) => {
      const open = indexedDB.open(DB_NAME, DB_VERSION);
      open.onupgradeneeded = () => open.result.createObjectStore(STORE);
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error);
    }).catch((error) => {
      // The next call tries again (the visitor may have freed the storage meanwhile).
      dbPromise = null;
      throw error;
    });
    return dbPromise;
  }

  // A request's result once its transaction has committed: a write counts only then, before
  // the file's lock is let go.
  async function storeRequest(mode, use) {
    const transaction = (await db()).transaction(STORE, mode, { durability: "strict" });
    return new Promise((resolve, reject) => {
      const request = use(transaction.objectStore(STORE));
      transaction.oncomplete = () => resolve(request.result);
      transaction.onabort = () => reject(transaction.error ?? request.error);
      request.onerror = () => reject(request.error);
    });
  }

  // The file's bytes, or null when none is stored; for a caller that holds the file's lock.
  async function readStored(path) {
    const record = await storeRequest("readonly", (s) => s.get(path));
    return record ? new Uint8Array(record.bytes) : null;
  }

  const writeStored = (path, bytes) =>
    storeRequest("readwrite", (s) => s.put({ bytes: bytes.slice().buffer, changed: Date.now() }, path));

  const storedPaths = () => storeRequest("readonly", (s) => s.getAllKeys());

  // (A browser without Web Locks has no service workers either: nothing could read the file.)
  const withFileLock = (path, mode, work) =>
    navigator.locks ? navigator.locks.request(LOCK_PREFIX + path, { mode }, work) : work();

  return {
    // Marks the page's request for the site's own copy of a file, which the worker leaves to
    // the server.
    SITE_COPY_HEADER: "X-Swfhelper-Site-Copy",
    readStored,
    writeStored,
    storedPaths,
    withFileLock,
    // The file as the last command left it (waits while one holds the file's lock), or null.
    readFile: (path) => withFileLock(path, "shared", () => readStored(path)),
  };
}
