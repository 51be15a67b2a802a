#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "web/web_platform.h"

namespace swf::web {

struct ExecSettings {
  std::string folder;                     // the movie's folder as a URL path, e.g. "/games/quiz"
  std::vector<std::string> helper_names;  // further names of the helper (data-helper-names)
  bool windows_1252 = false;              // text arguments go into files as Windows-1252
};

// What the page does with an exec line before running it.
struct ExecPlan {
  bool run = false;                   // the helper runs: the page takes `file`'s lock, then Run
  std::string file;                   // the file the command works on; empty when none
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

// Runs the helper for `line` with the planned file's content (nothing: the storage has none).
ExecResult RunExec(const std::string& line, const ExecSettings& settings,
                   const std::optional<std::string>& file_content, const std::string& today);

}  // namespace swf::web
