#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bridge/movie_platform.h"

namespace swf::web {

// The key under which the page stores the file the helper names `path`: the URL path. A movie at
// the site's top has the folder "", so its config.dat is "config.dat" to the helper and
// "/config.dat" by URL.
std::string StoreKey(const std::string& path);

// The platform one exec runs on in the browser: the movie's folder (a URL path such as
// "/games/quiz") as current directory, and files handed in and out by the page (by StoreKey),
// which reads and writes them in the browser's storage under its own lock. A lock or write of a
// file the bridges' write rule refuses (MayWrite, by its name and the content handed in) is
// refused with the helper's "Dateizugriff verweigert"; with `writes_fail` every write fails as on
// a full disk (the page's storage refused the command's first write).
class WebPlatform : public MoviePlatform {
 public:
  WebPlatform(std::vector<std::string> args, std::string folder, bool windows_1252,
              std::string today, bool writes_fail = false)
      : MoviePlatform(std::move(args), windows_1252),
        folder_(std::move(folder)),
        today_(std::move(today)),
        writes_fail_(writes_fail) {}

  // The content of the file stored under `key`, or nothing when the storage has none.
  void PutFile(const std::string& key, std::optional<std::string> content);

  // The files the command wrote, by key, with their new content.
  const std::map<std::string, std::string>& written() const { return written_; }

  std::string CurrentDirectory() override { return folder_; }
  std::string TodayText() override { return today_; }
  bool FileExists(const std::string& path) override;
  std::string ReadFile(const std::string& path) override;
  void ReplaceFile(const std::string& path, const std::string& content) override;
  // The page holds the file's Web Lock for the whole command.
  std::unique_ptr<Lock> LockFile(const std::string& path) override;

 private:
  bool IsFolder(const std::string& key) const;
  void CheckWrite(const std::string& key) const;

  std::string folder_;
  std::string today_;
  bool writes_fail_;
  std::map<std::string, std::optional<std::string>> files_;
  std::map<std::string, std::string> written_;
};

}  // namespace swf::web
