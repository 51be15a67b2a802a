#pragma once

#include <chrono>
#include <set>
#include <string>

namespace swf::play {

// When the pages of one server are done: it ends once a page has been seen and then either every
// page said it was closed and nothing came for `after_close` (time for a reload or a second page
// to show up), or nothing at all came for `silence` (pages that vanished without a word). Time
// in which the server's connections were all taken counts as heard from: the pages may have
// been knocking. Not thread-safe; the server keeps it under its lock.
class PageWatch {
 public:
  using Clock = std::chrono::steady_clock;

  PageWatch(std::chrono::milliseconds silence, std::chrono::milliseconds after_close)
      : silence_(silence), after_close_(after_close) {}

  // A heartbeat of the page `id`.
  void Heartbeat(const std::string& id, Clock::time_point now);
  // Any other request of a signed-in page (loading, an exec).
  void Activity(Clock::time_point now);
  // The page `id` was closed or reloaded; its later heartbeats (sent before) are ignored.
  void Closed(const std::string& id, Clock::time_point now);
  // The server's connections were all taken at `now`.
  void Saturated(Clock::time_point now);
  // True when the pages are done (see above).
  bool Done(Clock::time_point now) const;
  // The pages heard from and not closed.
  const std::set<std::string>& Open() const { return open_; }

 private:
  std::chrono::milliseconds silence_;
  std::chrono::milliseconds after_close_;
  bool seen_ = false;
  Clock::time_point last_heard_{};
  std::set<std::string> open_;
  std::set<std::string> closed_;
};

}  // namespace swf::play
