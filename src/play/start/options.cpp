#include "play/start/options.h"

#include <charconv>

namespace swf::play {

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options options;
  const auto value = [&](size_t& i, std::string& out) {
    if (i + 1 >= args.size() || args[i + 1].empty()) {
      error = "Die Option " + args[i] + " braucht einen Wert.";
      return false;
    }
    out = args[++i];
    return true;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string text;
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--no-browser") {
      options.open_browser = false;
    } else if (arg == "--codepage") {
      options.codepage = true;
    } else if (arg == "--allow-home") {
      options.allow_home = true;
    } else if (arg == "--network") {
      options.network = true;
    } else if (arg == "--desktop") {
      options.desktop = true;
    } else if (arg == "--port") {
      if (!value(i, text)) return std::nullopt;
      int port = -1;
      const auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), port);
      if (result != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535) {
        error = "Ungültiger Port: " + text;
        return std::nullopt;
      }
      options.port = port;
    } else if (arg == "--data") {
      if (!value(i, options.data_dir)) return std::nullopt;
    } else if (arg == "--runtime") {
      if (!value(i, options.runtime_dir)) return std::nullopt;
    } else if (arg == "--root") {
      if (!value(i, options.root)) return std::nullopt;
    } else if (arg == "--helper-name") {
      if (!value(i, text)) return std::nullopt;
      options.helper_names.push_back(text);
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
      error = "Unbekannte Option: " + arg;
      return std::nullopt;
    } else {
      const bool after_dashes = arg == "--";
      if (after_dashes) {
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
  if (options.movie.empty() && !options.help && !options.version) {
    error = "Kein Film angegeben.";
    return std::nullopt;
  }
  return options;
}

std::string PlayUsageText() {
  return "Aufruf: swfhelper-play [OPTIONEN] FILM.swf\n"
         "       swfhelper-play [OPTIONEN] PROJEKTOR.exe\n"
         "       swfhelper-play [OPTIONEN] ORDNER\n"
         "       swfhelper-play [OPTIONEN] ABBILD.iso|.cue|.bin|.nrg|ARCHIV.zip|.7z\n"
         "Spielt einen Flash-Film im Browser und führt seine Aufrufe von swfhelper aus. Statt\n"
         "des Films (.swf) geht auch ein Flash-Projektor (.exe, der Film steckt darin) oder der\n"
         "Ordner einer CD (was ihre autorun.inf startet, sonst ihr einziger Film oder Projektor),\n"
         "ebenso ein CD-Abbild (ISO, BIN/CUE, NRG) oder ein zip- oder 7z-Archiv des Ordners:\n"
         "es wird gelesen, wie es ist, nichts wird eingebunden oder ausgepackt.\n"
         "\n"
         "  --port N            auf Port N hören (sonst einem freien)\n"
         "  --no-browser        keinen Browser öffnen, nur die Adresse zeigen\n"
         "  --data ORDNER       Dateien in ORDNER schreiben statt in den Ordner des Films\n"
         "  --root ORDNER       alle Dateien unter ORDNER (dem Ordner des Films oder einem\n"
         "                      darüber, wie der CD) für den Film bereitstellen\n"
         "  --helper-name NAME  auch NAME als swfhelper ausführen (mehrfach möglich)\n"
         "  --codepage          Texte auch für Filme ab Version 6 als Windows-1252 schreiben\n"
         "  --runtime ORDNER    die Flash-Laufzeit (Ruffle) aus ORDNER\n"
         "  --allow-home        auch einen Film direkt im persönlichen Ordner spielen (seine\n"
         "                      Seite kann dann jede nicht versteckte Datei dort laden)\n"
         "  --network           dem Film Inhalte aus dem Internet erlauben und Links\n"
         "                      nach Rückfrage öffnen\n"
         "  --desktop           ohne Terminal gestartet (aus dem Dateimanager): Fehler vor\n"
         "                      dem Start im Browser zeigen\n"
         "  --help              diese Hilfe\n"
         "  --version           die Version\n";
}

}  // namespace swf::play
