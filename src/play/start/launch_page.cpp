#include "play/start/launch_page.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace swf::play {
namespace {

// `dir` made or found as a folder of this user's that nobody else may enter or change.
bool OwnFolder(const std::string& dir) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  return lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & 077) == 0;
}

std::string PageText(const std::string& address) {
  return "<!doctype html>\n<html lang=\"de\"><head><meta charset=\"utf-8\">\n"
         "<meta name=\"referrer\" content=\"no-referrer\">\n"
         "<meta http-equiv=\"refresh\" content=\"0;url=" +
         address +
         "\">\n<title>swfhelper-play</title></head>\n"
         "<body><p><a href=\"" +
         address + "\">Zum Film</a></p></body></html>\n";
}

}  // namespace

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* user = getpwuid(geteuid()); user != nullptr && user->pw_dir != nullptr) {
    return user->pw_dir;
  }
  return "";
}

std::optional<std::string> OwnPageFolder(std::string& error) {
  const std::string home = HomeFolder();
  const std::string dir = home + "/swfhelper-play";
  if (home.empty() || !OwnFolder(dir)) {
    error = "Der Ordner " + dir + " lässt sich nicht als eigener Ordner anlegen.";
    return std::nullopt;
  }
  return dir;
}

std::optional<LaunchPage> LaunchPage::Write(const std::string& address, int port,
                                            std::string& error) {
  const std::optional<std::string> dir = OwnPageFolder(error);
  if (!dir) return std::nullopt;
  const std::string path = *dir + "/start-" + std::to_string(port) + ".html";
  unlink(path.c_str());  // one left behind by a server that was killed
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "Die Datei " + path + " lässt sich nicht schreiben.";
    return std::nullopt;
  }
  const std::string text = PageText(address);
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (close(fd) != 0 || !written) {
    unlink(path.c_str());
    error = "Die Datei " + path + " lässt sich nicht schreiben.";
    return std::nullopt;
  }
  return LaunchPage(path);
}

LaunchPage::~LaunchPage() {
  if (path_.empty()) return;
  unlink(path_.c_str());
  rmdir(path_.substr(0, path_.rfind('/')).c_str());  // only when no other server's page is there
}

}  // namespace swf::play
