#include "web/web_platform.h"

#include "bridge/list_name.h"

namespace swf::web {

void WebPlatform::PutFile(const std::string& path, std::optional<std::string> content) {
  files_[path] = std::move(content);
}

std::string WebPlatform::NativeFileName(const std::string& name) { return WithSlashes(name); }

std::string WebPlatform::FileText(const std::string& argument) {
  return ToMovieFileText(argument, windows_1252_);
}

void WebPlatform::ShowMessage(const std::string& title, const std::string& text) {
  box_ = InfoBox(title, text);
}

void WebPlatform::ShowError(const std::string& title, const Failure& failure) {
  box_ = ErrorBox(title, failure, windows_1252_);
}

// A list command without a list name works on the folder itself, which is no file.
bool WebPlatform::IsFolder(const std::string& path) const {
  return path == folder_ || path == folder_ + "/";
}

bool WebPlatform::FileExists(const std::string& path) {
  const auto file = files_.find(path);
  return file != files_.end() && file->second.has_value();
}

std::string WebPlatform::ReadFile(const std::string& path) {
  if (IsFolder(path)) throw Failure::File(5);
  const auto file = files_.find(path);
  if (file == files_.end() || !file->second) throw Failure::File(2);
  return *file->second;
}

void WebPlatform::ReplaceFile(const std::string& path, const std::string& content) {
  if (IsFolder(path)) throw Failure::File(5);
  files_[path] = content;
  written_[path] = content;
}

std::unique_ptr<Platform::Lock> WebPlatform::LockFile(const std::string& path) {
  if (IsFolder(path)) throw Failure::File(5);
  return std::make_unique<Lock>();
}

}  // namespace swf::web
