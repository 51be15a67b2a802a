// Boxes: the program's own wording is UTF-8 and is converted for them.
#include "platform/system_platform.h"
#include "platform/win32/text_win32.h"
#include "platform/win32/windows_api.h"

namespace swf {
namespace {

using namespace win32;

// The program is mostly started by a batch file or a projector, which Windows need not let take
// the foreground; a topmost box is seen even then, above a full-screen projector that is itself
// topmost.
constexpr UINT kInFront = MB_SETFOREGROUND | MB_TOPMOST;

// Not every system honours MB_TOPMOST (Wine leaves the box a normal window), so the box is also
// made topmost as it is activated, by a hook on this thread for the time of the box.
LRESULT CALLBACK MakeTopmost(int code, WPARAM window, LPARAM detail) {
  if (code == HCBT_ACTIVATE) {
    SetWindowPos(reinterpret_cast<HWND>(window), HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  return CallNextHookEx(nullptr, code, window, detail);
}

void ShowBox(const std::wstring& title, const std::wstring& text, UINT kind) {
  const HHOOK hook = SetWindowsHookExW(WH_CBT, MakeTopmost, nullptr, GetCurrentThreadId());
  MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | kind | kInFront);
  if (hook != nullptr) UnhookWindowsHookEx(hook);
}

}  // namespace

// A message box breaks lines at a lone CR, so the text goes in as it is.
void SystemPlatform::ShowMessage(const std::string& title, const std::string& text) {
  ShowBox(Widen(title, CP_UTF8), Widen(text, CP_UTF8), 0);
}

// The wording is UTF-8; the quoted subject (e.g. the text given for a number) is the user's own
// text: UTF-8 when it came from the command line, ANSI bytes when it came from a file.
void SystemPlatform::ShowError(const std::string& title, const Failure& failure) {
  const UINT subject_code_page =
      failure.subject_origin() == TextOrigin::kArgument ? CP_UTF8 : CP_ACP;
  std::wstring text = Widen(failure.before(), CP_UTF8) +
                      Widen(failure.subject(), subject_code_page) + Widen(failure.after(), CP_UTF8);
  const std::string message = failure.Message();
  if (WithFullStop(message).size() > message.size()) text += L'.';
  ShowBox(Widen(title, CP_UTF8), text, MB_ICONERROR);
}

// No box: the caller (a movie or a batch file) sees exit status 2; a debugger sees this line.
void SystemPlatform::ReportUnknownCommand(const std::string& title, const std::string& word) {
  const std::string line = title + ": " + UnknownCommandText(word) + "\n";
  OutputDebugStringW(Widen(line, CP_UTF8).c_str());
}

}  // namespace swf
