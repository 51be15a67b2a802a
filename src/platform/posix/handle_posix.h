#pragma once

#include <unistd.h>

#include <memory>
#include <string>
#include <utility>

#include "platform/system_primitives.h"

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

// The open file `handle` is.
inline std::unique_ptr<OpenFile> FileOf(Handle handle) {
  return std::make_unique<SystemFile>(handle.Release());
}

}  // namespace swf::posix
