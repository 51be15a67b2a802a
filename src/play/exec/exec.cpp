#include "play/exec/exec.h"

#include "bridge/code_page.h"
#include "bridge/exec_line.h"
#include "shell/form.h"

namespace swf::play {
namespace {

// `text` as one word for a POSIX shell.
std::string ShellWord(const std::string& text) {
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

ExecAnswer RunExec(const std::string& line, const ExecSettings& settings, Platform& system) {
  ExecAnswer answer;
  const std::vector<std::string> parts = SplitExecLine(line);
  answer.notice = NotStartedNotice(parts, settings.helper_names);
  if (answer.notice) {
    if (!parts.empty() && ClassifyProgram(parts[0], settings.helper_names) == ProgramKind::kOther) {
      answer.terminal_hint = HelperNameHint(ValidUtf8(ProgramFileName(parts[0])));
    }
    return answer;
  }
  answer.ran = true;
  // The form applies the helper's path rule; the platform refuses what no exec may write, with
  // the helper's own box.
  PlayPlatform platform(system, settings.places, parts, settings.windows_1252);
  TForm1 form(platform);
  answer.exit_code = form.FormCreate();
  answer.box = platform.box();
  return answer;
}

}  // namespace swf::play
