#include "play/start/launch_page.h"

#include "platform/failure.h"
#include "play/files/disk.h"
#include "play/files/user.h"

namespace swf::play {
namespace {

// `dir` made or found as a folder of this user's that nobody else may enter or change.
bool OwnFolder(const std::string& dir) {
  if (!MakeFolder(dir, 0700)) return false;
  const std::optional<FileFacts> facts = FactsOf(dir, Links::kNoFollow);
  return facts && facts->kind == FileKind::kFolder && facts->owner_is_user &&
         (facts->mode & 077) == 0;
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
  RemoveFile(path);  // one left behind by a server that was killed
  try {
    WritePrivateFile(path, PageText(address));
  } catch (const Failure&) {
    error = "Die Datei " + path + " lässt sich nicht schreiben.";
    return std::nullopt;
  }
  return LaunchPage(path);
}

LaunchPage::~LaunchPage() {
  if (path_.empty()) return;
  RemoveFile(path_);
  RemoveEmptyFolder(
      path_.substr(0, path_.rfind('/')));  // only when no other server's page is there
}

}  // namespace swf::play
