// The bar below the movie: where the game's lists and settings are, "Spielstände sichern" (the
// server's /backup as a file, src/bridge/backup.*, the format swfhelper-web loads too) and
// "Spielstände laden" (the server's /restore: merged with what is there; a file that differs
// otherwise is replaced only when the user agrees). Started from the desktop (no terminal), it
// also holds the program's start-up lines. play.js calls show() once the page is signed in; every
// request goes through its fetch, which adds the session.
"use strict";

window.swfhelperBackup = (() => {
  const bar = document.getElementById("spielstaende");
  const said = document.getElementById("sicherung-meldung");
  let context = null;

  const say = (text, problem = false) => {
    said.textContent = text;
    said.classList.toggle("problem", problem);
    context.record("backup", { text, problem });
  };

  const fileName = () => {
    const title = (context.session.title || "Spiel").replace(/\.[^.]*$/, "").replace(/[\\/:*?"<>|\s]+/g, "-");
    return `${title}-spielstaende.json`;
  };

  async function save() {
    try {
      const response = await fetch("/backup", { cache: "no-store" });
      if (!response.ok) throw new Error(`HTTP ${response.status}`);
      const blob = await response.blob();
      const link = document.createElement("a");
      link.href = URL.createObjectURL(blob);
      link.download = fileName();
      document.body.append(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
      say(`Gesichert als ${link.download} (im Download-Ordner des Browsers).`);
    } catch (e) {
      say(`Die Spielstände konnten nicht gesichert werden: ${e.message ?? e}`, true);
    }
  }

  const LIMIT = "Die Sicherung ist zu groß für swfhelper-play (höchstens 64 KiB).";

  async function send(text, replace) {
    const body = new URLSearchParams({ backup: text });
    if (replace) body.set("replace", "1");
    const response = await context.post("restore", body);
    if (response.status === 413) throw new Error(LIMIT);
    let answer = null;
    try {
      answer = await response.json();
    } catch {
      answer = null;
    }
    if (!response.ok || !answer) throw new Error(answer?.error ?? `HTTP ${response.status}`);
    if (answer.error) throw new Error(answer.error);
    return answer;
  }

  async function load(file) {
    said.textContent = "";
    try {
      const text = await file.text();
      let answer = await send(text, false);
      const written = [...answer.written];
      const merged = [...answer.merged];
      if (answer.kept.length > 0) {
        const replace = window.confirm(
          `Diese Dateien sind hier anders als in der Sicherung:\n${answer.kept.join("\n")}\n\n` +
            "Durch die Dateien der Sicherung ersetzen? (Abbrechen behält sie, wie sie sind.)",
        );
        if (replace) {
          answer = await send(text, true);
          written.push(...answer.written.filter((name) => !written.includes(name)));
        }
      }
      const lines = [
        written.length > 0
          ? `Geladen: ${written.join(", ")}${merged.length > 0 ? ` (zusammengeführt: ${merged.join(", ")})` : ""}. Der Film zeigt sie, wenn er sie neu lädt (sonst die Seite neu laden).`
          : "Nichts geladen: hier ist schon alles, was die Sicherung enthält.",
      ];
      if (answer.kept.length > 0) lines.push(`Behalten, wie sie waren: ${answer.kept.join(", ")}`);
      for (const r of answer.refused) lines.push(`Nicht geladen: ${r.name} (${r.reason})`);
      say(lines.join("\n"), answer.refused.length > 0);
    } catch (e) {
      say(`Nicht geladen: ${e.message ?? e}`, true);
    }
  }

  function show(given) {
    context = given;
    const { session } = context;
    document.getElementById("ablage").textContent = `Spielstände: ${session.scoresFolder}`;
    document.getElementById("ablage").title = session.scoresFolder;
    document.getElementById("sichern").addEventListener("click", save);
    const input = document.getElementById("laden");
    input.addEventListener("change", () => {
      const file = input.files[0];
      input.value = "";
      if (file) load(file);
    });
    if (session.startLines) {
      const lines = document.getElementById("startzeilen");
      lines.querySelector("pre").textContent = session.startLines;
      lines.hidden = false;
    }
    said.addEventListener("click", () => {
      said.textContent = "";
    });
    bar.hidden = false;
    document.body.classList.add("mit-leiste");
  }

  return { show };
})();
