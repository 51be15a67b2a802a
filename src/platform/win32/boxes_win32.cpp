#include "platform/win32/boxes_win32.h"

#include "platform/win32/text_win32.h"
#include "platform/win32/windows_api.h"

namespace swf::win32 {
namespace {

// The program is mostly started by a batch file or a projector, which Windows need not let take
// the foreground; a topmost box is seen even then, above a full-screen projector that is itself
// topmost.
constexpr UINT kInFront = MB_SETFOREGROUND | MB_TOPMOST;

}  // namespace

// A message box breaks lines at a lone CR, so the text goes in as it is.
void ShowMessageBox(const std::string& title, const std::string& text) {
  MessageBoxW(nullptr, Widen(text, CP_UTF8).c_str(), Widen(title, CP_UTF8).c_str(),
              MB_OK | kInFront);
}

// The wording is UTF-8; the quoted subject (e.g. the text given for a number) is the user's own
// text: UTF-8 when it came from the command line, ANSI bytes when it came from a file.
void ShowErrorBox(const std::string& title, const Failure& failure) {
  const UINT subject_code_page =
      failure.subject_origin() == TextOrigin::kArgument ? CP_UTF8 : CP_ACP;
  std::wstring text = Widen(failure.before(), CP_UTF8) +
                      Widen(failure.subject(), subject_code_page) + Widen(failure.after(), CP_UTF8);
  const std::string message = failure.Message();
  if (WithFullStop(message).size() > message.size()) text += L'.';
  MessageBoxW(nullptr, text.c_str(), Widen(title, CP_UTF8).c_str(),
              MB_OK | MB_ICONERROR | kInFront);
}

}  // namespace swf::win32
