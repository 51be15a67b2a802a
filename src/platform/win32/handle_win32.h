/*
 * Closes a Windows handle at scope end, or wraps a raw one as the OpenFile that the lock code
 * passes on.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/system_primitives.h"
#include "platform/win32/windows_api.h"

namespace swf::win32 {

// Owns a Windows handle and closes it.
class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Close(); }
  HANDLE get() const { return handle_; }
  // Windows calls report failure as either value, depending on the call.
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  void Close() {
    // Release empties the field first, so a later Close or the destructor does nothing.
    if (valid()) CloseHandle(Release());
  }
  HANDLE Release() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }

 private:
  HANDLE handle_;
};

// The open file `handle` is.
inline std::unique_ptr<OpenFile> FileOf(HANDLE handle) {
  // No validity check here: callers test for INVALID_HANDLE_VALUE first.
  return std::make_unique<SystemFile>(reinterpret_cast<intptr_t>(handle));
}

}  // namespace swf::win32
