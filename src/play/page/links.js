// What a movie may open: a getURL or navigateToURL of the movie (and the runtime's own menu
// links) never opens a window or moves the page by itself.
//
// The runtime is told to ask before it opens an address (openUrlMode "confirm"); it asks through
// window.confirm, which this file answers: always "no", so the runtime itself opens nothing and
// never sends the movie's variables. The page then decides on the address alone:
//   - an address of the page's own origin (a file of the movie's folder or CD, the page itself)
//     opens in a new tab at once, as a projector opened such a file in the browser; the player
//     page itself never navigates, whatever window the movie named (_self, _top, _parent, a name).
//     A tab's navigation carries no session header, so a file of the folder ("/files/...") opens
//     with a ticket: the page asks the server for one (with its session), and the tab, opened at
//     once as a blank one, goes to "/open/<ticket>/<path>", which serves that file once;
//   - with --network, an http:, https: or mailto: address is shown in a German dialog and opens
//     in a new tab only when the user says so;
//   - everything else (another origin without --network, data:, blob:, file:, ...) is refused
//     and named in a notice.
// A javascript: address never reaches window.confirm: the page's Content-Security-Policy runs
// none of them, and window.open, which the runtime calls for one with a target, comes here too.
//
// play.js takes RUNTIME_OPTIONS into the runtime's configuration and calls configure() once it
// knows whether the program runs with --network.
"use strict";

