#include "web/web_exec.h"

#include "platform/side_file_names.h"
#include "shell/app_title.h"
#include "shell/commands.h"
#include "shell/form.h"
#include "vartext/var_line.h"
#include "web/code_page.h"
#include "web/exec_line.h"

namespace swf::web {

bool ListNameAllowed(std::string_view name) {
  if (name.empty()) return false;
  std::string native(name);
  for (char& c : native) {
    if (c == '\\') c = '/';
    if (static_cast<unsigned char>(c) < 0x20 || c == ':') return false;
  }
  if (native[0] != '/') return native.find('/') == std::string::npos && !IsSideFileName(native);
  size_t begin = 1;
  std::string_view last;
  while (begin <= native.size()) {
    size_t end = native.find('/', begin);
    if (end == std::string::npos) end = native.size();
    last = std::string_view(native).substr(begin, end - begin);
    if (last == ".." || last == ".") return false;
    begin = end + 1;
  }
  return !IsSideFileName(last);
}

ExecPlan PlanExec(const std::string& line, const ExecSettings& settings) {
  ExecPlan plan;
  const std::vector<std::string> parts = SplitExecLine(line);
  if (parts.empty()) {
    plan.notice = "Der Film hat kein Programm zum Starten angegeben.";
    return plan;
  }
  const std::string program = ValidUtf8(ProgramFileName(parts[0]));
  switch (ClassifyProgram(parts[0], settings.helper_names)) {
    case ProgramKind::kBatch:
      plan.notice = "Batch-Dateien (\xE2\x80\x9E" + program +
                    "\xE2\x80\x9C) werden im Browser nicht ausgef\xC3\xBChrt.";
      return plan;
    case ProgramKind::kOther:
      plan.notice =
          "Das Programm \xE2\x80\x9E" + program + "\xE2\x80\x9C wird im Browser nicht gestartet.";
      return plan;
    case ProgramKind::kHelper:
      break;
  }
  const Command* command = parts.size() >= 2 ? FindCommand(parts[1]) : nullptr;
  if (command != nullptr && parts.size() >= 3 && command->file == Command::FileKind::kList &&
      !ListNameAllowed(parts[2])) {
    plan.box = Box{"error", ValidUtf8(ApplicationTitle(parts[0])),
                   WithFullStop(Failure::File(3).Message())};
    return plan;
  }
  plan.run = true;
  if (command != nullptr && parts.size() >= 3) {
    std::string name = "config.dat";
    if (command->file == Command::FileKind::kList) {
      name = parts[2];
      for (char& c : name) {
        if (c == '\\') c = '/';
      }
    }
    plan.file = BuildListPath(settings.folder, name);
  }
  return plan;
}

ExecResult RunExec(const std::string& line, const ExecSettings& settings,
                   const std::optional<std::string>& file_content, const std::string& today) {
  ExecResult result;
  const ExecPlan plan = PlanExec(line, settings);
  if (!plan.run) {
    result.box = plan.box;
    return result;
  }
  WebPlatform platform(SplitExecLine(line), settings.folder, settings.windows_1252, today);
  if (!plan.file.empty()) platform.PutFile(plan.file, file_content);
  TForm1 form(platform);
  result.exit_code = form.FormCreate();
  result.box = platform.box();
  result.written = platform.written();
  return result;
}

}  // namespace swf::web
