/*
 * Turns the command line into Options through one table, whose rows hold a name, a value name, the
 * help text and the function that applies the option. ParseOptions looks words up in it and
 * PlayUsageText prints it, so a new row is both accepted and listed without further code. Parsing
 * stops at the first mistake with a German text in `error`. Only the form of the arguments is
 * checked here, not whether a movie or folder exists.
 */
#include "play/start/options.h"

#include <algorithm>
#include <charconv>

namespace swf::play {
namespace {

// A switch's row: it sets `field` of the options.
template <bool Options::*field, bool to = true>
bool Set(Options& options, const std::string&, std::string&) {
  // The field is a template argument, so each row gets a plain function of its own that a
  // constexpr table can point to. `to` as false serves switches that turn something off, such as
  // --no-browser.
  options.*field = to;
  return true;
}

// A value's row: it keeps the value in `field`.
template <std::string Options::*field>
bool Keep(Options& options, const std::string& value, std::string&) {
  // Given twice, the last value wins.
  options.*field = value;
  return true;
}

// Adds instead of replacing, so repeated options keep their order and duplicates.
bool AddHelperName(Options& options, const std::string& value, std::string&) {
  options.helper_names.push_back(value);
  return true;
}

bool SetPort(Options& options, const std::string& text, std::string& error) {
  int port = -1;
  const auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), port);
  // from_chars stops at the first character that is no digit, so "80x" is caught by comparing
  // `end`; a number too large for int is caught by `result`. 0 is refused because main reads port
  // 0 as "any free port".
  if (result != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535) {
    error = "Ungültiger Port: " + text;
    return false;
  }
  options.port = port;
  return true;
}

// The options in the order --help lists them. A row with a value name takes the next argument.
constexpr PlayOption kOptions[] = {
    {"--port", "", "N", "auf Port N hören (sonst einem freien)", &SetPort},
    {"--no-browser", "", "", "keinen Browser öffnen, nur die Adresse zeigen",
     &Set<&Options::open_browser, false>},
    {"--data", "", "ORDNER", "Dateien in ORDNER schreiben statt in den Ordner des Films",
     &Keep<&Options::data_dir>},
    {"--root", "", "ORDNER",
     "alle Dateien unter ORDNER (dem Ordner des Films oder einem\n"
     "darüber, wie der CD) für den Film bereitstellen",
     &Keep<&Options::root>},
    {"--helper-name", "", "NAME", "auch NAME als swfhelper ausführen (mehrfach möglich)",
     &AddHelperName},
    {"--codepage", "", "", "Texte auch für Filme ab Version 6 als Windows-1252 schreiben",
     &Set<&Options::codepage>},
    {"--runtime", "", "ORDNER", "die Flash-Laufzeit (Ruffle) aus ORDNER",
     &Keep<&Options::runtime_dir>},
    {"--allow-home", "", "",
     "auch einen Film direkt im persönlichen Ordner spielen (seine\n"
     "Seite kann dann jede nicht versteckte Datei dort laden)",
     &Set<&Options::allow_home>},
    {"--network", "", "",
     "dem Film Inhalte aus dem Internet erlauben und Links\n"
     "nach Rückfrage öffnen",
     &Set<&Options::network>},
    {"--desktop", "", "",
     "ohne Terminal gestartet (aus dem Dateimanager): Fehler vor\n"
     "dem Start im Browser zeigen",
     &Set<&Options::desktop>},
    {"--help", "-h", "", "diese Hilfe", &Set<&Options::help>},
    {"--version", "", "", "die Version", &Set<&Options::version>},
};

// Whole words only: "--port=80" is not found and ends up as an unknown option. Without the test
// for an empty short name, an empty argument would match the first row that has none.
const PlayOption* FindOption(const std::string& arg) {
  for (const PlayOption& option : kOptions) {
    if (arg == option.name || (!option.short_name.empty() && arg == option.short_name)) {
      return &option;
    }
  }
  return nullptr;
}

}  // namespace

std::span<const PlayOption> PlayOptionTable() { return kOptions; }

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (const PlayOption* option = FindOption(arg)) {
      std::string value;
      // The value is the next word whatever it looks like: "--data --root" takes "--root" as the
      // folder. An empty one is refused, so the row functions never see it.
      if (!option->value.empty()) {
        if (i + 1 >= args.size() || args[i + 1].empty()) {
          error = "Die Option " + arg + " braucht einen Wert.";
          return std::nullopt;
        }
        value = args[++i];
      }
      if (!option->apply(options, value, error)) return std::nullopt;
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
      // A lone "-" is too short to get here and counts as a movie name.
      error = "Unbekannte Option: " + arg;
      return std::nullopt;
    } else {
      const bool after_dashes = arg == "--";
      if (after_dashes) {
        // "--" must be the last word but one, which lets a movie's name begin with a dash: for
        // "--", "-a.swf" i is 0 and the size 2. Options after it are not accepted.
        if (i + 2 != args.size()) {
          error = "Nach -- folgt genau ein Film.";
          return std::nullopt;
        }
        ++i;
      }
      if (!options.movie.empty()) {
        error = "Nur ein Film kann gespielt werden.";
        return std::nullopt;
      }
      options.movie = args[i];
    }
  }
  // --help and --version need no movie, but a mistake elsewhere on the line has already failed
  // above.
  if (options.movie.empty() && !options.help && !options.version) {
    error = "Kein Film angegeben.";
    return std::nullopt;
  }
  return options;
}

std::string PlayUsageText() {
  // The options' column: two spaces, the option and its value padded to this width, the text.
  constexpr size_t kWidth = 20;
  std::string text =
      "Aufruf: swfhelper-play [OPTIONEN] FILM.swf\n"
      "       swfhelper-play [OPTIONEN] PROJEKTOR.exe\n"
      "       swfhelper-play [OPTIONEN] ORDNER\n"
      "       swfhelper-play [OPTIONEN] ABBILD.iso|.cue|.bin|.nrg|ARCHIV.zip|.7z\n"
      "Spielt einen Flash-Film im Browser und führt seine Aufrufe von swfhelper aus. Statt\n"
      "des Films (.swf) geht auch ein Flash-Projektor (.exe, der Film steckt darin) oder der\n"
      "Ordner einer CD (was ihre autorun.inf startet, sonst ihr einziger Film oder Projektor),\n"
      "ebenso ein CD-Abbild (ISO, BIN/CUE, NRG) oder ein zip- oder 7z-Archiv des Ordners:\n"
      "es wird gelesen, wie es ist, nichts wird eingebunden oder ausgepackt.\n"
      "\n";
  for (const PlayOption& option : kOptions) {
    std::string left(option.name);
    if (!option.value.empty()) {
      left += ' ';
      left += option.value;
    }
    // "--port N" has 8 characters and is padded to 20; a left part of 20 or more still gets one
    // space before its text.
    left.resize(std::max(kWidth, left.size() + 1), ' ');
    std::string_view help = option.help;
    // `first` gives a row without help text its line too.
    for (bool first = true; !help.empty() || first; first = false) {
      const size_t end = std::min(help.find('\n'), help.size());
      text += "  ";
      text += first ? left : std::string(kWidth, ' ');
      text += help.substr(0, end);
      text += '\n';
      // Drops the line and its newline: "ab\ncd" loses 3 characters, then 2. The last line has no
      // newline, and removing more than is left would be undefined.
      help.remove_prefix(std::min(end + 1, help.size()));
    }
  }
  return text;
}

}  // namespace swf::play
