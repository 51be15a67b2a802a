// swfhelper-web's page side. A page that embeds the Flash runtime (Ruffle) adds one tag:
//   <script src="/swfhelper/swfhelper-web.js" data-worker="/swfhelper-sw.js"></script>
// Every player on the page then gets its exec fscommands carried out by the helper's own code
// (the module below), with the lists and config.dat kept in this site's IndexedDB, where the
// service worker (swfhelper-sw.js) answers the movie's loads of them. See docs/web.md.
//
// What happened is kept in window.swfhelperWeb.events ({type, t, ...}, t in ms since the page
// started loading), for a curious person or a test to read.
(function (currentScript) {
  /* the module: swfhelper-core.js */
  (function (makeCore) {
    "use strict";

    const DB_NAME = "swfhelper-web";
    const STORE = "files";
    const LOCK_PREFIX = "swfhelper-web ";
    const SITE_COPY_HEADER = "X-Swfhelper-Site-Copy";
    const NOTICE_MS = 8000;
    const MAX_EVENTS = 5000;

    const script = currentScript ?? document.querySelector("script[data-worker]");
    const settings = {
      worker: script?.dataset.worker ?? "",
      helperNames: (script?.dataset.helperNames ?? "").split(/\s+/).filter(Boolean),
      codepage: script?.dataset.codepage ?? "",
    };

    const events = [];
    const record = (type, detail = {}) => {
      if (events.length >= MAX_EVENTS) events.splice(0, MAX_EVENTS / 2);
      events.push({ type, t: Math.round(performance.now() * 10) / 10, ...detail });
    };

    // -------------------------------------------------------------------------------------------
    // Storage: one record per file, keyed by its path as the helper lays it out ("/quiz/list.txt",
    // "/quizconfig.dat"), the bytes as the helper wrote them.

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

    // A write counts once its transaction has committed, before the file's lock is let go.
    async function storeRequest(mode, use) {
      const transaction = (await db()).transaction(STORE, mode, { durability: "strict" });
      return new Promise((resolve, reject) => {
        const request = use(transaction.objectStore(STORE));
        transaction.oncomplete = () => resolve(request.result);
        transaction.onabort = () => reject(transaction.error ?? request.error);
        request.onerror = () => reject(request.error);
      });
    }

    const readStored = async (path) => {
      const record = await storeRequest("readonly", (s) => s.get(path));
      return record ? new Uint8Array(record.bytes) : null;
    };
    const writeStored = (path, bytes) =>
      storeRequest("readwrite", (s) => s.put({ bytes: bytes.slice().buffer, changed: Date.now() }, path));
    const storedPaths = () => storeRequest("readonly", (s) => s.getAllKeys());

    // Every command on a file, in any tab, and the worker's answer from it take this lock.
    // (A browser without Web Locks has no service workers either: nothing could read the file.)
    const withFileLock = (path, mode, work) =>
      navigator.locks ? navigator.locks.request(LOCK_PREFIX + path, { mode }, work) : work();

    const urlOfPath = (path) => new URL(path.split("/").map(encodeURIComponent).join("/"), location.origin);

    // The site's own copy of a file, the starting content of a list the site ships.
    async function siteCopy(path) {
      try {
        const response = await fetch(urlOfPath(path), {
          cache: "no-store",
          headers: { [SITE_COPY_HEADER]: "1" },
        });
        if (response.status !== 200 || response.redirected) return null;
        return new Uint8Array(await response.arrayBuffer());
      } catch {
        return null;
      }
    }

    // -------------------------------------------------------------------------------------------
    // The service worker. Commands wait until it answers this page's loads, so that the movie
    // reads back what the command wrote.

    // A set-up the author has to change (no data-worker, a worker whose scope does not reach the
    // page or the movie): said once, in German, over the movie and in the console.
    let workerScope = "";
    let setupProblem = "";
    let setupShown = false;
    const WORKER_AT_TOP = 'swfhelper-sw.js in den obersten Ordner der Website legen und im Skript-Tag data-worker="/swfhelper-sw.js" angeben';

    function sayWorkerProblem(text) {
      setupProblem ||= text;
      record("worker", { error: text });
      console.error(text);
      return false;
    }

    function startWorker() {
      if (!settings.worker) {
        return Promise.resolve(
          sayWorkerProblem(
            `swfhelper-web: Dem Skript-Tag von swfhelper-web fehlt data-worker: ohne den Service Worker liest der Film seine Listen nicht zurück. ${WORKER_AT_TOP}.`,
          ),
        );
      }
      if (!("serviceWorker" in navigator)) {
        record("worker", { error: "no service workers" });
        return Promise.resolve(false);
      }
      return navigator.serviceWorker.register(settings.worker).then(
        (registration) => {
          workerScope = registration.scope;
          if (!location.href.startsWith(registration.scope)) {
            return sayWorkerProblem(
              `swfhelper-web: Der Service Worker (${settings.worker}) liegt zu tief: er erreicht nur ${registration.scope}, nicht diese Seite. ${WORKER_AT_TOP}.`,
            );
          }
          if (navigator.serviceWorker.controller) return true;
          return new Promise((resolve) => {
            navigator.serviceWorker.addEventListener("controllerchange", () => resolve(true), { once: true });
          });
        },
        (error) =>
          sayWorkerProblem(
            `swfhelper-web: Der Service Worker (${settings.worker}) kann nicht starten: ${error?.message ?? error}. ${WORKER_AT_TOP}.`,
          ),
      );
    }
    const workerReady = startWorker().then((ok) => {
      record("worker", { ready: ok });
      return ok;
    });

    // Shows the set-up problem over `player`, once a page; a movie outside the worker's scope
    // (its base elsewhere) is one too.
    function showSetupProblem(player, movie = null) {
      if (!setupProblem && movie && workerScope) {
        if (!urlOfPath(`${movie.folder}/`).href.startsWith(workerScope)) {
          sayWorkerProblem(
            `swfhelper-web: Der Service Worker (${settings.worker}) erreicht nur ${workerScope}, nicht den Ordner des Films (${movie.folder}/). ${WORKER_AT_TOP}.`,
          );
        }
      }
      if (!setupProblem || setupShown) return;
      setupShown = true;
      showNotice(player, setupProblem, { lasting: true });
    }

    // -------------------------------------------------------------------------------------------
    // The module.

    let corePromise = null;
    const core = () => (corePromise ??= makeCore());

    function withText(module, text, use) {
      const size = module.lengthBytesUTF8(text) + 1;
      const at = module._malloc(size);
      try {
        module.stringToUTF8(text, at, size);
        return use(at);
      } finally {
        module._free(at);
      }
    }

    function callCore(module, name, line, movie, ...rest) {
      return withText(module, line, (lineAt) =>
        withText(module, movie.folder, (folderAt) =>
          withText(module, settings.helperNames.join("\n"), (namesAt) =>
            JSON.parse(module.UTF8ToString(module[name](lineAt, folderAt, namesAt, movie.windows1252 ? 1 : 0, ...rest))),
          ),
        ),
      );
    }

    // `writesFail`: the storage refused the command's write; the helper then fails as on a full disk.
    function runCore(module, line, movie, content, writesFail = false) {
      const size = content ? content.length : -1;
      const at = module._malloc(Math.max(size, 1));
      try {
        if (content) module.HEAPU8.set(content, at);
        const answer = callCore(module, "_swfweb_run", line, movie, at, size, writesFail ? 1 : 0);
        const out = module._swfweb_output();
        answer.bytes = module.HEAPU8.slice(out, out + module._swfweb_output_size());
        return answer;
      } finally {
        module._free(at);
      }
    }

    // -------------------------------------------------------------------------------------------
    // Movies: where their files lie and what text they read.

    function decodedPath(pathname) {
      try {
        return decodeURIComponent(pathname);
      } catch {
        return pathname;
      }
    }

    function movieOf(player) {
      // The movie loads its files as the runtime resolves its relative URLs: against its base
      // (the base attribute or option) when it has one, else against the page, as Flash did.
      const config = player.ruffle().loadedConfig ?? {};
      const url = new URL(config.base ?? document.baseURI, document.baseURI);
      const path = decodedPath(url.pathname);
      const folder = path.slice(0, path.lastIndexOf("/"));
      const version = player.metadata?.swfVersion ?? 0;
      const codepage = settings.codepage.toLowerCase();
      const windows1252 =
        codepage === "windows-1252" || codepage === "1252" ? true : codepage === "utf-8" ? false : version <= 5;
      return { folder, version, windows1252 };
    }

    // `data` (bytes, or null) in the module's memory for `use(at, size)`; size -1 for null.
    function withBytes(module, data, use) {
      const at = module._malloc(Math.max(data ? data.length : 0, 1));
      try {
        if (data) module.HEAPU8.set(data, at);
        return use(at, data ? data.length : -1);
      } finally {
        module._free(at);
      }
    }

    // The module's answer (JSON) with the bytes it left at swfweb_output().
    function withOutput(module, answerAt) {
      const answer = JSON.parse(module.UTF8ToString(answerAt));
      const out = module._swfweb_output();
      answer.bytes = module.HEAPU8.slice(out, out + module._swfweb_output_size());
      return answer;
    }

    // Why a backup's file is not restored (the helper's message), or "" when it may be.
    function restoreRefusal(module, folder, path, bytes, existing) {
      return withText(module, folder, (folderAt) =>
        withText(module, path, (pathAt) =>
          withBytes(module, bytes, (bytesAt, size) =>
            withBytes(module, existing, (existingAt, existingSize) =>
              module.UTF8ToString(module._swfweb_restore_refusal(folderAt, pathAt, bytesAt, size, existingAt, existingSize)),
            ),
          ),
        ),
      );
    }

    // The site's data is kept as long as the browser allows: asked once per page, at the first
    // file written, without a word to the visitor (the browser decides; its answer changes nothing).
    let persistAsked = false;
    function askToKeepData() {
      if (persistAsked) return;
      persistAsked = true;
      // Noted when asked: Firefox may put the question to the visitor and answer much later.
      record("persist");
      try {
        Promise.resolve(navigator.storage?.persist?.()).then(
          (kept) => record("persist answer", { kept: kept ?? null }),
          () => record("persist answer", { kept: null }),
        );
      } catch {
        record("persist answer", { kept: null });
      }
    }

    async function runExec(player, line) {
      const movie = movieOf(player);
      const module = await core();
      const plan = callCore(module, "_swfweb_plan", line, movie);
      if (plan.notice) {
        record("exec", { line, notice: plan.notice });
        showNotice(player, plan.notice);
        return;
      }
      if (!plan.run) {
        record("exec", { line, box: plan.box });
        if (plan.box) showBox(player, plan.box);
        return;
      }
      await workerReady;
      showSetupProblem(player, movie);
      // A movie at the site's top has the folder "": its config.dat is "/config.dat" by URL.
      const key = plan.file && !plan.file.startsWith("/") ? `/${plan.file}` : plan.file;
      const run = async () => {
        let content = key ? await readStored(key) : null;
        if (key && !content) content = await siteCopy(key);
        const started = performance.now();
        let answer = runCore(module, line, movie, content);
        answer.coreMs = Math.round((performance.now() - started) * 100) / 100;
        if (answer.written.length > 0) {
          try {
            await writeStored(key, answer.bytes);
            askToKeepData();
          } catch (error) {
            // The storage is full (or a private window's, or the write was cut off): the old file
            // stays as it was, and the helper shows what it shows on a full disk.
            record("storage", { file: key, error: String(error?.name ?? error) });
            answer = runCore(module, line, movie, content, true);
          }
        }
        return answer;
      };
      const answer = key ? await withFileLock(key, "exclusive", run) : await run();
      record("exec", {
        line,
        folder: movie.folder,
        file: key,
        exit: answer.exit,
        box: answer.box,
        written: answer.written,
        coreMs: answer.coreMs,
      });
      if (answer.box) showBox(player, answer.box);
    }

    // -------------------------------------------------------------------------------------------
    // Boxes over the movie (one at a time, the others wait) and short notices.

    const boxQueue = [];
    let boxOpen = false;

    function over(player, style) {
      const rect = player.getBoundingClientRect();
      const layer = document.createElement("div");
      Object.assign(layer.style, {
        position: "absolute",
        left: `${rect.left + scrollX}px`,
        top: `${rect.top + scrollY}px`,
        width: `${Math.max(rect.width, 280)}px`,
        height: `${Math.max(rect.height, 140)}px`,
        zIndex: "2147483647",
        display: "flex",
        font: "14px system-ui, sans-serif",
        color: "#000",
        ...style,
      });
      document.body.append(layer);
      return layer;
    }

    function showBox(player, box) {
      record("box", { box });
      boxQueue.push({ player, box });
      if (!boxOpen) nextBox();
    }

    function nextBox() {
      const next = boxQueue.shift();
      boxOpen = Boolean(next);
      if (!next) return;
      const { player, box } = next;
      const isError = box.icon === "error";
      const layer = over(player, { alignItems: "center", justifyContent: "center", background: "rgba(0,0,0,0.25)" });
      layer.className = "swfhelper-meldung";
      const dialog = document.createElement("div");
      dialog.setAttribute("role", "alertdialog");
      Object.assign(dialog.style, {
        background: "#f0f0f0",
        border: "1px solid #666",
        boxShadow: "0 4px 16px rgba(0,0,0,0.4)",
        minWidth: "240px",
        maxWidth: "90%",
      });
      const title = document.createElement("div");
      title.textContent = box.title || "swfhelper";
      Object.assign(title.style, { background: "#fff", padding: "6px 10px", borderBottom: "1px solid #ccc" });
      const text = document.createElement("p");
      text.textContent = `${isError ? "\u2715 " : "\u2139 "}${box.text ?? ""}`;
      Object.assign(text.style, { margin: "16px 14px", whiteSpace: "pre-wrap" });
      text.dataset.icon = isError ? "error" : "info";
      const ok = document.createElement("button");
      ok.type = "button";
      ok.textContent = "OK";
      Object.assign(ok.style, { margin: "0 14px 12px auto", display: "block", minWidth: "80px" });
      const close = () => {
        layer.remove();
        player.focus?.();
        nextBox();
      };
      ok.addEventListener("click", close);
      dialog.addEventListener("keydown", (e) => {
        if (e.key === "Escape" || e.key === "Enter") close();
      });
      dialog.append(title, text, ok);
      layer.append(dialog);
      ok.focus();
    }

    // Notices stack at the foot of the movie, each for a few seconds.
    const noticeLayers = new WeakMap();
    // lasting: it stays (a set-up problem); else it goes after a few seconds.
    function showNotice(player, text, { lasting = false } = {}) {
      record("notice", { text });
      let layer = noticeLayers.get(player);
      if (!layer?.isConnected) {
        layer = over(player, { flexDirection: "column", justifyContent: "flex-end", pointerEvents: "none", zIndex: "2147483646" });
        noticeLayers.set(player, layer);
      }
      const notice = document.createElement("div");
      notice.className = "swfhelper-hinweis";
      notice.textContent = text;
      Object.assign(notice.style, { background: "#ffd", border: "1px solid #aa8", padding: "6px 10px", margin: "4px 8px" });
      layer.append(notice);
      if (lasting) {
        notice.classList.add("swfhelper-einrichtung");
        return;
      }
      setTimeout(() => {
        notice.remove();
        if (!layer.hasChildNodes()) layer.remove();
      }, NOTICE_MS);
    }

    // -------------------------------------------------------------------------------------------
    // The runtime's languages (runtime_languages.js): set before the runtime makes its players.

    /* the runtime's languages: runtime_languages.js */
    {
      const languages = validLanguagesForRuntime();
      if (languages) record("languages", languages);
    }

    // -------------------------------------------------------------------------------------------
    // Players: every one on the page, made by the page's script or by the runtime from <object>
    // and <embed>, gets a second fscommand handler; the page's own handler stays.

    const hooked = new WeakSet();
    const queues = new WeakMap();

    function onFSCommand(player, command, args) {
      const line = String(args);
      record("fscommand", { command: String(command), args: line });
      if (String(command).trim().toLowerCase() !== "exec") return;
      const queue = (queues.get(player) ?? Promise.resolve()).then(() =>
        runExec(player, line).catch((error) => {
          record("exec", { line, error: String(error) });
          console.error("swfhelper-web:", error);
          showBox(player, {
            icon: "error",
            title: "swfhelper",
            text: `Der Befehl konnte nicht ausgeführt werden:\n${error?.message ?? error}`,
          });
        }),
      );
      queues.set(player, queue);
    }

    function hook(element) {
      if (hooked.has(element) || typeof element.ruffle !== "function") return;
      hooked.add(element);
      element.ruffle().addFSCommandHandler((command, args) => onFSCommand(element, command, args));
      workerReady.then(() => showSetupProblem(element));
    }

    function found(element) {
      if (!element.tagName?.startsWith("RUFFLE-")) return;
      if (typeof element.ruffle === "function") hook(element);
      else customElements.whenDefined(element.localName).then(() => hook(element));
    }

    function scan(root) {
      found(root);
      root.querySelectorAll?.("*").forEach(found);
    }

    new MutationObserver((changes) => {
      for (const change of changes) change.addedNodes.forEach((node) => node.nodeType === 1 && scan(node));
    }).observe(document.documentElement, { childList: true, subtree: true });
    scan(document.documentElement);

    // -------------------------------------------------------------------------------------------
    // Backups: a movie folder's files (its lists and the config.dat beside it) as one file, in
    // the helper's backup format (src/bridge/backup.*, through the module), which swfhelper-play
    // saves and loads as well.

    const inFolder = (path, folder) => {
      if (!path.startsWith(folder)) return false;
      const rest = path.slice(folder.length);
      return rest.startsWith("/") || (rest.length > 0 && !rest.includes("/"));
    };

    async function backup(folder) {
      const module = await core();
      const files = [];
      for (const path of await storedPaths()) {
        if (typeof path !== "string" || !inFolder(path, folder)) continue;
        const bytes = await withFileLock(path, "shared", () => readStored(path));
        if (bytes) files.push({ name: path.slice(folder.length), bytes });
      }
      withText(module, folder, (folderAt) => module._swfweb_backup_begin(folderAt));
      for (const { name, bytes } of files) {
        withText(module, name, (nameAt) =>
          withBytes(module, bytes, (at, size) => module._swfweb_backup_add(nameAt, at, size)),
        );
      }
      const text = module.UTF8ToString(module._swfweb_backup_text());
      return new Blob([text], { type: "application/json" });
    }

    async function download(folder, fileName) {
      const blob = await backup(folder);
      const name = fileName ?? `${folder.split("/").filter(Boolean).pop() || "spielstaende"}-swfhelper.json`;
      const link = document.createElement("a");
      link.href = URL.createObjectURL(blob);
      link.download = name;
      document.body.append(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
      return name;
    }

    // What the visitor is asked before files that differ from the backup's (and that the helper
    // cannot merge) are replaced.
    const askToReplace = (paths) =>
      window.confirm(
        `Diese Dateien sind hier anders als in der Sicherung:\n${paths.join("\n")}\n\n` +
          "Durch die Dateien der Sicherung ersetzen? (Abbrechen behält sie, wie sie sind.)",
      );

    // Loads a backup (a File or Blob, or its text) into the folder it was made for (a backup of
    // swfhelper-play: the first movie's on the page; options.folder: that folder). Stores only
    // what the helper itself could have written there (the module's checks, then the folder and
    // the stored file's content by restoreRefusal), and loses nothing: score lists are merged by
    // the helper's own ranking, config.dat keeps its values and gains the backup's other keys,
    // and any other file that differs is replaced only when options.confirm(paths) (default: the
    // browser's question) says so. Resolves with the written paths; `merged` (written as a
    // merge), `kept` (not replaced) and `refused` ([{path, reason}]) are on the array. Rejects,
    // with a German message, a file that is no backup, and "Zu wenig Speicherplatz." when the
    // storage takes no more.
    async function restore(file, options = {}) {
      const module = await core();
      // The module refuses more than 16 MiB (kMaxBackupText) too; a larger file is not even read.
      if (typeof file !== "string" && file.size > 16 * 1024 * 1024) throw new Error("Die Sicherung ist zu groß.");
      const text =
        typeof file === "string" ? new TextEncoder().encode(file) : new Uint8Array(await file.arrayBuffer());
      const read = withBytes(module, text, (at, size) =>
        withOutput(module, module._swfweb_backup_read(at, Math.max(size, 0))),
      );
      if (read.error) throw new Error(read.error);
      const folder = options.folder ?? (read.from === "swfhelper-web" ? read.folder : firstFolder());
      const keyOf = (name) => {
        const path = folder + name;
        return path.startsWith("/") ? path : `/${path}`;
      };
      let offset = 0;
      const files = read.files.map(({ name, size }) => {
        const bytes = read.bytes.slice(offset, offset + size);
        offset += size;
        return { name, path: folder + name, key: keyOf(name), bytes };
      });
      // swfhelper-web's first backups name the refused files by their whole path.
      const refused = read.refused.map(({ name, reason }) => ({ path: read.version === 1 ? name : keyOf(name), reason }));
      const restored = [];
      const merged = [];
      const differing = [];
      const store = async (key, bytes) => {
        try {
          await writeStored(key, bytes);
        } catch (error) {
          record("storage", { file: key, error: String(error?.name ?? error) });
          throw new Error("Zu wenig Speicherplatz.");
        }
      };
      // `replace`: the backup's file replaces what is there; else it is merged into it.
      const load = (entry, replace) =>
        withFileLock(entry.key, "exclusive", async () => {
          const stored = await readStored(entry.key);
          const existing = stored ?? (await siteCopy(entry.key));
          const why = restoreRefusal(module, folder, entry.path, entry.bytes, existing);
          if (why) return { why };
          if (replace) {
            await store(entry.key, entry.bytes);
            return { kind: "new" };
          }
          const merge = withText(module, entry.name, (nameAt) =>
            withBytes(module, existing, (currentAt, currentSize) =>
              withBytes(module, entry.bytes, (bytesAt, size) =>
                withOutput(module, module._swfweb_backup_merge(nameAt, currentAt, currentSize, bytesAt, size)),
              ),
            ),
          );
          if (merge.kind === "new" || merge.kind === "merged") await store(entry.key, merge.bytes);
          return merge;
        });
      const note = (entry, outcome) => {
        if (outcome.why) refused.push({ path: entry.key, reason: outcome.why });
        else if (outcome.kind === "conflict") differing.push(entry);
        else if (outcome.kind !== "same") restored.push(entry.key);
        if (outcome.kind === "merged") merged.push(entry.key);
      };
      for (const entry of files) {
        const reason = restoreRefusal(module, folder, entry.path, entry.bytes, null);
        if (reason) refused.push({ path: entry.key, reason });
        else note(entry, await load(entry, false));
      }
      const kept = [];
      if (differing.length > 0 && (await (options.confirm ?? askToReplace)(differing.map((e) => e.key)))) {
        for (const entry of differing) note(entry, await load(entry, true));
      } else {
        kept.push(...differing.map((e) => e.key));
      }
      if (restored.length > 0) askToKeepData();
      record("restore", { paths: restored, merged, kept, refused });
      if (refused.length > 0) {
        console.warn(`swfhelper-web: nicht geladen: ${refused.map((r) => `${r.path} (${r.reason})`).join(", ")}`);
      }
      return Object.assign(restored, { merged, kept, refused });
    }

    // The folder of the first movie on the page, for a button that needs no argument.
    function firstFolder() {
      const player = Array.from(document.querySelectorAll("*")).find((e) => hooked.has(e));
      if (!player) throw new Error("Auf der Seite läuft kein Film.");
      return movieOf(player).folder;
    }

    window.swfhelperWeb = {
      events,
      ready: workerReady,
      readFile: (path) => withFileLock(path, "shared", () => readStored(path)),
      backup: (folder) => backup(folder ?? firstFolder()),
      download: (folder, fileName) => download(folder ?? firstFolder(), fileName),
      restore,
    };
  })(swfhelperCore);
})(document.currentScript);
