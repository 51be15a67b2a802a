#pragma once

#include "platform/primitives.h"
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
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  void Close() {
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

// An open file of the protocol: closing the handle drops every byte lock taken through it.
class Win32File : public OpenFile {
 public:
  explicit Win32File(HANDLE handle) : handle_(handle) {}
  HANDLE get() const { return handle_.get(); }
  HANDLE Release() { return handle_.Release(); }

 private:
  Handle handle_;
};

// The handle of an open file of this system.
inline HANDLE HandleOf(OpenFile& file) { return static_cast<Win32File&>(file).get(); }

}  // namespace swf::win32
