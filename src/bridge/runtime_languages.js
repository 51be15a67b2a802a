// The runtime builds its player's texts from navigator.languages and throws, leaving every player
// a bare unknown element, when a tag there is not a valid language tag: WebKitGTK browsers started
// in the C locale report "C". Called before the runtime makes a player, this shows the runtime the
// valid tags (or "en-US", the runtime's own fallback). Returns null when nothing had to change,
// else { reported, languages } for the page's record. Shared by swfhelper-play's page (served as
// a file of its own) and swfhelper-web (put into swfhelper-web.js).
function validLanguagesForRuntime() {
  const valid = (tag) => {
    try {
      return Intl.getCanonicalLocales(tag).length === 1;
    } catch {
      return false;
    }
  };
  const reported = Array.from(navigator.languages ?? []);
  const languages = reported.filter(valid);
  if (languages.length === reported.length && valid(navigator.language)) return null;
  if (languages.length === 0) languages.push("en-US");
  Object.defineProperty(navigator, "languages", { value: Object.freeze(languages), configurable: true });
  Object.defineProperty(navigator, "language", { value: languages[0], configurable: true });
  return { reported, languages };
}
