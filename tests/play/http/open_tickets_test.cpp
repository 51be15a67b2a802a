// Tickets to open one file once, on a clock of the test's own.
#include "play/http/open_tickets.h"

#include <gtest/gtest.h>

#include <set>

#include "play/start/setup.h"

namespace swf::play {
namespace {

using std::chrono::seconds;
const OpenTickets::Clock::time_point kStart{};

// Tickets "t0", "t1", ... in turn, so a test can name the one it means.
std::function<std::string()> Numbered() {
  return [n = 0]() mutable { return "t" + std::to_string(n++); };
}

TEST(OpenTickets, OpensOnlyItsPathOnceWithinItsLifetime) {
  const struct {
    std::string what;
    seconds issued_at;
    std::string asked_ticket;
    std::string asked_path;
    seconds asked_at;
    bool opens;
  } cases[] = {
      {"at once", seconds(0), "t0", "Quiz/hilfe.html", seconds(0), true},
      {"a while later", seconds(0), "t0", "Quiz/hilfe.html", seconds(59), true},
      {"at the end of its lifetime", seconds(0), "t0", "Quiz/hilfe.html", seconds(60), false},
      {"long after", seconds(0), "t0", "Quiz/hilfe.html", seconds(600), false},
      {"another path", seconds(0), "t0", "Quiz/liste.txt", seconds(0), false},
      {"the path in another spelling", seconds(0), "t0", "Quiz/Hilfe.html", seconds(0), false},
      {"the path and more", seconds(0), "t0", "Quiz/hilfe.html/", seconds(0), false},
      {"a ticket never issued", seconds(0), "t1", "Quiz/hilfe.html", seconds(0), false},
      {"part of the ticket", seconds(0), "t", "Quiz/hilfe.html", seconds(0), false},
      {"the ticket and more", seconds(0), "t00", "Quiz/hilfe.html", seconds(0), false},
      {"no ticket", seconds(0), "", "Quiz/hilfe.html", seconds(0), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OpenTickets tickets(Numbered());
    ASSERT_EQ(tickets.Issue("Quiz/hilfe.html", kStart + c.issued_at), "t0");
    EXPECT_EQ(tickets.Redeem(c.asked_ticket, c.asked_path, kStart + c.asked_at), c.opens);
    // Once asked for, the ticket is spent, whatever the answer was.
    if (c.asked_ticket == "t0") {
      EXPECT_FALSE(tickets.Redeem("t0", "Quiz/hilfe.html", kStart + c.asked_at));
    }
  }
}

TEST(OpenTickets, EachTicketIsSpentAloneAndTheOldestGoFirst) {
  OpenTickets tickets(Numbered(), seconds(60), 3);
  EXPECT_EQ(tickets.Issue("a", kStart), "t0");
  EXPECT_EQ(tickets.Issue("b", kStart), "t1");
  EXPECT_EQ(tickets.Issue("c", kStart), "t2");
  EXPECT_TRUE(tickets.Redeem("t1", "b", kStart));  // spending one leaves the others
  EXPECT_EQ(tickets.Issue("d", kStart), "t3");
  EXPECT_EQ(tickets.Issue("e", kStart), "t4");  // four would be kept: the oldest goes
  EXPECT_EQ(tickets.Kept(), 3u);
  EXPECT_FALSE(tickets.Redeem("t0", "a", kStart));
  EXPECT_TRUE(tickets.Redeem("t2", "c", kStart));
  EXPECT_TRUE(tickets.Redeem("t4", "e", kStart));
  EXPECT_TRUE(tickets.Redeem("t3", "d", kStart));
  EXPECT_EQ(tickets.Kept(), 0u);
}

// Memory stays bounded however many are issued, and expired tickets go when the next one is issued
// or asked for.
TEST(OpenTickets, KeepsABoundedNumberAndForgetsExpiredOnes) {
  OpenTickets tickets(MakeToken);
  std::set<std::string> issued;
  for (int i = 0; i < 1000; ++i) {
    const std::string ticket = tickets.Issue("Quiz/hilfe.html", kStart + seconds(i % 30));
    EXPECT_EQ(ticket.size(), 32u);
    EXPECT_EQ(ticket.find_first_not_of("0123456789abcdef"), std::string::npos) << ticket;
    issued.insert(ticket);
    EXPECT_LE(tickets.Kept(), OpenTickets::kMost);
  }
  EXPECT_EQ(issued.size(), 1000u);
  EXPECT_EQ(tickets.Kept(), OpenTickets::kMost);
  EXPECT_FALSE(tickets.Redeem("0", "Quiz/hilfe.html", kStart + seconds(200)));
  EXPECT_EQ(tickets.Kept(), 0u);
  tickets.Issue("Quiz/hilfe.html", kStart);
  EXPECT_EQ(tickets.Kept(), 1u);
  tickets.Issue("Quiz/hilfe.html", kStart + seconds(61));
  EXPECT_EQ(tickets.Kept(), 1u);
}

}  // namespace
}  // namespace swf::play
