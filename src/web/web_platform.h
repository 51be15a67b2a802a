#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bridge/box.h"
#include "platform/platform.h"

namespace swf::web {

// The platform one exec runs on in the browser: the exec line's arguments, the movie's folder (a
// URL path such as "/games/quiz") as current directory, text arguments in the bytes the movie
// reads, and files handed in and out by the page, which reads and writes them in the browser's
// storage under its own lock. The box is kept instead of shown. A lock or write of a file the
// bridges' write rule refuses (MayWrite, by its name and the content handed in) fails with the
// helper's "Dateizugriff verweigert"; with `writes_fail` every write fails as on a full disk (the
// page's storage refused the command's first write).
class WebPlatform : public Platform {
 public:
  WebPlatform(std::vector<std::string> args, std::string folder, bool windows_1252,
              std::string today, bool writes_fail = false)
      : args_(std::move(args)),
        folder_(std::move(folder)),
        windows_1252_(windows_1252),
        today_(std::move(today)),
        writes_fail_(writes_fail) {}

  // The content of the file at `path`, or nothing when the storage has none.
  void PutFile(const std::string& path, std::optional<std::string> content);

  const std::optional<Box>& box() const { return box_; }
  // The files the command wrote, by path, with their new content.
  const std::map<std::string, std::string>& written() const { return written_; }

  std::vector<std::string> Arguments() override { return args_; }
  std::string CurrentDirectory() override { return folder_; }
  std::string NativeFileName(const std::string& name) override;
  std::string FileText(const std::string& argument) override;
  std::string TodayText() override { return today_; }
  void ShowMessage(const std::string& title, const std::string& text) override;
  void ShowError(const std::string& title, const Failure& failure) override;
  // The helper on Windows shows no box for a word that is no command.
  void ReportUnknownCommand(const std::string&, const std::string&) override {}
  bool FileExists(const std::string& path) override;
  std::string ReadFile(const std::string& path) override;
  void ReplaceFile(const std::string& path, const std::string& content) override;
  // The page holds the file's Web Lock for the whole command.
  std::unique_ptr<Lock> LockFile(const std::string& path) override;

 private:
  bool IsFolder(const std::string& path) const;
  void CheckWrite(const std::string& path) const;

  std::vector<std::string> args_;
  std::string folder_;
  bool windows_1252_;
  std::string today_;
  bool writes_fail_;
  std::map<std::string, std::optional<std::string>> files_;
  std::map<std::string, std::string> written_;
  std::optional<Box> box_;
};

}  // namespace swf::web
