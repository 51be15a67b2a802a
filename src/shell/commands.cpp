/*
 * Ties command words to the functions that carry them out. The caller finds a row with
 * FindCommand, builds the path from CommandFileName, and calls the row's function with a
 * CommandRun; that function works on the path through a ScoreListFile or SetSetting. Names, keys
 * and setting values pass through FileText on the way, while points and times go on as the caller
 * gave them.
 */
#include "shell/commands.h"

#include <array>

#include "scores/score_list.h"
#include "scores/timed_list.h"
#include "settings/settings_file.h"

namespace swf {
namespace {

using FileKind = Command::FileKind;

ScoreListFile SimpleList(CommandRun& run) {
  return ScoreListFile(run.platform, run.path, SimpleLayout());
}

ScoreListFile TimedList(CommandRun& run) {
  return ScoreListFile(run.platform, run.path, TimedLayout());
}

void RunEnterScore(CommandRun& run) {
  ScoreListFile file = SimpleList(run);
  // The points skip FileText, so a number that cannot be read is quoted in the caller's own text.
  EnterScore(file, run.platform.FileText(run.Arg(3)), run.Arg(4), run.platform.TodayText());
}

void RunResetScoreList(CommandRun& run) { SimpleList(run).Reset(); }

void RunCheckScoreList(CommandRun& run) { SimpleList(run).Check(); }

void RunEnterTimedScore(CommandRun& run) {
  ScoreListFile file = TimedList(run);
  // The time is argument 5; callers that give none pass the points as the time too.
  const std::string& time_text = run.Arg(5).empty() ? run.Arg(4) : run.Arg(5);
  const int place = EnterTimedScore(file, run.platform.FileText(run.Arg(3)), run.Arg(4), time_text,
                                    run.platform.TodayText());
  // Place 0 means the result did not get into the list; the caption then keeps what it held.
  if (place != 0) run.place_caption = std::to_string(place);
}

void RunResetTimedList(CommandRun& run) { TimedList(run).Reset(); }

void RunSetSetting(CommandRun& run) {
  SetSetting(run.platform, run.path, run.platform.FileText(run.Arg(2)),
             run.platform.FileText(run.Arg(3)));
}

// The flag after the word is needs_argument2. Entries and config do nothing without argument 2,
// whereas the resets and the check run even then.
constexpr std::array kCommands{
    Command{"hs_eintrag", true, FileKind::kList, RunEnterScore, "/DATEI NAME PUNKTE",
            "Ergebnis in die Bestenliste eintragen"},
    Command{"hs_reset", false, FileKind::kList, RunResetScoreList, "/DATEI",
            "leere Bestenliste schreiben"},
    Command{"hs_check", false, FileKind::kList, RunCheckScoreList, "/DATEI",
            "leere Bestenliste schreiben, wenn keine da ist"},
    Command{"hs2_eintrag", true, FileKind::kList, RunEnterTimedScore, "/DATEI NAME PUNKTE [ZEIT]",
            "Ergebnis in die Zeitliste eintragen"},
    Command{"hs2_reset", false, FileKind::kList, RunResetTimedList, "/DATEI",
            "leere Zeitliste schreiben"},
    Command{"config", true, FileKind::kSettings, RunSetSetting, "SCHLÜSSEL WERT",
            "Einstellung in config.dat setzen"},
};

}  // namespace

const std::string& CommandRun::Arg(size_t i) const {
  // Static because a reference is returned: a local string would be gone by the time the caller
  // reads it.
  static const std::string kEmpty;
  return i < args.size() ? args[i] : kEmpty;
}

std::string CommandFileName(const Command& command, const std::vector<std::string>& args) {
  if (command.file == FileKind::kSettings) return std::string(kSettingsFileName);
  return args.size() > 2 ? args[2] : std::string();
}

// The span, like the pointer FindCommand returns, refers to the constant table itself and stays
// valid for the whole run.
std::span<const Command> CommandTable() { return kCommands; }

const Command* FindCommand(std::string_view word) {
  for (const Command& command : kCommands) {
    if (command.word == word) return &command;
  }
  return nullptr;
}

}  // namespace swf
