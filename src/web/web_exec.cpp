#include "web/web_exec.h"

#include "bridge/code_page.h"
#include "bridge/exec_line.h"
#include "bridge/list_name.h"
#include "bridge/write_rule.h"
#include "platform/side_file_names.h"
#include "shell/app_title.h"
#include "shell/commands.h"
#include "shell/form.h"
#include "vartext/var_line.h"

namespace swf::web {

namespace {

// A list name the page can also serve by its URL: the helper's rule, and no "." folder, which a
// URL would drop.
bool ListNameServable(std::string_view name) {
  if (!ListNameAllowed(name)) return false;
  const std::string native = WithSlashes(name);
  return native.find("/./") == std::string::npos && !native.ends_with("/.");
}

}  // namespace

ExecPlan PlanExec(const std::string& line, const ExecSettings& settings) {
  ExecPlan plan;
  const std::vector<std::string> parts = SplitExecLine(line);
  plan.notice = NotStartedNotice(parts, settings.helper_names);
  if (plan.notice) return plan;
  const Command* command = parts.size() >= 2 ? FindCommand(parts[1]) : nullptr;
  if (command != nullptr && parts.size() >= 3 && command->file == Command::FileKind::kList &&
      !ListNameServable(parts[2])) {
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
    // Not even read: the run refuses it (WebPlatform::LockFile), whatever the site has there.
    if (!WritableName(plan.file)) plan.file.clear();
  }
  return plan;
}

ExecResult RunExec(const std::string& line, const ExecSettings& settings,
                   const std::optional<std::string>& file_content, const std::string& today,
                   bool writes_fail) {
  ExecResult result;
  const ExecPlan plan = PlanExec(line, settings);
  if (!plan.run) {
    result.box = plan.box;
    return result;
  }
  WebPlatform platform(SplitExecLine(line), settings.folder, settings.windows_1252, today,
                       writes_fail);
  if (!plan.file.empty()) platform.PutFile(plan.file, file_content);
  TForm1 form(platform);
  result.exit_code = form.FormCreate();
  result.box = platform.box();
  result.written = platform.written();
  return result;
}

namespace {

// A movie folder as the page names it: "" or "/" and parts, none of them "." or "..", without a
// trailing "/" or control bytes.
bool IsMovieFolder(std::string_view folder) {
  if (folder.empty()) return true;
  if (folder[0] != '/' || folder.back() == '/') return false;
  for (char c : folder) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '\\' || c == ':') return false;
  }
  const std::string parts = std::string(folder) + "/";
  return parts.find("/./") == std::string::npos && parts.find("/../") == std::string::npos &&
         parts.find("//") == std::string::npos;
}

}  // namespace

std::optional<Failure> RestoreRefusal(std::string_view folder, std::string_view path,
                                      std::string_view content,
                                      std::optional<std::string_view> existing) {
  if (!IsMovieFolder(folder) || path.substr(0, folder.size()) != folder ||
      path.find('\\') != std::string_view::npos) {
    return Failure::BadName();
  }
  // What follows the folder must be a list name an exec could give there: "/liste.txt",
  // "/daten/liste.txt", or beside the folder "config.dat".
  const std::string_view name = path.substr(folder.size());
  if (!ListNameServable(name) || (folder.empty() && name[0] != '/')) return Failure::BadName();
  if (!MayWrite(path, content) || !MayWrite(path, existing)) return Failure::AccessDenied();
  return std::nullopt;
}

}  // namespace swf::web
