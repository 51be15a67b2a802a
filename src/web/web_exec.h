#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"
#include "web/web_platform.h"

namespace swf::web {

struct ExecSettings {
  std::string folder;                     // the movie's folder as a URL path, e.g. "/games/quiz"
  std::vector<std::string> helper_names;  // further names of the helper (data-helper-names)
  bool windows_1252 = false;              // text arguments go into files as Windows-1252
};

// What the page does with an exec line before running it.
struct ExecPlan {
  bool run = false;  // the helper runs: the page takes `file`'s lock, then Run
  // The file the command works on; empty when none, or when its name is one the helper never
  // writes (the run then fails on it with the helper's box, without the page reading it).
  std::string file;
  std::optional<Box> box;             // shown instead of running (a refused list name)
  std::optional<std::string> notice;  // shown instead of running (another program, a batch file)
};

struct ExecResult {
  int exit_code = 0;
  std::optional<Box> box;
  std::map<std::string, std::string> written;  // files to put back into the storage
};

// Reads an exec line (UTF-8) as the helper's projector would start it.
ExecPlan PlanExec(const std::string& line, const ExecSettings& settings);

// Runs the helper for `line` with the planned file's content (the stored file, else the site's
// own file at its URL; nothing: neither is there). The write rule (bridge/write_rule.h) refuses a
// name or content the helper never writes with its "Dateizugriff verweigert" box, exit status 1,
// nothing written. `writes_fail`: the storage refused the write of an earlier run of the same
// command; this run fails on its write with the helper's "Zu wenig Speicherplatz" box.
ExecResult RunExec(const std::string& line, const ExecSettings& settings,
                   const std::optional<std::string>& file_content, const std::string& today,
                   bool writes_fail = false);

// Why a backup's file may not be restored (the helper's failure), or nullopt when it may: its
// `path` must lie in `folder` (the movie folder the backup names, a URL path such as "/quiz"; ""
// for the site's top) or beside it as an exec's list name or config.dat puts it ("Ungültiger
// Dateiname" otherwise), and the write rule must allow its name, the `content` it brings and what
// is there now (`existing`: the stored file, else the site's own; "Dateizugriff verweigert").
std::optional<Failure> RestoreRefusal(std::string_view folder, std::string_view path,
                                      std::string_view content,
                                      std::optional<std::string_view> existing);

}  // namespace swf::web
