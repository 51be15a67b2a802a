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

  // True when `path` names an existing regular file; false when nothing is there or something
  // that is not a regular file is (a directory, a pipe). Any other failure to find out (no
  // permission to look, a loop of links, a failing device) is thrown: a file that cannot be
  // examined is never taken for a missing one, which a command would write afresh.
  virtual bool FileExists(const std::string& path) = 0;

  // The whole content of the regular file at `path`. Never waits on a pipe or a device put in
  // its place: what is not a regular file is refused with Failure::File(5).
  virtual std::string ReadFile(const std::string& path) = 0;

  // Puts `content` in place of the file at `path` (created when missing), in one of two ways
  // (see platform/protocol.h):
  // - replace: a temporary file beside it, renamed over it. A reader sees the whole old or the
  //   whole new file, also after a crash at any moment.
  // - in place, only where the folder refuses the temporary file but the file may be written:
  //   the new content written over the old. A crash in the middle can leave a torn file.
  // Either way a failure that is reported leaves the file as it was, byte for byte. A link is
  // written at its target; what is not a regular file, or may not be written, is refused.
  virtual void ReplaceFile(const std::string& path, const std::string& content) = 0;

  // Held while one command reads and rewrites the file at `path`; released when destroyed or
  // when the process ends in any way.
  class Lock {
   public:
    virtual ~Lock() = default;
  };

  // Waits a bounded time (5 s) for exclusive use of the file at `path` against other runs, on
  // this machine and on others that share the folder, of either build; throws Failure::Locked()
  // when the wait runs out. Every build takes the same lock, chosen by the files alone:
  // - the lock file: byte 0 of the hidden, empty ".<name>.swfhelper-lock" beside the file, kept
  //   for good; every run that finds it or may make it takes this one. A run that may write the
  //   file but may not open an existing lock file is refused (Failure::File(5)), and so is
  //   anything but a plain, trusted file under that name.
  // - the target lock: byte 2^62 of the file itself, where no lock file exists and none can be
  //   made (the folder refuses new files, the medium is read-only, no inode is left).
  // Returns no lock (the command goes on unlocked) only where this user may write nothing there,
  // or where the file system has no byte-range locks. A file that may not be written through
  // `path` (another user's link in a shared folder, anywhere on the path) and a target that is
  // not a regular file are refused here, before anything is made. While holding the real lock,
  // removes the temporary files killed runs on the same file left.
  virtual std::unique_ptr<Lock> LockFile(const std::string& path) = 0;
};

// The implementation for the system this program was built for.
std::unique_ptr<Platform> MakeSystemPlatform(int argc, char** argv);

}  // namespace swf
