#pragma once

#include <exception>
#include <optional>
#include <string>

namespace swf {

// Where a quoted text came from: a file (bytes as the files hold text) or the command line
// (arguments as Platform::Arguments gives them). On Windows the two are in different encodings.
enum class TextOrigin { kFile, kArgument };

// The one error type of the program. A failure carries a code and a German message; the
// message may quote bytes the user gave (for example the text that is not a number). Those
// bytes are kept apart from the fixed wording, with where they came from, so that a platform can
// convert each part from its own encoding when it shows them.
class Failure : public std::exception {
 public:
  // A file operation failed with the given Windows-style error code (2 = not found, ...).
  static Failure File(int code);
  // The named file failures: "Ungültiger Dateiname" (3), "Dateizugriff verweigert" (5) and
  // "Zu wenig Speicherplatz" (101).
  static Failure BadName() { return File(3); }
  static Failure AccessDenied() { return File(5); }
  static Failure DiskFull() { return File(101); }
  static Failure NotFound() { return File(2); }
  // What a bridge to a movie refuses by its own rule, not because the system failed. The helper
  // shows such a refusal as it shows the system's failure with the same message.
  enum class Refusal {
    kBadName,       // a name that leaves the movie's places: "Ungültiger Dateiname"
    kAccessDenied,  // a name or file the helper never writes: "Dateizugriff verweigert"
  };
  static Failure Refused(Refusal why);
  // `text` (from `origin`) is not an integer.
  static Failure NotAnInteger(std::string text, TextOrigin origin = TextOrigin::kFile);
  // Another run kept the file locked for longer than we wait.
  static Failure Locked();
  // The memory a command needed could not be had (code 8, as Windows names it).
  static Failure OutOfMemory();

  int code() const { return code_; }
  const std::string& before() const { return before_; }
  const std::string& subject() const { return subject_; }
  const std::string& after() const { return after_; }
  TextOrigin subject_origin() const { return subject_origin_; }
  // Set for a Refused failure.
  std::optional<Refusal> refusal() const { return refusal_; }

  // The whole message, without a trailing full stop added.
  std::string Message() const { return before_ + subject_ + after_; }
  const char* what() const noexcept override;

 private:
  Failure(int code, std::string before, std::string subject, std::string after,
          TextOrigin subject_origin = TextOrigin::kFile);

  int code_;
  std::string before_;
  std::string subject_;
  std::string after_;
  TextOrigin subject_origin_;
  std::optional<Refusal> refusal_;
  std::string what_;
};

// The message for a file error code, e.g. 2 -> "Datei nicht gefunden", 32 -> "E/A-Fehler 32".
std::string FileErrorMessage(int code);

// What a caller is told when `word` (as given) is no command word: "'<word>' ist kein Befehl".
std::string UnknownCommandText(const std::string& word);

// Adds a full stop when the text's last byte sorts after '.', as error boxes always did.
std::string WithFullStop(std::string text);

}  // namespace swf
