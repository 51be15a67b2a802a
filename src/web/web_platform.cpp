#include "web/web_platform.h"

#include "bridge/code_page.h"

namespace swf::web {

void WebPlatform::PutFile(const std::string& path, std::optional<std::string> content) {
  files_[path] = std::move(content);
}

std::string WebPlatform::NativeFileName(const std::string& name) {
  std::string native = name;
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

std::string WebPlatform::FileText(const std::string& argument) {
  return windows_1252_ ? Utf8ToWindows1252(argument) : argument;
}

std::string WebPlatform::FromFileText(const std::string& text) const {
  return windows_1252_ ? Windows1252ToUtf8(text) : ValidUtf8(text);
}

void WebPlatform::ShowMessage(const std::string& title, const std::string& text) {
  std::string lines = text;
  for (char& c : lines) {
    if (c == '\r') c = '\n';
  }
  box_ = Box{"info", ValidUtf8(title), ValidUtf8(lines)};
}

void WebPlatform::ShowError(const std::string& title, const Failure& failure) {
  const std::string subject = failure.subject_origin() == TextOrigin::kFile
                                  ? FromFileText(failure.subject())
                                  : ValidUtf8(failure.subject());
  box_ = Box{"error", ValidUtf8(title), WithFullStop(failure.before() + subject + failure.after())};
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
