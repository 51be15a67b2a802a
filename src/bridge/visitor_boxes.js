// The helper's message boxes and notices as the visitor sees them, shared by swfhelper-play's
// page (served as a file of its own, styled by play.css) and swfhelper-web (put into
// swfhelper-web.js, styled inline: it brings no style sheet into the site's page). Boxes come
// one at a time, the others wait their turn; a notice goes by itself after a few seconds, or
// stays when it is lasting (a set-up problem the page author has to fix).
//
// What differs between the pages is where a box or a notice goes and how it looks:
//   record(type, detail)   the page's record of what happened ("box", "notice")
//   prefix                 put before every class and id ("swfhelper-" on a site's page)
//   styles                 inline styles by part: box, title, content, symbol, info, error, text,
//                          buttons, button, notice
//   boxHolder(target)      { holder, remove() }: where the box for `target` goes, and its removal
//   noticeHolder(target)   where a notice for `target` goes
//   noticesGone(holder)    called when the last notice has left `holder`
//   mayShow()              false once the page shows no more boxes (its program ended)
//   defaultTitle()         the title of a box that brings none
//   boxesClosed(target)    after the last waiting box closed: the focus goes back to the movie
//   noticeMs               how long a notice stays
function makeVisitorBoxes(options) {
  const {
    record,
    prefix = "",
    styles = {},
    boxHolder,
    noticeHolder,
    noticesGone = () => {},
    mayShow = () => true,
    defaultTitle = () => "swfhelper",
    boxesClosed = () => {},
    noticeMs = 8000,
  } = options;

  const waiting = [];
  let open = null; // the shown box's { target, remove }

  function make(tag, className, part, text) {
    const element = document.createElement(tag);
    if (className) element.className = className;
    if (text !== undefined) element.textContent = text;
    Object.assign(element.style, styles[part] ?? {});
    return element;
  }

  // The box's dialog: title, symbol and text, an OK button; `close` takes it away.
  function dialogOf(box, close) {
    const isError = box.icon === "error";
    const dialog = make("div", `${prefix}meldung`, "box");
    dialog.setAttribute("role", "alertdialog");
    dialog.setAttribute("aria-labelledby", `${prefix}meldung-titel`);
    dialog.setAttribute("aria-describedby", `${prefix}meldung-text`);
    const title = make("h2", `${prefix}meldung-titel`, "title", box.title || defaultTitle());
    title.id = `${prefix}meldung-titel`;
    const kind = isError ? "error" : "info";
    const symbol = make("span", `${prefix}meldung-symbol ${kind}`, "symbol", isError ? "\u2715" : "i");
    Object.assign(symbol.style, styles[kind] ?? {});
    symbol.setAttribute("role", "img");
    symbol.setAttribute("aria-label", isError ? "Fehler" : "Information");
    const text = make("p", `${prefix}meldung-text`, "text", box.text ?? "");
    text.id = `${prefix}meldung-text`;
    const content = make("div", `${prefix}meldung-inhalt`, "content");
    content.append(symbol, text);
    const ok = make("button", "", "button", "OK");
    ok.type = "button";
    ok.addEventListener("click", close);
    // Enter is the focused button's own: a second handler for it would close the next box too.
    dialog.addEventListener("keydown", (e) => {
      if (e.key === "Escape") close();
    });
    const buttons = make("div", `${prefix}meldung-knoepfe`, "buttons");
    buttons.append(ok);
    dialog.append(title, content, buttons);
    return { dialog, ok };
  }

  function showNext() {
    const { box, target } = waiting.shift();
    if (!mayShow()) {
      waiting.length = 0;
      return;
    }
    const { holder, remove } = boxHolder(target);
    let closed = false;
    const close = () => {
      if (closed) return;
      closed = true;
      remove();
      open = null;
      if (waiting.length > 0) showNext();
      else boxesClosed(target);
    };
    const { dialog, ok } = dialogOf(box, close);
    holder.append(dialog);
    open = { target, remove };
    ok.focus();
  }

  function showBox(box, target) {
    record("box", { box });
    waiting.push({ box, target });
    if (!open) showNext();
  }

  function showNotice(text, target, { lasting = false } = {}) {
    record("notice", { text });
    const holder = noticeHolder(target);
    const notice = make("div", `${prefix}hinweis`, "notice", text);
    holder.append(notice);
    if (lasting) {
      notice.classList.add(`${prefix}einrichtung`);
      return;
    }
    setTimeout(() => {
      notice.remove();
      if (!holder.hasChildNodes()) noticesGone(holder);
    }, noticeMs);
  }

  // Takes away the shown box and the waiting ones (the program ended).
  function closeAll() {
    waiting.length = 0;
    open?.remove();
    open = null;
  }

  return { showBox, showNotice, closeAll };
}
