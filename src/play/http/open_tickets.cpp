/*
 * Keeps one-time tickets in a queue ordered by issue, dropping expired ones in both Issue and
 * Redeem against the time the caller passes.
 */
#include "play/http/open_tickets.h"

#include <algorithm>

#include "play/http/same_secret.h"

namespace swf::play {

// A `most` of 0 is raised to 1, or the loop in Issue would go on popping from an empty queue.
OpenTickets::OpenTickets(std::function<std::string()> make_ticket,
                         std::chrono::milliseconds lifetime, size_t most)
    : make_ticket_(std::move(make_ticket)), lifetime_(lifetime), most_(std::max<size_t>(most, 1)) {}

void OpenTickets::DropExpired(Clock::time_point now) {
  std::erase_if(tickets_, [now](const Ticket& ticket) { return ticket.expires <= now; });
}

std::string OpenTickets::Issue(std::string path, Clock::time_point now) {
  DropExpired(now);
  while (tickets_.size() >= most_) tickets_.pop_front();
  Ticket ticket{make_ticket_(), std::move(path), now + lifetime_};
  std::string id = ticket.id;
  tickets_.push_back(std::move(ticket));
  return id;
}

bool OpenTickets::Redeem(std::string_view ticket, std::string_view path, Clock::time_point now) {
  // The size stands for "not found", as no index reaches it.
  size_t found = tickets_.size();
  for (size_t i = 0; i < tickets_.size(); ++i) {
    if (SameSecret(tickets_[i].id, ticket)) found = i;
  }
  bool valid = false;
  if (found < tickets_.size()) {
    valid = tickets_[found].path == path && now < tickets_[found].expires;
    // Erasing comes before DropExpired, which could shift the index in `found`.
    tickets_.erase(tickets_.begin() + static_cast<std::ptrdiff_t>(found));
  }
  DropExpired(now);
  return valid;
}

}  // namespace swf::play
