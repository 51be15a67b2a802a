// Test code: what the platform's tests ask of a call that may fail.
#pragma once

#include <functional>

#include "platform/failure.h"

namespace swf {

// The code of the Failure `action` throws; 0 when it throws none.
inline int CodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure.code();
  }
  return 0;
}

}  // namespace swf
