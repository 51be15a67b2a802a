#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace swf::play {

// Tickets that let a tab of its own open one file of the movie's folder once. A navigation (a
// movie's getURL of "hilfe.html" into a new tab) carries no session header, so the page asks for
// a ticket with its session and opens "/open/<ticket>/<path>" instead (see docs/architecture.md,
// "What a movie opens"). A ticket is 128 random bits, opens only the path it was issued for, once,
// and only within `lifetime`; at most `most` are kept, the oldest dropped first. Not thread-safe;
// the server keeps it under a lock.
class OpenTickets {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kLifetime{60};
  static constexpr size_t kMost = 32;

  // `make_ticket` gives a new random ticket (32 lowercase hex characters) at each call.
  explicit OpenTickets(std::function<std::string()> make_ticket,
                       std::chrono::milliseconds lifetime = kLifetime, size_t most = kMost);

  // A new ticket for `path` (the file's URL after "/files/", percent-encoded as the page asked).
  std::string Issue(std::string path, Clock::time_point now);
  // True when `ticket` is live and was issued for `path`. A ticket asked for is spent whatever
  // the answer: a wrong path or a second use finds it gone. Every kept ticket is compared, each
  // in constant time, so the time taken tells nothing of a guess.
  bool Redeem(std::string_view ticket, std::string_view path, Clock::time_point now);
  // How many tickets are kept.
  size_t Kept() const { return tickets_.size(); }

 private:
  struct Ticket {
    std::string id;
    std::string path;
    Clock::time_point expires;
  };
  void DropExpired(Clock::time_point now);

  std::function<std::string()> make_ticket_;
  std::chrono::milliseconds lifetime_;
  size_t most_;
  std::deque<Ticket> tickets_;  // oldest first
};

}  // namespace swf::play
