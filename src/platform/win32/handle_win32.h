#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// The open file of this system: closing the handle drops every byte lock taken through it. Its
// reads and writes are in files_win32.cpp, its locks in lock_win32.cpp.
class Win32File : public OpenFile {
 public:
  explicit Win32File(HANDLE handle) : handle_(handle) {}

  ByteLock TryByteLock(uint64_t offset, bool shared) override;
  bool IsAt(const std::string& path) override;
  std::string ReadAll() override;
  void WriteAt(uint64_t offset, std::string_view bytes) override;
  void Reserve(uint64_t size) override;
  void Cut(uint64_t size) override;
  void Flush() override;
  void Close() override;

 private:
  Handle handle_;
};

}  // namespace swf::win32
