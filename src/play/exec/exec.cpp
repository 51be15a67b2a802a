/*
 * Turns a planned exec into an answer, in one of two ways. If the plan carries a notice, nothing
 * runs and the notice is the answer, with a terminal hint for a foreign program. Otherwise the
 * helper's form runs on a PlayPlatform, and its exit code and box become the answer.
 */
#include "play/exec/exec.h"

#include "bridge/code_page.h"
#include "bridge/exec_line.h"
#include "play/exec/play_platform.h"
#include "shell/form.h"

namespace swf::play {
namespace {

// `text` as one word for a POSIX shell.
std::string ShellWord(const std::string& text) {
  // An empty text is not plain, since unquoted it would vanish from the command line; it becomes
  // ''. Inside quotes a single quote closes, escapes and reopens them: it's becomes 'it'\''s'.
  const bool plain = !text.empty() && text.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789._-+/=,@%") == std::string::npos;
  if (plain) return text;
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string HelperNameHint(const std::string& program) {
  return "Der Film ruft das Programm \xE2\x80\x9E" + program +
         "\xE2\x80\x9C auf. Ist das swfhelper unter einem anderen Namen, swfhelper-play mit "
         "--helper-name " +
         ShellWord(program) + " starten.";
}

PlayExecAnswer RunExec(const ExecPlan& plan, const PlayExecSettings& settings, Platform& system) {
  PlayExecAnswer answer;
  answer.notice = plan.notice;
  if (answer.notice) {
    // The check for empty args guards args[0] below.
    if (!plan.args.empty() && plan.program == ProgramKind::kOther) {
      answer.terminal_hint = HelperNameHint(ValidUtf8(ProgramFileName(plan.args[0])));
    }
    return answer;
  }
  answer.ran = true;
  // The form applies the helper's path rule; the platform refuses what no exec may write, with
  // the helper's own box.
  PlayPlatform platform(system, settings.places, plan.args, settings.windows_1252);
  TForm1 form(platform);
  answer.exit_code = form.FormCreate();
  // Read after FormCreate has returned, so that a box raised during the run is included.
  answer.box = platform.box();
  return answer;
}

PlayExecAnswer RunExec(std::string_view line, const PlayExecSettings& settings, Platform& system) {
  return RunExec(PlanExec(line, settings), settings, system);
}

}  // namespace swf::play
