/*
 * Builds failures from a code and three message parts, joined once for what(). Plain file failures
 * take their wording from FileErrorMessage, so code and text match; the others pass their own
 * parts to the constructor.
 */
#include "platform/failure.h"

#include <utility>

namespace swf {

// what_ joins the members, not the parameters, which are already moved from; it must stay declared
// after them, since members are initialised in declaration order.
Failure::Failure(int code, std::string before, std::string subject, std::string after,
                 TextOrigin subject_origin)
    : code_(code),
      before_(std::move(before)),
      subject_(std::move(subject)),
      after_(std::move(after)),
      subject_origin_(subject_origin),
      what_(before_ + subject_ + after_) {}

const char* Failure::what() const noexcept { return what_.c_str(); }

Failure Failure::File(int code) { return Failure(code, FileErrorMessage(code), "", ""); }

Failure Failure::Refused(Refusal why) {
  Failure failure = why == Refusal::kBadName ? BadName() : AccessDenied();
  failure.refusal_ = why;
  return failure;
}

Failure Failure::NotAnInteger(std::string text, TextOrigin origin) {
  return Failure(0, "'", std::move(text), "' ist kein gültiger Integerwert", origin);
}

// FileErrorMessage has no case for 33 and would give "E/A-Fehler 33", so the text is passed here.
Failure Failure::Locked() {
  return Failure(33, "Die Datei ist durch einen anderen Vorgang gesperrt", "", "");
}

Failure Failure::OutOfMemory() { return File(8); }

std::string FileErrorMessage(int code) {
  switch (code) {
    case 2:
      return "Datei nicht gefunden";
    case 3:
      return "Ungültiger Dateiname";
    case 4:
      return "Zu viele geöffnete Dateien";
    case 5:
      return "Dateizugriff verweigert";
    case 8:
      return "Zu wenig Arbeitsspeicher";
    case 100:
      return "Versuch hinter dem Dateiende zu lesen";
    case 101:
      return "Zu wenig Speicherplatz";
    case 106:
      return "Ungültige numerische Eingabe";
    default:
      return "E/A-Fehler " + std::to_string(code);
  }
}

std::string UnknownCommandText(const std::string& word) { return "'" + word + "' ist kein Befehl"; }

std::string WithFullStop(std::string text) {
  // The cast makes bytes from 0x80 up sort after '.'; "E/A-Fehler 32" gains a full stop, while a
  // text ending in "!" (0x21) stays as it is.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

}  // namespace swf
