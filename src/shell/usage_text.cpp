/*
 * Builds the German help and version texts. The command rows are read from CommandTable() at each
 * call, so a change to the table shows here by itself; the two options get their rows by hand.
 * Each row brings its own leading CR, which is why the usage ends without a line end.
 */
#include "shell/usage_text.h"

#include "shell/commands.h"

namespace swf {
namespace {

// The number of characters of a UTF-8 text: its bytes but continuation bytes.
size_t CharacterCount(std::string_view text) {
  size_t count = 0;
  for (const char c : text) {
    // A continuation byte has the form 10xxxxxx: "ü" is C3 BC, and only C3 counts, so it fills one
    // column.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

// Appends a line: two spaces, `left` padded to `width` characters, then `right`.
void AppendRow(std::string& text, std::string_view left, std::string_view right, size_t width) {
  text += "\r  ";
  text += left;
  if (!right.empty()) {
    const size_t length = CharacterCount(left);
    // A left part that reaches the column still gets one space; the test also keeps width - length
    // from wrapping around. "--help" has 6 characters, so 32 spaces follow.
    text.append(length < width ? width - length : 1, ' ');
    text += right;
  }
}

}  // namespace

std::string UsageText() {
  constexpr size_t kWidth = 38;
  std::string text = "swfhelper " SWFHELPER_VERSION " - Tool für Flash-Anwendungen\r";
  text += "Aufruf: swfhelper BEFEHL ARGUMENTE\r";
  text += "\rBefehle:";
  for (const Command& command : CommandTable()) {
    std::string left(command.word);
    left += ' ';
    left += command.arguments;
    AppendRow(text, left, command.meaning, kWidth);
  }
  AppendRow(text, kHelpOption, "diese Hilfe zeigen", kWidth);
  AppendRow(text, kVersionOption, "die Version zeigen", kWidth);
  text += "\r\rDATEI ist ein Name mit \"/\" am Anfang; die Liste liegt im aktuellen Verzeichnis.";
  text += "\rEinstellungen stehen in der Datei aktuelles Verzeichnis + \"config.dat\".";
  text += "\rOhne Argument zeigt swfhelper, was es ist.";
  text += "\r\rExit-Status: 0 erledigt, 1 Fehler (Meldung auf stderr), 2 unbekannter Befehl.";
  return text;
}

std::string VersionText() { return "swfhelper " SWFHELPER_VERSION " (MIT-Lizenz)"; }

}  // namespace swf
