#include "web/web_platform.h"

#include "bridge/write_rule.h"

namespace swf::web {

std::string StoreKey(const std::string& path) {
  if (path.starts_with('/')) return path;
  std::string key = "/";
  key += path;
  return key;
}

void WebPlatform::PutFile(const std::string& key, std::optional<std::string> content) {
  files_[key] = std::move(content);
}

// A list command without a list name works on the folder itself, which is no file.
bool WebPlatform::IsFolder(const std::string& key) const {
  const std::string folder = StoreKey(folder_);
  return key == folder || key == folder + "/";
}

bool WebPlatform::FileExists(const std::string& path) {
  const auto file = files_.find(StoreKey(path));
  return file != files_.end() && file->second.has_value();
}

std::string WebPlatform::ReadFile(const std::string& path) {
  const std::string key = StoreKey(path);
  if (IsFolder(key)) throw Failure::Refused(Failure::Refusal::kAccessDenied);
  const auto file = files_.find(key);
  if (file == files_.end() || !file->second) throw Failure::NotFound();
  return *file->second;
}

// The bridges' write rule, by the file's name and what it holds now (stored or shipped).
void WebPlatform::CheckWrite(const std::string& key) const {
  const auto file = files_.find(key);
  std::optional<std::string_view> content;
  if (file != files_.end() && file->second) content = *file->second;
  if (IsFolder(key) || !MayWrite(key, content)) {
    throw Failure::Refused(Failure::Refusal::kAccessDenied);
  }
}

void WebPlatform::ReplaceFile(const std::string& path, const std::string& content) {
  const std::string key = StoreKey(path);
  CheckWrite(key);
  if (writes_fail_) throw Failure::DiskFull();
  files_[key] = content;
  written_[key] = content;
}

std::unique_ptr<Platform::Lock> WebPlatform::LockFile(const std::string& path) {
  CheckWrite(StoreKey(path));  // every command locks its file first: a refused one runs no further
  return std::make_unique<Lock>();
}

}  // namespace swf::web
