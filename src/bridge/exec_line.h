#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace swf {

// The parts of an exec line as a projector would start them: program first, then its arguments.
// A line holding a TAB is split at TABs only (blanks inside a part stay, as movies for Flash 5
// projectors wrote names like "Anna Maria"); any other line by the helper's own Windows
// command-line rule. Empty parts are dropped, as an empty argument cannot be passed.
std::vector<std::string> SplitExecLine(std::string_view line);

enum class ProgramKind { kHelper, kBatch, kOther };

// What the program part names: the helper when its file name (after the last "/" or "\") is,
// ignoring ASCII case as Windows does, "swfhelper.exe", "swfhelper", or one of `helper_names`
// (each also with ".exe" added); a batch file for ".bat" and ".cmd"; else another program.
ProgramKind ClassifyProgram(std::string_view program, const std::vector<std::string>& helper_names);

// The file name of a program part, without its folders.
std::string_view ProgramFileName(std::string_view program);

// What the page tells the player when the exec line `parts` (split by SplitExecLine), whose
// program part is of `kind`, starts no helper: no program named, a batch file, or another
// program (German, UTF-8); nullopt when the line names the helper.
std::optional<std::string> NotStartedNotice(const std::vector<std::string>& parts,
                                            ProgramKind kind);

// How both bridges read a movie's exec lines and write its text.
struct ExecSettings {
  std::vector<std::string> helper_names;  // further names of the helper (ClassifyProgram)
  bool windows_1252 = false;              // text arguments go into files as Windows-1252
};

// An exec line read once, by the rules above, for the rest of the exec to carry.
struct ExecPlan {
  std::vector<std::string> args;              // program first (SplitExecLine)
  ProgramKind program = ProgramKind::kOther;  // kOther also when no program is named
  std::optional<std::string> notice;          // NotStartedNotice: the helper does not run
};

ExecPlan PlanExec(std::string_view line, const ExecSettings& settings);

}  // namespace swf
