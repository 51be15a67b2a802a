#include "web/web_platform.h"

#include "bridge/list_name.h"
#include "bridge/write_rule.h"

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

// The bridges' write rule, by the file's name and what it holds now (stored or shipped).
void WebPlatform::CheckWrite(const std::string& path) const {
  if (IsFolder(path)) throw Failure::AccessDenied();
  const auto file = files_.find(path);
  std::optional<std::string_view> content;
  if (file != files_.end() && file->second) content = *file->second;
  if (!MayWrite(path, content)) throw Failure::AccessDenied();
}

void WebPlatform::ReplaceFile(const std::string& path, const std::string& content) {
  CheckWrite(path);
  if (writes_fail_) throw Failure::DiskFull();
  files_[path] = content;
  written_[path] = content;
}

std::unique_ptr<Platform::Lock> WebPlatform::LockFile(const std::string& path) {
  CheckWrite(path);  // every command locks its file first: a refused one runs no further
  return std::make_unique<Lock>();
}

}  // namespace swf::web
