// The functions swfhelper-web.js calls in the WebAssembly module (embind). An exec goes in as the
// page's object and comes out as the bridges' one answer (ExecAnswerJson), parsed; file contents
// go in and out as Uint8Array.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <ctime>
#include <optional>
#include <string>

#include "bridge/backup.h"
#include "platform/failure.h"
#include "web/web_exec.h"

namespace {

using emscripten::val;

std::optional<std::string> BytesOrNothing(const val& bytes) {
  if (bytes.isNull() || bytes.isUndefined()) return std::nullopt;
  return bytes.as<std::string>();
}

// A copy of `bytes` as a Uint8Array of its own.
val Bytes(const std::string& bytes) {
  return val(emscripten::typed_memory_view(bytes.size(),
                                           reinterpret_cast<const uint8_t*>(bytes.data())))
      .call<val>("slice");
}

val Parsed(const swf::ExecAnswer& answer) {
  return val::global("JSON").call<val>("parse", swf::ExecAnswerJson(answer));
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

// The exec the page hands back to runExec: its parts, not its line, so the line is read once.
val PlanObject(const swf::web::WebExec& exec) {
  val plan = val::object();
  plan.set("args", val::array(exec.plan.args));
  plan.set("folder", exec.folder);
  plan.set("windows1252", exec.windows_1252);
  plan.set("file", exec.file ? val(*exec.file) : val::null());
  return plan;
}

swf::web::WebExec ExecOf(const val& plan) {
  swf::web::WebExec exec;
  exec.plan.args = emscripten::vecFromJSArray<std::string>(plan["args"]);
  exec.plan.program = swf::ProgramKind::kHelper;
  exec.folder = plan["folder"].as<std::string>();
  exec.windows_1252 = plan["windows1252"].as<bool>();
  if (const val file = plan["file"]; !file.isNull()) exec.file = file.as<std::string>();
  return exec;
}

// {line, folder, helperNames, windows1252} -> the answer before the run (PlanAnswer), with
// "plan" for runExec when the helper runs.
val PlanExec(const val& request) {
  swf::web::WebExecSettings settings;
  settings.folder = request["folder"].as<std::string>();
  settings.helper_names = emscripten::vecFromJSArray<std::string>(request["helperNames"]);
  settings.windows_1252 = request["windows1252"].as<bool>();
  const swf::web::WebExec exec = swf::web::PlanWebExec(request["line"].as<std::string>(), settings);
  val answer = Parsed(swf::web::PlanAnswer(exec));
  if (swf::web::Runs(exec)) answer.set("plan", PlanObject(exec));
  return answer;
}

// Runs a planned exec with its file's content (null: there is none); `writesFail` when the
// storage refused this command's write. The answer's "bytes" hold the written file's content.
val RunExec(const val& plan, const val& content, bool writes_fail) {
  const swf::web::WebExecDone done =
      swf::web::RunExec(ExecOf(plan), BytesOrNothing(content), Today(), writes_fail);
  val answer = Parsed(done.answer);
  std::string bytes;
  for (const auto& [key, written] : done.written) bytes = written;  // a command writes one file
  answer.set("bytes", Bytes(bytes));
  return answer;
}

// Why a backup's file is not restored: the helper's German message ("Ungültiger Dateiname.",
// "Dateizugriff verweigert."), or "" when it may be. `content` is what the backup brings,
// `existing` (null: nothing) what is there now.
std::string RestoreRefusal(const std::string& folder, const std::string& path, const val& content,
                           const val& existing) {
  const std::optional<std::string> bytes = BytesOrNothing(content);
  const std::optional<std::string> now = BytesOrNothing(existing);
  std::optional<std::string_view> now_view;
  if (now) now_view = *now;
  const std::optional<swf::Failure> refusal =
      swf::web::RestoreRefusal(folder, path, bytes.value_or(std::string()), now_view);
  return refusal ? swf::WithFullStop(refusal->Message()) : std::string();
}

// Backups (bridge/backup.h): the same format, checks and merge as swfhelper-play's.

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

// The backup text of `folder`'s files ([{name: "/highscore.txt", bytes}], names after the folder).
std::string BackupText(const std::string& folder, const val& files) {
  swf::Backup backup{"swfhelper-web", folder, {}};
  const unsigned count = files["length"].as<unsigned>();
  for (unsigned i = 0; i < count; ++i) {
    const val file = files[i];
    backup.files.push_back({file["name"].as<std::string>(), file["bytes"].as<std::string>()});
  }
  return swf::FormatBackup(backup);
}

// Reads a backup's bytes: {error} or {version, from, folder, files: [{name, bytes}], refused:
// [{name, reason}]}.
val BackupRead(const val& text) {
  const swf::ReadBackup read = swf::ParseBackup(text.as<std::string>());
  val answer = val::object();
  if (!read.backup) {
    answer.set("error", read.error);
    return answer;
  }
  answer.set("version", read.version);
  answer.set("from", read.backup->from);
  answer.set("folder", read.backup->folder);
  val files = val::array();
  for (const swf::BackupFile& file : read.backup->files) {
    val entry = val::object();
    entry.set("name", file.name);
    entry.set("bytes", Bytes(file.content));
    files.call<void>("push", entry);
  }
  answer.set("files", files);
  val refused = val::array();
  for (const swf::RefusedFile& file : read.refused) {
    val entry = val::object();
    entry.set("name", file.name);
    entry.set("reason", file.reason);
    refused.call<void>("push", entry);
  }
  answer.set("refused", refused);
  return answer;
}

// Merges a backup's file into what is stored (`current`, null: nothing): {kind: "new" | "same" |
// "merged" | "conflict", bytes: the content to write}.
val BackupMerge(const std::string& name, const val& current, const val& incoming) {
  const std::optional<std::string> now = BytesOrNothing(current);
  std::optional<std::string_view> now_view;
  if (now) now_view = *now;
  const swf::Merge merge = swf::MergeBackupFile(name, now_view, incoming.as<std::string>());
  val answer = val::object();
  answer.set("kind", std::string(MergeKindName(merge.kind)));
  answer.set("bytes", Bytes(merge.content));
  return answer;
}

}  // namespace

EMSCRIPTEN_BINDINGS(swfhelper_web) {
  emscripten::function("planExec", &PlanExec);
  emscripten::function("runExec", &RunExec);
  emscripten::function("restoreRefusal", &RestoreRefusal);
  emscripten::function("backupText", &BackupText);
  emscripten::function("backupRead", &BackupRead);
  emscripten::function("backupMerge", &BackupMerge);
}
