#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/exec_answer.h"
#include "bridge/exec_line.h"
#include "platform/failure.h"

namespace swf::web {

struct WebExecSettings : ExecSettings {
  std::string folder;  // the movie's folder as a URL path, e.g. "/games/quiz"
};

// An exec the page carries out: the line read once (PlanExec), and what the page does before the
// run. The page hands it back to RunExec unchanged.
struct WebExec {
  ExecPlan plan;
  std::string folder;
  bool windows_1252 = false;
  // The file the command works on, as the page stores it (StoreKey), which the page locks and
  // reads; nullopt when none, or when its name is one the helper never writes (the run then
  // fails on it with the helper's box, without the page reading it).
  std::optional<std::string> file;
  std::optional<Box> box;  // shown instead of running (a list name the page cannot serve)
};

// Reads an exec line (UTF-8) as the helper's projector would start it, and asks the helper's
// form which file the run works on (FileOfRun).
WebExec PlanWebExec(std::string_view line, const WebExecSettings& settings);

// True when the helper runs for `exec`.
inline bool Runs(const WebExec& exec) { return !exec.plan.notice && !exec.box; }

// What the page is told before the run: ran false with the notice or box when the helper does not
// run; else "file", the file to lock and read.
ExecAnswer PlanAnswer(const WebExec& exec);

struct WebExecDone {
  ExecAnswer answer;                           // "written" names the files below
  std::map<std::string, std::string> written;  // by StoreKey, to put back into the storage
};

// Runs the helper for a planned `exec` with its file's content (the stored file, else the site's
// own file at its URL; nothing: neither is there). The write rule (bridge/write_rule.h) refuses a
// name or content the helper never writes with its "Dateizugriff verweigert" box, exit status 1,
// nothing written. `writes_fail`: the storage refused the write of an earlier run of the same
// command; this run fails on its write with the helper's "Zu wenig Speicherplatz" box.
WebExecDone RunExec(const WebExec& exec, const std::optional<std::string>& file_content,
                    const std::string& today, bool writes_fail = false);

// Why a backup's file may not be restored (the helper's failure), or nullopt when it may: its
// `path` must lie in `folder` (the movie folder the backup names, a URL path such as "/quiz"; ""
// for the site's top) or beside it as an exec's list name or config.dat puts it ("Ungültiger
// Dateiname" otherwise), and the write rule must allow its name, the `content` it brings and what
// is there now (`existing`: the stored file, else the site's own; "Dateizugriff verweigert").
std::optional<Failure> RestoreRefusal(std::string_view folder, std::string_view path,
                                      std::string_view content,
                                      std::optional<std::string_view> existing);

}  // namespace swf::web
