/*
 * Decides when the server may end from the latest sign of life and the sets of open and closed
 * page ids.
 */
#include "play/http/page_watch.h"

namespace swf::play {
namespace {
constexpr size_t kMaxPages = 1000;  // a bound on what a page's ids can make the server keep
}  // namespace

void PageWatch::Heartbeat(const std::string& id, Clock::time_point now) {
  Activity(now);
  if (closed_.count(id) != 0) return;
  if (open_.size() >= kMaxPages) return;
  seen_ = true;
  open_.insert(id);
}

void PageWatch::Activity(Clock::time_point now) {
  // A time older than the last one is ignored, so the quiet period never grows backwards.
  if (now > last_heard_) last_heard_ = now;
}

void PageWatch::Closed(const std::string& id, Clock::time_point now) {
  Activity(now);
  open_.erase(id);
  if (closed_.size() < kMaxPages) closed_.insert(id);
  // A close counts as a sighting even without an earlier heartbeat.
  seen_ = true;
}

void PageWatch::Saturated(Clock::time_point now) { Activity(now); }

bool PageWatch::Done(Clock::time_point now) const {
  if (!seen_) return false;
  const auto quiet = now - last_heard_;
  if (open_.empty()) return quiet > after_close_;
  return quiet > silence_;
}

}  // namespace swf::play
