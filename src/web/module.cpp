// The functions swfhelper-web.js calls in the WebAssembly module. Texts go in as UTF-8 with a
// final zero byte; answers come back as JSON, file contents as bytes at swfweb_output().
#include <emscripten/emscripten.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "bridge/backup.h"
#include "platform/failure.h"
#include "web/json_text.h"
#include "web/web_exec.h"

namespace {

std::string answer;
std::string output;

swf::web::ExecSettings Settings(const char* folder, const char* helper_names, int windows_1252) {
  swf::web::ExecSettings settings;
  settings.folder = folder;
  settings.windows_1252 = windows_1252 != 0;
  std::string names = helper_names;
  size_t begin = 0;
  while (begin < names.size()) {
    size_t end = names.find('\n', begin);
    if (end == std::string::npos) end = names.size();
    if (end > begin) settings.helper_names.push_back(names.substr(begin, end - begin));
    begin = end + 1;
  }
  return settings;
}

// Today in the helper's German short form, dd.mm.yyyy, in the visitor's time zone.
std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%d.%m.%Y", &local);
  return text;
}

}  // namespace

extern "C" {

// {"run":true,"file":"/quiz/highscore.txt"} or {"run":false,"box":...,"notice":...}.
EMSCRIPTEN_KEEPALIVE const char* swfweb_plan(const char* line, const char* folder,
                                             const char* helper_names, int windows_1252) {
  const swf::web::ExecPlan plan =
      swf::web::PlanExec(line, Settings(folder, helper_names, windows_1252));
  answer = std::string("{\"run\":") + (plan.run ? "true" : "false") +
           ",\"file\":" + swf::web::JsonString(plan.file) +
           ",\"box\":" + swf::web::JsonBox(plan.box) +
           ",\"notice\":" + (plan.notice ? swf::web::JsonString(*plan.notice) : "null") + "}";
  return answer.c_str();
}

// Runs the helper. `content` is the planned file's content (`size` bytes), or missing when
// `size` is negative; `writes_fail` when the storage refused this command's write (the helper
// then fails as on a full disk). Answers {"exit":0,"box":...,"written":["/quiz/highscore.txt"]};
// the written file's new content is at swfweb_output().
EMSCRIPTEN_KEEPALIVE const char* swfweb_run(const char* line, const char* folder,
                                            const char* helper_names, int windows_1252,
                                            const char* content, int size, int writes_fail) {
  std::optional<std::string> file;
  if (size >= 0) file = std::string(content, static_cast<size_t>(size));
  const swf::web::ExecResult result = swf::web::RunExec(
      line, Settings(folder, helper_names, windows_1252), file, Today(), writes_fail != 0);
  std::string written = "[";
  output.clear();
  for (const auto& [path, bytes] : result.written) {
    if (written.size() > 1) written += ",";
    written += swf::web::JsonString(path);
    output = bytes;  // a command writes one file
  }
  answer = "{\"exit\":" + std::to_string(result.exit_code) +
           ",\"box\":" + swf::web::JsonBox(result.box) + ",\"written\":" + written + "]}";
  return answer.c_str();
}

// Why a backup's file is not restored: the helper's German message ("Ungültiger Dateiname.",
// "Dateizugriff verweigert."), or "" when it may be. `content` (`size` bytes) is what the backup
// brings, `existing` (`existing_size` bytes, missing when negative) what is there now.
EMSCRIPTEN_KEEPALIVE const char* swfweb_restore_refusal(const char* folder, const char* path,
                                                        const char* content, int size,
                                                        const char* existing, int existing_size) {
  std::optional<std::string_view> now;
  if (existing_size >= 0) now = std::string_view(existing, static_cast<size_t>(existing_size));
  const std::optional<swf::Failure> refusal = swf::web::RestoreRefusal(
      folder, path, std::string_view(content, static_cast<size_t>(size)), now);
  answer = refusal ? swf::WithFullStop(refusal->Message()) : std::string();
  return answer.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* swfweb_output() { return output.data(); }
EMSCRIPTEN_KEEPALIVE int swfweb_output_size() { return static_cast<int>(output.size()); }

}  // extern "C"

// -------------------------------------------------------------------------------------------
// Backups (bridge/backup.h): the same format, checks and merge as swfhelper-play's.

namespace {

swf::Backup pending_backup;

const char* MergeKindName(swf::MergeKind kind) {
  switch (kind) {
    case swf::MergeKind::kNew:
      return "new";
    case swf::MergeKind::kSame:
      return "same";
    case swf::MergeKind::kMerged:
      return "merged";
    case swf::MergeKind::kConflict:
      break;
  }
  return "conflict";
}

}  // namespace

extern "C" {

// A backup of `folder` is made file by file: begin, add each file, then its text.
EMSCRIPTEN_KEEPALIVE void swfweb_backup_begin(const char* folder) {
  pending_backup = swf::Backup{"swfhelper-web", folder, {}};
}

// `name` after the folder ("/highscore.txt", "config.dat"), `content` its `size` bytes.
EMSCRIPTEN_KEEPALIVE void swfweb_backup_add(const char* name, const char* content, int size) {
  pending_backup.files.push_back({name, std::string(content, static_cast<size_t>(size))});
}

// The backup's text (UTF-8).
EMSCRIPTEN_KEEPALIVE const char* swfweb_backup_text() {
  answer = swf::FormatBackup(pending_backup);
  pending_backup = {};
  return answer.c_str();
}

// Reads a backup's `size` bytes: {"error":"..."} or
// {"version":2,"from":...,"folder":...,"files":[{"name":
// "/highscore.txt","size":123}],"refused":[{"name":...,"reason":...}]}; the files' contents, one
// after the other, are at swfweb_output().
EMSCRIPTEN_KEEPALIVE const char* swfweb_backup_read(const char* text, int size) {
  const swf::ReadBackup read = swf::ParseBackup(std::string_view(text, static_cast<size_t>(size)));
  output.clear();
  if (!read.backup) {
    answer = "{\"error\":" + swf::web::JsonString(read.error) + "}";
    return answer.c_str();
  }
  answer = "{\"version\":" + std::to_string(read.version) +
           ",\"from\":" + swf::web::JsonString(read.backup->from) +
           ",\"folder\":" + swf::web::JsonString(read.backup->folder) + ",\"files\":[";
  for (size_t i = 0; i < read.backup->files.size(); ++i) {
    const swf::BackupFile& file = read.backup->files[i];
    if (i > 0) answer += ",";
    answer += "{\"name\":" + swf::web::JsonString(file.name) +
              ",\"size\":" + std::to_string(file.content.size()) + "}";
    output += file.content;
  }
  answer += "],\"refused\":[";
  for (size_t i = 0; i < read.refused.size(); ++i) {
    if (i > 0) answer += ",";
    answer += "{\"name\":" + swf::web::JsonString(read.refused[i].name) +
              ",\"reason\":" + swf::web::JsonString(read.refused[i].reason) + "}";
  }
  answer += "]}";
  return answer.c_str();
}

// Merges a backup's file into what is stored (`current`, missing when `current_size` is
// negative): {"kind":"new"|"same"|"merged"|"conflict"}, the content to write at swfweb_output().
EMSCRIPTEN_KEEPALIVE const char* swfweb_backup_merge(const char* name, const char* current,
                                                     int current_size, const char* incoming,
                                                     int incoming_size) {
  std::optional<std::string_view> now;
  if (current_size >= 0) now = std::string_view(current, static_cast<size_t>(current_size));
  swf::Merge merge = swf::MergeBackupFile(
      name, now, std::string_view(incoming, static_cast<size_t>(incoming_size)));
  output = std::move(merge.content);
  answer = std::string("{\"kind\":\"") + MergeKindName(merge.kind) + "\"}";
  return answer.c_str();
}

}  // extern "C"
