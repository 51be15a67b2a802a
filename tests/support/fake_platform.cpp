/*
 * Stands in for a real platform in memory: each box call appends to one list in call order, and
 * file calls work on a map, throwing Failure where a test has set a fault.
 */
#include "support/fake_platform.h"

#include <algorithm>

namespace swf::fakes {

void FakePlatform::ShowMessage(const std::string& title, const std::string& text) {
  shown.push_back({"message", title, text});
}

void FakePlatform::ShowError(const std::string& title, const Failure& failure) {
  shown.push_back({"error", title, WithFullStop(failure.Message()), failure.subject_origin()});
}

void FakePlatform::ReportUnknownCommand(const std::string& title, const std::string& word) {
  shown.push_back({"unknown", title, word});
}

bool FakePlatform::FileExists(const std::string& path) { return files.contains(path); }

std::string FakePlatform::ReadFile(const std::string& path) {
  // Runs before the checks, so what it throws wins over fail_read_code and a missing file.
  if (on_read) on_read();
  if (fail_read_code) throw Failure::File(*fail_read_code);
  const auto found = files.find(path);
  if (found == files.end()) throw Failure::File(2);
  return found->second;
}

void FakePlatform::ReplaceFile(const std::string& path, const std::string& content) {
  if (fail_replace_code) throw Failure::File(*fail_replace_code);
  // Refused before the map and replace_count change, so a failed replace leaves both untouched.
  if (std::find(directories.begin(), directories.end(), path) != directories.end())
    throw Failure::File(5);
  files[path] = content;
  ++replace_count;
}

std::unique_ptr<Platform::Lock> FakePlatform::LockFile(const std::string&) {
  if (fail_lock) throw Failure::Locked();
  return nullptr;
}

}  // namespace swf::fakes
