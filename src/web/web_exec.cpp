#include "web/web_exec.h"

#include "bridge/code_page.h"
#include "bridge/exec_line.h"
#include "platform/side_file_names.h"
#include "shell/app_title.h"
#include "shell/commands.h"
#include "shell/form.h"
#include "vartext/var_line.h"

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
  plan.notice = NotStartedNotice(parts, settings.helper_names);
  if (plan.notice) return plan;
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
