#pragma once

#include <unistd.h>

#include <string>
#include <utility>

#include "platform/primitives.h"

namespace swf::posix {

// An open file descriptor, closed when the object goes.
class Handle {
 public:
  explicit Handle(int fd = -1) : fd_(fd) {}
  Handle(Handle&& other) noexcept : fd_(other.Release()) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = other.Release();
    }
    return *this;
  }
  ~Handle() { Close(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now and reports whether closing went well (a delayed write error shows here).
  bool Close() {
    const int fd = Release();
    return fd < 0 || close(fd) == 0;
  }

 private:
  int fd_;
};

// The open file of this system: a descriptor, and the path it was opened by, which its failures
// are reported for. Its reads and writes are in files_posix.cpp, its locks in lock_posix.cpp.
class PosixFile : public OpenFile {
 public:
  PosixFile(Handle handle, std::string path) : handle_(std::move(handle)), path_(std::move(path)) {}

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
  std::string path_;
};

}  // namespace swf::posix
