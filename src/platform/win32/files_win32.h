#pragma once

#include <string>

#include "platform/win32/windows_api.h"

namespace swf::win32 {

// Throws the file failure for a Windows error code.
[[noreturn]] void Fail(DWORD error = GetLastError());

// True when `path` names an existing file; a directory is not a file. Only "no such file" and
// "no such folder" mean missing: any other failure to look is thrown.
bool IsFile(const std::string& path);

// The whole content of the file at `path`.
std::string ReadWholeFile(const std::string& path);

// Puts `content` in place of the file at `path` (created when missing), whole or not at all.
void ReplaceWholeFile(const std::string& path, const std::string& content);

}  // namespace swf::win32
