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

    /* the site's storage: site_storage.js */

    /* the visitor's boxes: visitor_boxes.js */

    /* the runtime's languages: runtime_languages.js */

    const MAX_EVENTS = 5000;

    // What the page author set on the script tag.
    function settingsOf(script) {
      return {
        worker: script?.dataset.worker ?? "",
        helperNames: (script?.dataset.helperNames ?? "").split(/\s+/).filter(Boolean),
        codepage: script?.dataset.codepage ?? "",
      };
    }

    // The page's record of what happened: the newest events only.
    function eventRecord() {
      const events = [];
      const record = (type, detail = {}) => {
        if (events.length >= MAX_EVENTS) events.splice(0, MAX_EVENTS / 2);
        events.push({ type, t: Math.round(performance.now() * 10) / 10, ...detail });
      };
      return { events, record };
    }

    const urlOfPath = (path) => new URL(path.split("/").map(encodeURIComponent).join("/"), location.origin);

    // The site's own copy of a file, the starting content of a list the site ships.
    function siteCopyOf(storage) {
      return async (path) => {
        try {
          const response = await fetch(urlOfPath(path), {
            cache: "no-store",
            headers: { [storage.SITE_COPY_HEADER]: "1" },
          });
          if (response.status !== 200 || response.redirected) return null;
          return new Uint8Array(await response.arrayBuffer());
        } catch {
          return null;
        }
      };
    }

    // Boxes and notices over the movie (visitor_boxes.js), styled here: the site's style sheet
    // knows nothing of them.
    const BOX_STYLES = {
      box: {
        background: "#f0f0f0",
        color: "#000",
        border: "1px solid #6d6d6d",
        boxShadow: "0 4px 16px rgba(0,0,0,0.4)",
        minWidth: "240px",
        maxWidth: "90%",
        textAlign: "left",
      },
      title: { margin: "0", padding: "6px 10px", background: "#fff", borderBottom: "1px solid #ccc", font: "inherit" },
      content: { display: "flex", gap: "14px", alignItems: "flex-start", padding: "16px 14px 12px", background: "#fff" },
      symbol: {
        flex: "none",
        width: "32px",
        height: "32px",
        borderRadius: "50%",
        color: "#fff",
        font: "bold 20px/32px Georgia, serif",
        textAlign: "center",
      },
      info: { background: "#2f74c0" },
      error: { background: "#c42b1c", fontFamily: "sans-serif" },
      text: { margin: "6px 0 0", whiteSpace: "pre-wrap", overflowWrap: "anywhere" },
      buttons: { display: "flex", justifyContent: "flex-end", padding: "10px 14px 12px" },
      button: { minWidth: "80px", font: "inherit" },
      notice: { background: "#ffd", border: "1px solid #aa8", padding: "6px 10px", margin: "4px 8px" },
    };

    // A layer over `player`, for a box or the notices.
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

    // Boxes over their movie, one at a time on the page; notices stack at the foot of the movie.
    function boxesOverPlayers(record) {
      const noticeLayers = new WeakMap();
      const boxes = makeVisitorBoxes({
        record,
        prefix: "swfhelper-",
        styles: BOX_STYLES,
        boxHolder: (player) => {
          const layer = over(player, { alignItems: "center", justifyContent: "center", background: "rgba(0,0,0,0.25)" });
          layer.className = "swfhelper-ebene";
          return { holder: layer, remove: () => layer.remove() };
        },
        noticeHolder: (player) => {
          let layer = noticeLayers.get(player);
          if (!layer?.isConnected) {
            layer = over(player, { flexDirection: "column", justifyContent: "flex-end", pointerEvents: "none", zIndex: "2147483646" });
            noticeLayers.set(player, layer);
          }
          return layer;
        },
        noticesGone: (layer) => layer.remove(),
        boxesClosed: (player) => player.focus?.(),
      });
      return {
        showBox: (player, box) => boxes.showBox(box, player),
        // lasting: it stays (a set-up problem); else it goes after a few seconds.
        showNotice: (player, text, { lasting = false } = {}) => boxes.showNotice(text, player, { lasting }),
      };
    }

    // The service worker. Commands wait until it answers this page's loads (`ready`), so that
    // the movie reads back what the command wrote. A set-up the author has to change (no
    // data-worker, a worker whose scope does not reach the page or the movie) is said once, in
    // German, over the movie and in the console.
    function serviceWorker(settings, record, showNotice) {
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

      const ready = startWorker().then((ok) => {
        record("worker", { ready: ok });
        return ok;
      });
      return { ready, showSetupProblem };
    }

    // The module's functions (embind: objects, strings and Uint8Arrays in and out).
    function coreCalls(settings) {
      let corePromise = null;
      const core = () => (corePromise ??= makeCore());

      // The request for one exec line of `movie`, as the module's planExec reads it.
      function execRequest(line, movie) {
        return { line, folder: movie.folder, helperNames: settings.helperNames, windows1252: movie.windows1252 };
      }

      // Why a backup's file is not restored (the helper's message), or "" when it may be.
      function restoreRefusal(module, folder, path, bytes, existing) {
        return module.restoreRefusal(folder, path, bytes, existing ?? null);
      }

      return { core, execRequest, restoreRefusal };
    }

    function decodedPath(pathname) {
      try {
        return decodeURIComponent(pathname);
      } catch {
        return pathname;
      }
    }

    // A movie: the folder its files lie in and the text it reads (Windows-1252: SWF 5 and older,
    // unless the page author said otherwise).
    function movieOfPlayer(player, settings) {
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

    // The site's data is kept as long as the browser allows: asked once per page, at the first
    // file written, without a word to the visitor (the browser decides; its answer changes nothing).
    function dataKeeper(record) {
      let persistAsked = false;
      return function askToKeepData() {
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
      };
    }

    // An exec line of a movie, carried out by the module on the stored file under its lock.
    function execRunner({ settings, record, calls, storage, siteCopy, askToKeepData, boxes, worker }) {
      const { core, execRequest } = calls;
      const { readStored, writeStored, withFileLock } = storage;
      const { showBox, showNotice } = boxes;
      const workerReady = worker.ready;
      const { showSetupProblem } = worker;
      const movieOf = (player) => movieOfPlayer(player, settings);

      async function runExec(player, line) {
        const movie = movieOf(player);
        const module = await core();
        const planned = module.planExec(execRequest(line, movie));
        if (planned.notice) {
          record("exec", { line, notice: planned.notice });
          showNotice(player, planned.notice);
          return;
        }
        if (!planned.plan) {
          record("exec", { line, box: planned.box });
          if (planned.box) showBox(player, planned.box);
          return;
        }
        await workerReady;
        showSetupProblem(player, movie);
        const key = planned.file;
        const run = async () => {
          let content = key ? await readStored(key) : null;
          if (key && !content) content = await siteCopy(key);
          const started = performance.now();
          let answer = module.runExec(planned.plan, content ?? null, false);
          answer.coreMs = Math.round((performance.now() - started) * 100) / 100;
          if (answer.written.length > 0) {
            try {
              await writeStored(key, answer.bytes);
              askToKeepData();
            } catch (error) {
              // The storage is full (or a private window's, or the write was cut off): the old file
              // stays as it was, and the helper shows what it shows on a full disk.
              record("storage", { file: key, error: String(error?.name ?? error) });
              answer = module.runExec(planned.plan, content ?? null, true);
            }
          }
          return answer;
        };
        const answer = key ? await withFileLock(key, "exclusive", run) : await run();
        record("exec", {
          line,
          folder: movie.folder,
          file: key,
          ran: answer.ran,
          exitCode: answer.exitCode,
          box: answer.box,
          written: answer.written,
          coreMs: answer.coreMs,
        });
        if (answer.box) showBox(player, answer.box);
      }

      return runExec;
    }

    // Players: every one on the page, made by the page's script or by the runtime from <object>
    // and <embed>, gets a second fscommand handler; the page's own handler stays. Returns the
    // first player found, for a call that names no folder.
    function watchPlayers({ record, runExec, boxes, worker }) {
      const { showBox } = boxes;
      const workerReady = worker.ready;
      const { showSetupProblem } = worker;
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

      return () => Array.from(document.querySelectorAll("*")).find((e) => hooked.has(e));
    }

    // Backups: a movie folder's files (its lists and the config.dat beside it) as one file, in
    // the helper's backup format (src/bridge/backup.*, through the module), which swfhelper-play
    // saves and loads as well.
    function backups({ record, calls, storage, siteCopy, askToKeepData, firstFolder }) {
      const { core, restoreRefusal } = calls;
      const { readStored, writeStored, storedPaths, withFileLock } = storage;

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
        return new Blob([module.backupText(folder, files)], { type: "application/json" });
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
        const read = module.backupRead(text);
        if (read.error) throw new Error(read.error);
        const folder = options.folder ?? (read.from === "swfhelper-web" ? read.folder : firstFolder());
        const keyOf = (name) => {
          const path = folder + name;
          return path.startsWith("/") ? path : `/${path}`;
        };
        const files = read.files.map(({ name, bytes }) => ({ name, path: folder + name, key: keyOf(name), bytes }));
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
            const merge = module.backupMerge(entry.name, existing ?? null, entry.bytes);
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

      return { backup, download, restore };
    }

    function start() {
      const settings = settingsOf(currentScript ?? document.querySelector("script[data-worker]"));
      const { events, record } = eventRecord();
      const storage = siteStorage();
      const siteCopy = siteCopyOf(storage);
      const boxes = boxesOverPlayers(record);
      const worker = serviceWorker(settings, record, boxes.showNotice);
      const calls = coreCalls(settings);
      const askToKeepData = dataKeeper(record);

      // Set before the runtime makes its players.
      const languages = validLanguagesForRuntime();
      if (languages) record("languages", languages);

      const runExec = execRunner({ settings, record, calls, storage, siteCopy, askToKeepData, boxes, worker });
      const firstPlayer = watchPlayers({ record, runExec, boxes, worker });
      // The folder of the first movie on the page, for a button that needs no argument.
      function firstFolder() {
        const player = firstPlayer();
        if (!player) throw new Error("Auf der Seite läuft kein Film.");
        return movieOfPlayer(player, settings).folder;
      }
      const { backup, download, restore } = backups({ record, calls, storage, siteCopy, askToKeepData, firstFolder });

      window.swfhelperWeb = {
        events,
        ready: worker.ready,
        readFile: storage.readFile,
        backup: (folder) => backup(folder ?? firstFolder()),
        download: (folder, fileName) => download(folder ?? firstFolder(), fileName),
        restore,
      };
    }

    start();
  })(swfhelperCore);
})(document.currentScript);