window.swfhelperLinks = (() => {
  // How the runtime (Ruffle 0.6.0) words its question; the address follows, serialized without
  // blanks.
  const RUNTIME_ASKS = "The SWF file wants to open the website ";
  const MAX_REMEMBERED = 100;

  const nativeConfirm = window.confirm.bind(window);
  const openWindow = window.open.bind(window);
  let network = false;
  let record = () => {};
  let notify = () => {};
  // (path) => Promise<Response>: play.js's POST of /open with the session.
  let askTicket = null;
  let dialogOpen = false;
  // Addresses already named in a notice: a movie asking every frame gets one notice.
  const noticed = new Set();

  function openTab(url) {
    openWindow(url, "_blank", "noopener,noreferrer");
  }

  // A file of the movie's folder or CD. The tab is opened here, while the runtime still asks
  // within the user's click (a popup blocker lets that through, and the ticket's answer may come
  // later); it is a blank page of this origin until the ticket's address replaces it. The query
  // and the fragment stay the tab's own: the ticket is for the path, which the server checks.
  function openOwnFile(url, how) {
    const tab = askTicket ? openWindow("about:blank", "_blank") : null;
    if (!tab) {
      refuse(url.href, "blocked", `Der Browser hat das neue Fenster für ${shorten(url.href)} nicht geöffnet.`);
      return;
    }
    // The browser gives a tab opened from here a copy of this tab's session storage, the token
    // with it: the new tab keeps none.
    try {
      tab.sessionStorage.clear();
    } catch {
      // no storage to clear
    }
    record("link", { url: url.href, how, opened: "same origin" });
    const failed = (text) => {
      tab.close();
      record("open", { url: url.href, error: text });
      notify(text);
    };
    askTicket(url.pathname).then(
      async (response) => {
        if (!response.ok) {
          failed(
            response.status === 404
              ? `Die Datei ${shorten(url.href)} gibt es nicht.`
              : `swfhelper-play hat das Öffnen von ${shorten(url.href)} abgelehnt (HTTP ${response.status}).`,
          );
          return;
        }
        const ticketed = new URL(String((await response.json()).url), location.origin);
        if (ticketed.origin !== location.origin || !ticketed.pathname.startsWith("/open/")) {
          failed(`swfhelper-play hat für ${shorten(url.href)} keine Adresse gegeben.`);
          return;
        }
        ticketed.search = url.search;
        ticketed.hash = url.hash;
        // Nothing opened from here keeps a handle on the player page.
        tab.opener = null;
        tab.location.replace(ticketed.href);
        record("open", { url: url.href, opened: true });
      },
      () => failed(`${shorten(url.href)} lässt sich nicht öffnen: swfhelper-play antwortet nicht.`),
    );
  }

  function refuse(address, why, text) {
    record("link", { url: address, refused: why });
    if (noticed.has(address) || noticed.size >= MAX_REMEMBERED) return;
    noticed.add(address);
    notify(text);
  }

  // Every address the movie or the runtime wants opened comes here.
  function request(address, how) {
    if (address === "") {
      record("link", { url: address, how, refused: "empty" });
      return;
    }
    let url;
    try {
      url = new URL(address, location.href);
    } catch {
      refuse(address, "unreadable", "Der Film wollte eine Adresse öffnen, die sich nicht lesen lässt.");
      return;
    }
    const web = url.protocol === "http:" || url.protocol === "https:";
    // A blob: address carries the page's origin too, but holds what some script made: refused.
    if (web && url.origin === location.origin) {
      if (url.pathname.startsWith("/files/")) {
        openOwnFile(url, how);
        return;
      }
      record("link", { url: url.href, how, opened: "same origin" });
      openTab(url.href);
      return;
    }
    if (!["http:", "https:", "mailto:"].includes(url.protocol)) {
      refuse(url.href, "scheme", `Der Film wollte eine Adresse öffnen, die swfhelper-play nie öffnet: ${shorten(url.href)}`);
      return;
    }
    if (!network) {
      refuse(
        url.href,
        "no network",
        `Der Film wollte ${shorten(url.href)} öffnen. Seiten außerhalb öffnet swfhelper-play nur mit --network.`,
      );
      return;
    }
    if (dialogOpen) {
      record("link", { url: url.href, how, refused: "dialog open" });
      return;
    }
    ask(url.href);
  }

  const shorten = (text) => (text.length > 200 ? `${text.slice(0, 200)}…` : text);

  // The German dialog: the whole address, "Abbrechen" preselected.
  function ask(address) {
    dialogOpen = true;
    record("link", { url: address, asked: true });
    const make = (tag, className, text) => {
      const el = document.createElement(tag);
      if (className) el.className = className;
      if (text !== undefined) el.textContent = text;
      return el;
    };
    const holder = make("div", "verweis-halter");
    const dialog = make("div", "meldung");
    dialog.setAttribute("role", "alertdialog");
    dialog.setAttribute("aria-modal", "true");
    dialog.setAttribute("aria-labelledby", "verweis-titel");
    dialog.setAttribute("aria-describedby", "verweis-text");
    const title = make("h2", "meldung-titel", "Adresse öffnen?");
    title.id = "verweis-titel";
    const text = make("div", "meldung-text");
    text.id = "verweis-text";
    text.append(
      make("p", "", "Der Film möchte diese Adresse in einem neuen Tab öffnen:"),
      make("p", "verweis-adresse", address),
      make("p", "", "Nur öffnen, wenn Sie der Adresse trauen."),
    );
    const content = make("div", "meldung-inhalt");
    content.append(text);
    const yes = make("button", "", "Öffnen");
    const no = make("button", "", "Abbrechen");
    yes.type = no.type = "button";
    yes.id = "verweis-oeffnen";
    no.id = "verweis-abbrechen";
    const close = (opened) => {
      holder.remove();
      dialogOpen = false;
      record("link", { url: address, opened: opened ? "confirmed" : false, declined: !opened });
      // The user's click opens it: no popup blocker stands in the way.
      if (opened) openTab(address);
      document.getElementById("film")?.focus();
    };
    yes.addEventListener("click", () => close(true));
    no.addEventListener("click", () => close(false));
    dialog.addEventListener("keydown", (e) => {
      if (e.key === "Escape") close(false);
    });
    const buttons = make("div", "meldung-knoepfe");
    buttons.append(yes, no);
    dialog.append(title, content, buttons);
    holder.append(dialog);
    document.body.append(holder);
    no.focus();
  }

  // The runtime asks here before it opens an address; any other question goes to the browser.
  window.confirm = function confirm(message) {
    const text = String(message ?? "");
    if (!text.startsWith(RUNTIME_ASKS)) return nativeConfirm(message);
    request(text.slice(RUNTIME_ASKS.length).trim(), "getURL");
    return false;
  };

  // The runtime opens a javascript: address with a target, and its menu's links, with
  // window.open: the same rules, and never the runtime's window.
  window.open = function guardedOpen(url) {
    request(String(url ?? ""), "window.open");
    return null;
  };

  return {
    RUNTIME_OPTIONS: { openUrlMode: "confirm", allowNetworking: "all" },
    configure(options) {
      network = Boolean(options.network);
      record = options.record ?? record;
      notify = options.notify ?? notify;
      askTicket = options.askTicket ?? askTicket;
    },
  };
})();
