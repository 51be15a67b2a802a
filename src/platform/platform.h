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

  // Argument 0 names the program as it was started (POSIX: argv[0] as given; Windows: the program
  // file's full path); then the arguments after the program name, split by the platform's rule,
  // with empty arguments already dropped (an empty argument cannot be passed).
  virtual std::vector<std::string> Arguments() = 0;

  // The process's current directory, without a trailing separator except at a root. Throws
  // Failure::BadName() ("Ungültiger Dateiname") when it has no name any more (it was removed).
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

  // The file calls. Reads, writes and locks of the system platform are the lock-and-replace
  // protocol, whose calling sequence and promises are stated once, in platform/protocol.h. A
  // caller may rely on this much:
  // - A failure is thrown, never passed over: a path that cannot be examined is not taken for a
  //   missing file, and a reported failure of ReplaceFile leaves the old content in the target's
  //   place (or, where a Windows replace stopped halfway, beside it, put back by the next lock).
  // - Only regular files are read, replaced or locked; anything else is refused with
  //   Failure::AccessDenied() before anything is made beside it, and a read never waits on a pipe.
  // - A replace shows a reader the whole old or the whole new content, except where the folder
  //   refuses new files and the file is written in place.
  virtual bool FileExists(const std::string& path) = 0;
  virtual std::string ReadFile(const std::string& path) = 0;
  virtual void ReplaceFile(const std::string& path, const std::string& content) = 0;

  // Held while one command reads and rewrites a file; released when destroyed or when the
  // process ends in any way.
  class Lock {
   public:
    virtual ~Lock() = default;
  };
  // Exclusive use of the file at `path` against every other run, of either build, on this
  // machine or another sharing the folder. Waits a bounded time, then throws Failure::Locked().
  // Null (the command goes on unlocked) only where this user may write nothing there or the file
  // system has no byte-range locks.
  virtual std::unique_ptr<Lock> LockFile(const std::string& path) = 0;
};

// The implementation for the system this program was built for.
std::unique_ptr<Platform> MakeSystemPlatform(int argc, char** argv);

}  // namespace swf
