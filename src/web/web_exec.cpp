#include "web/web_exec.h"

#include "bridge/code_page.h"
#include "bridge/list_name.h"
#include "bridge/write_rule.h"
#include "shell/app_title.h"
#include "shell/form.h"
#include "web/web_platform.h"

namespace swf::web {

WebExec PlanWebExec(std::string_view line, const WebExecSettings& settings) {
  WebExec exec{PlanExec(line, settings), settings.folder, settings.windows_1252, {}, {}};
  if (exec.plan.notice) return exec;
  WebPlatform form_platform(exec.plan.args, exec.folder, exec.windows_1252, "");
  const std::optional<CommandFile> file = FileOfRun(form_platform, exec.plan.args, exec.folder);
  if (!file) return exec;
  // A name the page could not serve by its URL is refused before anything is read; a missing
  // list name makes the command work on the folder, which the run refuses.
  if (!file->name.empty() && !ListNameServable(file->name)) {
    exec.box = Box{"error", ValidUtf8(ApplicationTitle(exec.plan.args[0])),
                   WithFullStop(Failure::Refused(Failure::Refusal::kBadName).Message())};
    return exec;
  }
  // Not even read when the run refuses it (WebPlatform::LockFile), whatever the site has there.
  if (!file->name.empty() && WritableName(file->path)) exec.file = StoreKey(file->path);
  return exec;
}

ExecAnswer PlanAnswer(const WebExec& exec) {
  ExecAnswer answer;
  answer.notice = exec.plan.notice;
  answer.box = exec.box;
  if (Runs(exec)) answer.file = exec.file;
  return answer;
}

WebExecDone RunExec(const WebExec& exec, const std::optional<std::string>& file_content,
                    const std::string& today, bool writes_fail) {
  WebExecDone done;
  if (!Runs(exec)) {
    done.answer = PlanAnswer(exec);
    return done;
  }
  WebPlatform platform(exec.plan.args, exec.folder, exec.windows_1252, today, writes_fail);
  if (exec.file) platform.PutFile(*exec.file, file_content);
  TForm1 form(platform);
  done.answer.ran = true;
  done.answer.exit_code = form.FormCreate();
  done.answer.box = platform.box();
  done.answer.file = exec.file;
  done.written = platform.written();
  done.answer.written.emplace();
  for (const auto& [key, bytes] : done.written) done.answer.written->push_back(key);
  return done;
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
    return Failure::Refused(Failure::Refusal::kBadName);
  }
  // What follows the folder must be a list name an exec could give there: "/liste.txt",
  // "/daten/liste.txt", or beside the folder "config.dat".
  const std::string_view name = path.substr(folder.size());
  if (!ListNameServable(name) || (folder.empty() && name[0] != '/')) {
    return Failure::Refused(Failure::Refusal::kBadName);
  }
  if (!MayWrite(path, content) || !MayWrite(path, existing)) {
    return Failure::Refused(Failure::Refusal::kAccessDenied);
  }
  return std::nullopt;
}

}  // namespace swf::web
