#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "bridge/exec_answer.h"
#include "bridge/exec_line.h"
#include "platform/platform.h"
#include "play/files/places.h"

namespace swf::play {

struct PlayExecSettings : ExecSettings {
  Places places;
};

// What an exec did: the page's answer, and for the terminal, once per program name, what the
// movie called and the option that would carry it out as the helper (a program that is not the
// helper).
struct PlayExecAnswer : ExecAnswer {
  std::optional<std::string> terminal_hint;
};

// The terminal's line for a movie that calls `program` (its file name, UTF-8), which is not the
// helper: names it and the exact option that would run it as the helper, quoted for a shell
// where it needs that ("--helper-name HSTOOL.EXE").
std::string HelperNameHint(const std::string& program);

// Carries out one exec line read by PlanExec as the helper would in the movie's folder. A file no
// exec may write (see ExecWriteFor) gets the helper's error box and exit status 1, and nothing is
// written. The caller makes sure no other exec of this program runs at the same time.
PlayExecAnswer RunExec(const ExecPlan& plan, const PlayExecSettings& settings, Platform& system);
// The same for an exec line (UTF-8), read once by PlanExec.
PlayExecAnswer RunExec(std::string_view line, const PlayExecSettings& settings, Platform& system);

}  // namespace swf::play
