/*
 * Passes each conversion to a shared function and keeps the resulting box in the object.
 */
#include "bridge/movie_platform.h"

#include "bridge/list_name.h"

namespace swf {

std::string MoviePlatform::NativeFileName(const std::string& name) { return WithSlashes(name); }

std::string MoviePlatform::FileText(const std::string& argument) {
  return ToMovieFileText(argument, windows_1252_);
}

void MoviePlatform::ShowMessage(const std::string& title, const std::string& text) {
  // A later message or error replaces this box, so box() gives only the last one.
  box_ = InfoBox(title, text);
}

void MoviePlatform::ShowError(const std::string& title, const Failure& failure) {
  box_ = ErrorBox(title, failure, windows_1252_);
}

}  // namespace swf
