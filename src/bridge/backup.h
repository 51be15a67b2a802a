#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace swf {

// The backup file of a game's lists and settings, one format for both browser bridges
// (swfhelper-play saves and loads it on disk, swfhelper-web in the browser's storage): JSON text a
// person can read, every file as its lines.
//
//   {"format": "swfhelper-backup", "version": 2, "from": "swfhelper-play", "folder": "...",
//    "files": [{"name": "/highscore.txt", "codepage": "utf-8", "lines": ["&n1=Anna...", ...]}]}
//
// A file's `name` is what follows the movie's folder by the helper's path rule (folder + name):
// "/highscore.txt", "/daten/liste.txt", or "config.dat" beside the folder. Its content is its
// lines joined by CR LF; "codepage" says how its bytes became the JSON's UTF-8 ("utf-8": they
// were UTF-8; "windows-1252": each byte as its Windows-1252 character). The backups
// swfhelper-web wrote before ({"format": "swfhelper-web", "version": 1, "folder": "/quiz",
// "files": [{"path": "/quiz/highscore.txt", "base64": "..."}]}) are read as well.

inline constexpr size_t kMaxBackupText = 16 * 1024 * 1024;  // the whole backup file
inline constexpr size_t kMaxBackupFileSize = 1024 * 1024;   // one file in it
inline constexpr size_t kMaxBackupFiles = 512;

struct BackupFile {
  std::string name;     // after the movie's folder: "/highscore.txt", "config.dat"
  std::string content;  // the file's bytes
};

struct Backup {
  std::string from;    // the program that made it: "swfhelper-play" or "swfhelper-web"
  std::string folder;  // where it was made: a movie folder's URL path, or a folder on disk
  std::vector<BackupFile> files;
};

// A file of a backup that is not loaded, and the German reason.
struct RefusedFile {
  std::string name;
  std::string reason;
};

struct ReadBackup {
  std::optional<Backup> backup;  // nullopt: the text is no backup (`error` says why)
  std::string error;
  // Files left out, each with its reason, named as the backup names them: by their name after
  // the folder, in swfhelper-web's first backups (`version` 1) by their whole path.
  std::vector<RefusedFile> refused;
  int version = 0;
};

// The backup's text.
std::string FormatBackup(const Backup& backup);

// Reads a backup. A text that is no backup, is damaged or too large gives `error` (German) and
// no backup. Files the helper could never have written are left out into `refused`: a name that
// leaves the movie's places ("Ungültiger Dateiname."), a name or content the write rule refuses
// ("Dateizugriff verweigert."), a file over kMaxBackupFileSize, a name given twice.
ReadBackup ParseBackup(std::string_view text);

// True for a backup file's name: what an exec's list name or config.dat puts after the movie's
// folder, within its places (no "..", "." or empty part, no drive, no backslash, no control byte,
// no hidden side file of the helper, without a leading "/" no folder at all).
bool BackupNameAllowed(std::string_view name);

// True for a score list written as the helper writes it (simple or timed): what a backup of a
// folder on disk takes besides config.dat.
bool IsScoreList(std::string_view content);

// What loading a backup's file does to the file that is there.
enum class MergeKind {
  kNew,       // nothing there (or an empty file): the backup's content is written
  kSame,      // what is there already holds everything the backup brings: nothing is written
  kMerged,    // a score list or config.dat merged: `content` is written
  kConflict,  // another file that differs: replaced by the backup's only when the user agrees
};

struct Merge {
  MergeKind kind = MergeKind::kSame;
  std::string content;  // what to write (kNew, kMerged; kConflict: the backup's content)
};

// Merges the backup's `incoming` file `name` into what is there (`current`; nullopt: nothing).
// Two score lists of one layout, written as the helper writes them, are merged by the helper's
// own ranking (SimplePlaceFor, TimedPlaceFor): every result of the backup that the list does not
// hold already is entered where the helper would enter it; what falls below place 100 is left
// out. config.dat keeps every value it has and gains the keys only the backup has. Anything else
// that differs is a conflict.
Merge MergeBackupFile(std::string_view name, std::optional<std::string_view> current,
                      std::string_view incoming);

}  // namespace swf
