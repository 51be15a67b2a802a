#include "play/exec.h"

#include "bridge/exec_line.h"
#include "shell/form.h"

namespace swf::play {

ExecAnswer RunExec(const std::string& line, const ExecSettings& settings, Platform& system) {
  ExecAnswer answer;
  const std::vector<std::string> parts = SplitExecLine(line);
  answer.notice = NotStartedNotice(parts, settings.helper_names);
  if (answer.notice) return answer;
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
