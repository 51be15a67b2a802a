// Today in the user's short date format, as file text (the ANSI code page). The user's locale
// may use characters the code page lacks (a Bulgarian date ends in a narrow no-break space and
// "г." on a German system): literal text of the picture that the code page cannot show is left
// out whole with what is glued to it, a blank it lacks becomes a plain blank, any other such
// character is dropped, and blanks at either end go ("16.12.2026"). Never a "?" or a look-alike
// in the file.
#include <algorithm>
#include <string_view>

#include "platform/system_platform.h"
#include "platform/win32/text_win32.h"
#include "platform/win32/windows_api.h"

namespace swf {
namespace {

using namespace win32;

bool IsSpace(wchar_t c) {
  WORD type = 0;
  return GetStringTypeW(CT_CTYPE1, &c, 1, &type) && (type & C1_SPACE) != 0;
}

bool AnsiHasAll(std::wstring_view text) {
  for (const wchar_t c : text) {
    if (!AnsiHas(c)) return false;
  }
  return true;
}

// A letter of the picture: part of a field (d, M, y, g), never literal text.
bool IsField(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// One character of text outside the date's own fields, as the files can hold it ("" to drop).
std::wstring Shown(wchar_t c) {
  if (AnsiHas(c)) return std::wstring(1, c);
  return IsSpace(c) ? L" " : L"";
}

// GetLocaleInfoW and GetDateFormatW count the terminating zero and answer 0 to a buffer too
// small; asked with none, they tell the size they need.
std::wstring UserPicture() {
  return GrownText([](wchar_t* buffer, DWORD size) {
    const int written =
        GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, buffer, static_cast<int>(size));
    if (written > 0) return static_cast<DWORD>(written - 1);
    return static_cast<DWORD>(
        std::max(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, nullptr, 0), 0));
  });
}

// The picture with its literal text fitted to the code page: a quoted stretch ('г') stays only
// when the code page has all of it; separators go through Shown.
std::wstring FittedPicture(std::wstring_view picture) {
  std::wstring fitted;
  for (size_t i = 0; i < picture.size();) {
    const wchar_t c = picture[i];
    if (c == L'\'') {
      size_t end = i + 1;
      std::wstring literal;
      while (end < picture.size()) {
        if (picture[end] != L'\'') {
          literal += picture[end++];
        } else if (end + 1 < picture.size() && picture[end + 1] == L'\'') {
          literal += L'\'';
          end += 2;
        } else {
          break;
        }
      }
      end = end < picture.size() ? end + 1 : end;
      if (AnsiHasAll(literal)) {
        fitted.append(picture.substr(i, end - i));
      } else {
        // What is glued to the text left out goes with it (the full stop of "'г'.").
        while (end < picture.size() && !IsField(picture[end]) && !IsSpace(picture[end])) ++end;
      }
      i = end;
    } else if (IsField(c)) {
      fitted += picture[i++];
    } else {
      fitted += Shown(picture[i++]);
    }
  }
  return fitted;
}

std::wstring FormatToday(const wchar_t* picture) {
  const DWORD flags = picture == nullptr ? DATE_SHORTDATE : 0;
  return GrownText([&](wchar_t* buffer, DWORD size) {
    const int written = GetDateFormatW(LOCALE_USER_DEFAULT, flags, nullptr, picture, buffer,
                                       static_cast<int>(size));
    if (written > 0) return static_cast<DWORD>(written - 1);
    return static_cast<DWORD>(
        std::max(GetDateFormatW(LOCALE_USER_DEFAULT, flags, nullptr, picture, nullptr, 0), 0));
  });
}

}  // namespace

std::string SystemPlatform::TodayText() {
  const std::wstring picture = FittedPicture(UserPicture());
  const std::wstring date = FormatToday(picture.empty() ? nullptr : picture.c_str());
  std::wstring fitted;
  for (const wchar_t c : date) fitted += Shown(c);
  const size_t first = fitted.find_first_not_of(L' ');
  if (first == std::wstring::npos) return {};
  return ToAnsi(std::wstring_view(fitted).substr(first, fitted.find_last_not_of(L' ') - first + 1));
}

}  // namespace swf
