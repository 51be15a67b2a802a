#include "play/exec.h"

#include "play/code_page.h"
#include "play/exec_line.h"
#include "shell/app_title.h"
#include "shell/commands.h"
#include "shell/form.h"

namespace swf::play {
namespace {

// The file a list command would work on, when the list name may be used at all.
bool ListNameRefused(const std::vector<std::string>& args, const Places& places) {
  if (args.size() < 3) return false;
  const Command* command = FindCommand(args[1]);
  if (command == nullptr || command->file != Command::FileKind::kList) return false;
  const std::string& name = args[2];
  if (!ListNameAllowed(name)) return true;
  std::string native = name;
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return !WriteStaysInside(places, places.WorkFolder() + native);
}

}  // namespace

ExecAnswer RunExec(const std::string& line, const ExecSettings& settings, Platform& system) {
  ExecAnswer answer;
  const std::vector<std::string> parts = SplitExecLine(line);
  if (parts.empty()) {
    answer.notice = "Der Film hat kein Programm zum Starten angegeben.";
    return answer;
  }
  const std::string program = ValidUtf8(ProgramFileName(parts[0]));
  switch (ClassifyProgram(parts[0], settings.helper_names)) {
    case ProgramKind::kBatch:
      answer.notice = "Batch-Dateien (\xE2\x80\x9E" + program +
                      "\xE2\x80\x9C) werden im Browser nicht ausgef\xC3\xBChrt.";
      return answer;
    case ProgramKind::kOther:
      answer.notice =
          "Das Programm \xE2\x80\x9E" + program + "\xE2\x80\x9C wird im Browser nicht gestartet.";
      return answer;
    case ProgramKind::kHelper:
      break;
  }
  answer.ran = true;
  if (ListNameRefused(parts, settings.places)) {
    answer.exit_code = kExitFailed;
    answer.box = Box{"error", ValidUtf8(ApplicationTitle(parts[0])),
                     WithFullStop(Failure::File(3).Message())};
    return answer;
  }
  PlayPlatform platform(system, settings.places, parts, settings.windows_1252);
  TForm1 form(platform);
  answer.exit_code = form.FormCreate();
  answer.box = platform.box();
  return answer;
}

}  // namespace swf::play
