#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/failure.h"

namespace swf {

// Everything the program needs from the operating system. The core talks to the system only
// through this interface; each operating system has one implementation, chosen at build time,
// and tests use an in-memory fake. Texts are byte strings of two kinds:
// - argument text: the arguments, the current directory and every path built from them. On
//   Windows this is UTF-8 (the system's UTF-16 names, kept whole); on POSIX the bytes as given.
// - file text: what the files hold (names, keys, values, the date). On Windows the ANSI code
//   page, as the movies read it; on POSIX the same bytes as argument text.
// Operations that can fail throw swf::Failure carrying the German message for the error code.
class Platform {
 public:
  virtual ~Platform() = default;

  // Argument 0 is the program file's path; then the arguments after the program name, split by
  // the platform's rule, with empty arguments already dropped (an empty argument cannot be
  // passed).
  virtual std::vector<std::string> Arguments() = 0;

  // The process's current directory, without a trailing separator except at a root. Throws
  // Failure::File(3) ("Ungültiger Dateiname") when it has no name any more (it was removed).
  // Asked only by commands that work on a file.
  virtual std::string CurrentDirectory() = 0;

  // A file name given by a caller, in this system's form (e.g. backslashes become slashes).
  virtual std::string NativeFileName(const std::string& name) = 0;

  // An argument that goes into a file (a name, a key, a value) as file text. Windows: the
  // ANSI code page, converted as the system always converted command lines for such callers;
  // POSIX: unchanged. Arguments that name files or hold numbers are never converted.
  virtual std::string FileText(const std::string& argument) = 0;

  // Today's date in the user's short date format, e.g. "29.10.2004", as file text.
  virtual std::string TodayText() = 0;

  // Shows a plain message (about text, usage) titled `title` (argument text), and returns when
  // the user has seen it. Lines in `text` are separated by a single CR. Boxes stay in front of
  // every other window, a full-screen one included. Throws a Failure when the text could not be
  // shown (standard output on a full disk, a closed pipe).
  virtual void ShowMessage(const std::string& title, const std::string& text) = 0;

  // Reports a failed command once: title and the failure, whose message gets a full stop; its
  // subject is shown from the encoding its origin says. Where the report goes to a terminal,
  // control bytes in it (a quoted argument may hold any) are shown escaped, so that it stays one
  // line and cannot drive the terminal.
  virtual void ShowError(const std::string& title, const Failure& failure) = 0;

  // Tells the caller that `word` (argument text) is no command word. Never waits for the user.
  // Control bytes as for ShowError.
  virtual void ReportUnknownCommand(const std::string& title, const std::string& word) = 0;

  // True when `path` names an existing file; false when nothing is there (or a directory is:
  // a directory is not a file). Any other failure to find out (no permission to look, a loop of
  // links, a failing device) is thrown: a file that cannot be examined is never taken for a
  // missing one, which a command would write afresh.
  virtual bool FileExists(const std::string& path) = 0;

  // The whole content of the file at `path`.
  virtual std::string ReadFile(const std::string& path) = 0;

  // Puts `content` in place of the file at `path` (created when missing) so that a reader sees
  // either the old or the new whole file, never a part; on failure the old file stays as it was.
  virtual void ReplaceFile(const std::string& path, const std::string& content) = 0;

  // Held while one command reads and rewrites the file at `path`; released when destroyed or
  // when the process ends in any way.
  class Lock {
   public:
    virtual ~Lock() = default;
  };

  // Waits a bounded time (5 s) for exclusive use of the file at `path` against other runs, on
  // this machine and on others that share the folder, of either build; throws Failure::Locked()
  // when the wait runs out. Every build locks the same thing: byte 0 of the hidden, empty lock
  // file ".<name>.swfhelper-lock" beside the file, which is kept for good. Returns no lock (the
  // command goes on unlocked) only where no lock file may be made because nothing may be written
  // there, or where the file system has no byte-range locks; any other failure is thrown. A file
  // that may not be written through `path` (for one, another user's link in a shared folder) is
  // refused here, before anything is made. While holding the lock, removes the temporary files
  // killed runs on the same file left.
  virtual std::unique_ptr<Lock> LockFile(const std::string& path) = 0;
};

// The implementation for the system this program was built for.
std::unique_ptr<Platform> MakeSystemPlatform(int argc, char** argv);

}  // namespace swf
