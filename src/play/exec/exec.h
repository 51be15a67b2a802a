#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "play/exec/play_platform.h"
#include "play/files/places.h"

namespace swf::play {

struct ExecSettings {
  Places places;
  std::vector<std::string> helper_names;  // --helper-name
  bool windows_1252 = false;              // text arguments go into files as Windows-1252
};

// What an exec did, as the page is told.
struct ExecAnswer {
  bool ran = false;
  std::optional<int> exit_code;
  std::optional<Box> box;
  std::optional<std::string> notice;
  // For the terminal, once per program name: what the movie called and the option that would
  // carry it out as the helper (a program that is not the helper).
  std::optional<std::string> terminal_hint;
};

// The terminal's line for a movie that calls `program` (its file name, UTF-8), which is not the
// helper: names it and the exact option that would run it as the helper, quoted for a shell
// where it needs that ("--helper-name HSTOOL.EXE").
std::string HelperNameHint(const std::string& program);

// Carries out one exec line (UTF-8) as the helper would in the movie's folder. A file no exec may
// write (see ExecWriteFor) gets the helper's error box and exit status 1, and nothing is written.
// The caller makes sure no other exec of this program runs at the same time.
ExecAnswer RunExec(const std::string& line, const ExecSettings& settings, Platform& system);

}  // namespace swf::play
