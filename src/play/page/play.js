// Plays the movie named by the server's session in the Flash runtime and carries out its
// fscommands: exec (through the server), quit, fullscreen, allowscale, showmenu.
//
// What happened is kept in window.swfhelperPlay.events ({type, t, ...}, t in ms since the page
// started loading), so a test or a curious person can see every fscommand and every answer.
"use strict";

(() => {
  const NOTICE_MS = 8000;

  // The runtime starts the movie at once: no splash, no click-to-play, no unmute overlay (sound
  // begins with the first click where the browser wants a gesture). Script access lets the
  // movie's fscommand reach this page.
  const RUNTIME_CONFIG = {
    allowScriptAccess: true,
    autoplay: "on",
    unmuteOverlay: "hidden",
    splashScreen: false,
    warnOnUnsupportedContent: false,
    showSwfDownload: false,
    allowFullscreen: true,
    letterbox: "on",
    scale: "showAll",
    contextMenu: "on",
    logLevel: "warn",
  };

  // Ruffle's WebGL renderer on a software rasteriser (no graphics card: a virtual machine, a
  // remote desktop, a headless browser) draws slower than its canvas renderer and was seen to
  // lose the first click into a text field; there the page asks for the canvas renderer. With a
  // graphics card the runtime chooses.
  function softwareWebGl() {
    try {
      const gl = document.createElement("canvas").getContext("webgl");
      if (!gl) return true;
      const info = gl.getExtension("WEBGL_debug_renderer_info");
      const name = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER));
      gl.getExtension("WEBGL_lose_context")?.loseContext();
      return /swiftshader|llvmpipe|softpipe|software|basic render/i.test(name);
    } catch {
      return true;
    }
  }

  // A movie may send an fscommand every frame: the record keeps the newest ones only.
  const MAX_EVENTS = 20000;
  const events = [];
  window.swfhelperPlay = { events };
  const record = (type, detail = {}) => {
    if (events.length >= MAX_EVENTS) events.splice(0, MAX_EVENTS / 2);
    events.push({ type, t: Math.round(performance.now()), ...detail });
  };

  const stage = document.getElementById("buehne");
  let session = null;
  let player = null;
  let ended = false;

  // ---------------------------------------------------------------------------------------------
  // The session. The token comes in the address's fragment (http://127.0.0.1:PORT/#TOKEN), which
  // the browser sends to no server. The page keeps it in this tab's storage of its own origin
  // (scheme, host and port: no other server's page can read it; a reload keeps it) and sends it
  // in a header with every request to its server, its own and the runtime's. No request carries
  // cookies: every server on 127.0.0.1, on any port, is sent them and may set or evict them.

  const SESSION_HEADER = "X-Swfhelper-Session";
  const SESSION_KEY = "swfhelper-play-session";
  const TOKEN = /^[0-9a-f]{32}$/;
  let token = null;

  function storedToken() {
    try {
      const stored = sessionStorage.getItem(SESSION_KEY);
      return stored && TOKEN.test(stored) ? stored : null;
    } catch {
      return null; // storage switched off: the session lasts as long as the page
    }
  }

  function keepToken(value) {
    try {
      sessionStorage.setItem(SESSION_KEY, value);
    } catch {
      // kept in memory only
    }
  }

  // The tokens to try, the address's first: the token leaves the address bar and the history at
  // once, out of the movie's sight. The stored one stays until another is accepted, so a page
  // sent to an address with a wrong token (by a window that opened this one) stays signed in.
  function tokensToTry() {
    const given = location.hash.slice(1);
    if (location.hash || location.search || location.pathname !== "/") history.replaceState(null, "", "/");
    const tokens = [];
    if (TOKEN.test(given)) tokens.push(given);
    const stored = storedToken();
    if (stored && stored !== given) tokens.push(stored);
    return tokens;
  }

  const ownFetch = window.fetch.bind(window);

  // `input` and `init` as a request to this server with the session and without cookies; a
  // request to another host unchanged (it never sees the token).
  function signed(input, init) {
    const request = new Request(input, init);
    if (new URL(request.url).origin !== location.origin || !token) return request;
    const headers = new Headers(request.headers);
    headers.set(SESSION_HEADER, token);
    return new Request(request, { headers, credentials: "omit" });
  }

  // The runtime loads the movie and the files it asks for with fetch: each of its requests to
  // this server carries the session too.
  window.fetch = (input, init) => ownFetch(signed(input, init));

  function post(path, body = "", options = {}) {
    return fetch(`/${path}`, { method: "POST", body, cache: "no-store", ...options });
  }

  // exec lines run one after the other, in the order the movie sent them, as a projector
  // starts them one after the other.
  let execQueue = Promise.resolve();
  function exec(line) {
    execQueue = execQueue.then(() => runExec(line));
  }

  async function runExec(line) {
    let answer;
    let problem = null;
    try {
      const response = await post("exec", new URLSearchParams({ line }));
      if (response.ok) answer = await response.json();
      else problem = `swfhelper-play hat den Befehl abgelehnt (HTTP ${response.status}).`;
    } catch {
      problem = "swfhelper-play antwortet nicht.";
    }
    if (problem) {
      record("exec", { line, error: problem });
      if (!ended) {
        showBox({
          icon: "error",
          title: session?.title ?? "swfhelper-play",
          text: `Der Befehl konnte nicht ausgeführt werden:\n${problem}`,
        });
      }
      return;
    }
    record("exec", { line, answer });
    if (answer.box) showBox(answer.box);
    if (answer.notice) showNotice(answer.notice);
  }

  // The heartbeat tells the server that this page is still open; a worker sends it (see
  // heartbeat.js). When it goes unanswered, the page says so but claims no more than it knows:
  // the program may have ended, or be too busy to answer for a while. A program told to end
  // (Ctrl+C) answers the next heartbeat so: then the page says it ended.
  const pageId = crypto.randomUUID ? crypto.randomUUID() : String(Math.random()).slice(2);
  let heartbeatWorker = null;
  let silentBeats = 0;
  function heartbeatAnswered({ ok, ended: programEnded }) {
    if (programEnded && !ended) {
      end();
      return;
    }
    silentBeats = ok ? 0 : silentBeats + 1;
    const silent = silentBeats >= 2 && !ended;
    const band = document.getElementById("stumm");
    if (band.hidden === !silent) return;
    band.hidden = !silent;
    record(silent ? "silent" : "answering");
  }

  function startHeartbeat() {
    heartbeatWorker = new Worker("/page/heartbeat.js");
    heartbeatWorker.onmessage = (e) => heartbeatAnswered(e.data);
    heartbeatWorker.postMessage({ page: pageId, session: token });
  }

  function stopHeartbeat() {
    heartbeatWorker?.terminate();
    heartbeatWorker = null;
  }

  // A closed or reloaded page says so; the server ends once no page is left for a while. A
  // keepalive request outlives the page and, unlike a beacon, carries the session header. It is
  // made here whole, not through the wrapper: Firefox drops the keepalive flag of a request
  // made from another request, and then the request with the page.
  addEventListener("pagehide", () => {
    if (ended || !session || !token) return;
    ownFetch("/closed", {
      method: "POST",
      body: new URLSearchParams({ page: pageId }),
      headers: { [SESSION_HEADER]: token },
      credentials: "omit",
      cache: "no-store",
      keepalive: true,
    }).catch(() => {});
  });

  // The page says the program ended only when the program said it would.
  async function quit() {
    if (ended) return;
    let ok = false;
    try {
      ok = (await post("quit", new URLSearchParams({ page: pageId }))).ok;
    } catch {
      ok = false;
    }
    if (ok) {
      end();
      return;
    }
    record("quit", { error: true });
    showBox({
      icon: "error",
      title: session?.title ?? "swfhelper-play",
      text: "Das Programm lässt sich nicht beenden: swfhelper-play antwortet nicht.",
    });
  }

  function end() {
    ended = true;
    stopHeartbeat();
    document.getElementById("stumm").hidden = true;
    if (player) player.remove();
    player = null;
    boxes.closeAll();
    document.getElementById("ende").hidden = false;
    if (session) document.title = `${session.title} – beendet`;
    record("ended");
  }

  // ---------------------------------------------------------------------------------------------
  // Message boxes (one at a time, the others wait) and notices: visitor_boxes.js, styled by
  // play.css.

  const boxes = makeVisitorBoxes({
    record,
    boxHolder: () => {
      const holder = document.getElementById("meldungen");
      return { holder, remove: () => holder.replaceChildren() };
    },
    noticeHolder: () => document.getElementById("hinweise"),
    mayShow: () => !ended,
    defaultTitle: () => session?.title || "swfhelper",
    boxesClosed: () => player?.focus(),
    noticeMs: NOTICE_MS,
  });
  const showBox = (box) => boxes.showBox(box);
  const showNotice = (text) => boxes.showNotice(text);

  // ---------------------------------------------------------------------------------------------
  // Full screen, scaling, menu.

  // Set when the browser refused full screen without a gesture: the next click does it.
  let fullscreenOnClick = false;

  function setFullscreen(on) {
    fullscreenOnClick = false;
    if (!document.fullscreenEnabled) return;
    if (on && !document.fullscreenElement) {
      document.documentElement.requestFullscreen().then(
        () => record("fullscreen", { on: true }),
        () => {
          record("fullscreen", { on: false, waiting: true });
          fullscreenOnClick = true;
        },
      );
    } else if (!on && document.fullscreenElement) {
      document.exitFullscreen().then(
        () => record("fullscreen", { on: false }),
        () => {},
      );
    }
  }

  stage.addEventListener(
    "pointerdown",
    () => {
      if (!fullscreenOnClick) return;
      fullscreenOnClick = false;
      document.documentElement.requestFullscreen().then(
        () => record("fullscreen", { on: true }),
        () => {},
      );
    },
    true,
  );

  // allowscale false: the stage keeps its own size; true: it fills the window (proportions kept).
  function setScaling(on) {
    if (!player || !session) return;
    stage.classList.toggle("feste-groesse", !on);
    player.style.width = on ? "" : `${session.width}px`;
    player.style.height = on ? "" : `${session.height}px`;
  }

  // showmenu false: no context menu on the movie.
  let menuShown = true;
  stage.addEventListener(
    "contextmenu",
    (e) => {
      if (menuShown) return;
      e.preventDefault();
      e.stopPropagation();
    },
    true,
  );

  // Flash's own answers: "true"/"false" (any case); a projector also takes "1"/"0".
  const yes = (args) => /^\s*(true|1)\s*$/i.test(String(args));

  function onFSCommand(command, args) {
    const name = String(command).trim().toLowerCase();
    record("fscommand", { command: String(command), args: String(args) });
    if (ended) return true;
    switch (name) {
      case "exec":
        exec(String(args));
        break;
      case "quit":
        // After the exec lines sent before it: a movie that enters a result and quits keeps it.
        execQueue = execQueue.then(quit);
        break;
      case "fullscreen":
        setFullscreen(yes(args));
        break;
      case "allowscale":
        setScaling(yes(args));
        break;
      case "showmenu":
        menuShown = yes(args);
        break;
      default:
        // trapallkeys and everything else: the runtime has nothing matching; ignored.
        break;
    }
    return true;
  }

  // ---------------------------------------------------------------------------------------------
  // Start.

  function fail(text) {
    record("error", { text });
    const box = document.getElementById("fehler");
    box.textContent = text;
    box.hidden = false;
  }

  // Signs in with the first token the server takes; the session's description, or null.
  async function signIn() {
    const tokens = tokensToTry();
    try {
      for (const candidate of tokens.length ? tokens : [null]) {
        token = candidate;
        const response = await fetch("/session", { cache: "no-store" });
        if (response.status === 403) continue;
        if (!response.ok) throw new Error(`HTTP ${response.status}`);
        const described = await response.json();
        if (candidate) keepToken(candidate);
        return described;
      }
    } catch (e) {
      fail(`Der Film kann nicht abgespielt werden: swfhelper-play antwortet nicht (${e.message ?? e}).`);
      return null;
    }
    token = null;
    fail("Diese Seite ist nicht angemeldet: die Adresse öffnen, die swfhelper-play im Terminal zeigt.");
    return null;
  }

  // The address with a new token pasted into this tab changes only the fragment: take it.
  addEventListener("hashchange", () => {
    if (TOKEN.test(location.hash.slice(1))) location.reload();
  });

  async function start() {
    session = await signIn();
    if (!session) return;
    document.title = session.title;
    startHeartbeat();
    // The bar below the movie: where the scores are, saving and loading them (backup.js).
    window.swfhelperBackup?.show({ session, post, record });

    // What the movie may open (links.js): without it the movie does not start.
    const links = window.swfhelperLinks;
    if (!links) {
      fail("Der Film kann nicht abgespielt werden: Ein Teil der Seite (links.js) fehlt.");
      return;
    }
    links.configure({
      network: session.network === true,
      record,
      notify: showNotice,
      // A ticket for a tab of its own to open one file of the folder (a navigation carries no
      // session header).
      askTicket: (path) => post("open", new URLSearchParams({ path })),
    });

    const runtime = window.RufflePlayer?.newest?.();
    if (!runtime) {
      fail("Der Film kann nicht abgespielt werden: Der Flash-Player (Ruffle) fehlt.");
      return;
    }
    const languages = validLanguagesForRuntime();  // runtime_languages.js
    if (languages) record("languages", languages);
    const renderer = softwareWebGl() ? { preferredRenderer: "canvas" } : {};
    record("renderer", { preferred: renderer.preferredRenderer ?? null });
    player = runtime.createPlayer();
    if (typeof player.ruffle !== "function") {
      // The runtime's element did not start in this browser (see the browser console).
      fail("Der Film kann nicht abgespielt werden: Der Flash-Player (Ruffle) startet in diesem Browser nicht.");
      return;
    }
    player.id = "film";
    player.onFSCommand = onFSCommand;
    player.addEventListener("loadedmetadata", () => record("loaded"));
    stage.append(player);
    try {
      await player.ruffle().load({
        ...RUNTIME_CONFIG,
        ...renderer,
        ...links.RUNTIME_OPTIONS,
        url: new URL(session.movie, location.origin + "/").href,
        base: new URL(session.base, location.origin + "/").href,
        publicPath: new URL("/ruffle/", location.origin).href,
      });
    } catch (e) {
      fail(`Der Film „${session.title}“ kann nicht abgespielt werden: ${e.message ?? e}`);
      return;
    }
    player.focus();
  }

  start();
})();
