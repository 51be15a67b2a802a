/*
 * Builds a small HTML page around a failure message and stores it as a new file in the folder
 * OwnPageFolder gives. WriteErrorPage first gets that folder, then removes expired pages, then
 * creates and fills the new file. Old pages are recognised by the same prefix and suffix that name
 * new ones. A missing folder or a failed write ends with nullopt, while trouble during the removal
 * is passed over and does not stop the new page.
 */
#include "play/error_page.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <vector>

#include "play/launch_page.h"

namespace swf::play {
namespace {

constexpr char kPrefix[] = "fehler-";
constexpr char kSuffix[] = ".html";

// Goes byte by byte, which keeps UTF-8 intact: the bytes of a multi-byte character are never one
// of the four escaped ones. "a<b" becomes "a&lt;b".
std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

bool IsErrorPage(const std::string& name) {
  const std::string suffix = kSuffix;
  // rfind from position 0 can match only at the start, so this is a prefix test. The size test
  // keeps the subtraction below from wrapping on short names.
  return name.rfind(kPrefix, 0) == 0 && name.size() > suffix.size() &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void RemoveOldPages(const std::string& dir, int keep_minutes) {
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) return;
  std::vector<std::string> old;
  // With 10 minutes the limit lies 600 seconds back; a page modified exactly then is still kept.
  const time_t limit = time(nullptr) - static_cast<time_t>(keep_minutes) * 60;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    struct stat info {};
    if (!IsErrorPage(name) ||
        fstatat(dirfd(listing), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      continue;
    }
    if (S_ISREG(info.st_mode) && info.st_mtime < limit) old.push_back(name);
  }
  // Names are gathered first and removed afterwards, so the folder does not change while readdir
  // walks it. closedir must come last because it also closes the descriptor dirfd returns.
  for (const std::string& name : old) unlinkat(dirfd(listing), name.c_str(), 0);
  closedir(listing);
}

}  // namespace

std::string ErrorPageText(const std::string& message) {
  return "<!doctype html>\n<html lang=\"de\"><head><meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'\">\n"
         "<title>swfhelper-play: Der Film startet nicht</title></head>\n"
         "<body><h1>Der Film startet nicht</h1>\n<p>" +
         Escaped(message) +
         "</p>\n<p>swfhelper-play hat sich beendet. Im Terminal zeigt <code>swfhelper-play "
         "--help</code>, wie ein Film, ein Projektor (.exe) oder der Ordner einer CD gestartet "
         "wird.</p></body></html>\n";
}

std::optional<std::string> WriteErrorPage(const std::string& message, std::string& error,
                                          int keep_minutes) {
  const std::optional<std::string> dir = OwnPageFolder(error);
  if (!dir) return std::nullopt;
  RemoveOldPages(*dir, keep_minutes);
  const std::string path = *dir + "/" + kPrefix + std::to_string(getpid()) + "-" +
                           std::to_string(time(nullptr)) + kSuffix;
  // O_EXCL below refuses a name that is taken, so a leftover of the same process number and second
  // has to go first.
  unlink(path.c_str());
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "Die Datei " + path + " lässt sich nicht schreiben.";
    return std::nullopt;
  }
  const std::string text = ErrorPageText(message);
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // close stands first in the condition so that it runs even after a failed write. A short write
  // counts as failed too, and the partial page is removed.
  if (close(fd) != 0 || !written) {
    unlink(path.c_str());
    error = "Die Datei " + path + " lässt sich nicht schreiben.";
    return std::nullopt;
  }
  return path;
}

}  // namespace swf::play
