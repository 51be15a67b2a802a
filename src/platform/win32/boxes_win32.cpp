#include "platform/win32/boxes_win32.h"

#include "platform/win32/text_win32.h"
#include "platform/win32/windows_api.h"

namespace swf::win32 {

// A message box breaks lines at a lone CR, so the text goes in as it is.
void ShowMessageBox(const std::string& title, const std::string& text) {
  MessageBoxW(nullptr, Widen(text, CP_UTF8).c_str(), Widen(title, CP_ACP).c_str(),
              MB_OK | MB_SETFOREGROUND);
}

// The wording is UTF-8, the quoted subject (e.g. the text given for a number) ANSI bytes.
void ShowErrorBox(const std::string& title, const Failure& failure) {
  std::wstring text = Widen(failure.before(), CP_UTF8) + Widen(failure.subject(), CP_ACP) +
                      Widen(failure.after(), CP_UTF8);
  const std::string message = failure.Message();
  if (WithFullStop(message).size() > message.size()) text += L'.';
  MessageBoxW(nullptr, text.c_str(), Widen(title, CP_ACP).c_str(),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace swf::win32
