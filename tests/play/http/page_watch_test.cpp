// When the server's pages are done, on a clock of the test's own.
#include "play/http/page_watch.h"

#include <gtest/gtest.h>

#include <vector>

namespace swf::play {
namespace {

using std::chrono::seconds;

// Each case is a scripted history: its steps are fed in order to a fresh PageWatch, which is then
// asked once whether the pages are done. Every time is an offset from the same made-up start, so a
// case about hours of silence runs at once.
struct Step {
  int at;     // seconds after the start
  char what;  // 'h' heartbeat, 'a' other activity, 'c' closed, 's' saturated
  std::string page;
};

TEST(PageWatch, EndsOnlyWhenThePagesAreDone) {
  // The cases ask just before and just after each limit. A heartbeat at 0 is still good at 299 and
  // over at 301. A page closed at 10 may come back until about 40, so 39 is not done and 41 is.
  constexpr int kSilence = 300;
  constexpr int kAfterClose = 30;
  const struct {
    std::string what;
    std::vector<Step> steps;
    int asked_at;
    bool done;
  } cases[] = {
      {"no page yet, however long", {}, 100000, false},
      {"a page loading (no heartbeat yet)", {{0, 'a', ""}}, 100000, false},
      {"a page beating", {{0, 'h', "p"}, {250, 'h', "p"}}, 500, false},
      {"a page silent for long", {{0, 'h', "p"}}, 301, true},
      {"a page silent for a while", {{0, 'h', "p"}}, 299, false},
      {"a page closed, just now", {{0, 'h', "p"}, {10, 'c', "p"}}, 39, false},
      {"a page closed a while ago", {{0, 'h', "p"}, {10, 'c', "p"}}, 41, true},
      {"reloaded: closed, then the new page",
       {{0, 'h', "p"}, {10, 'c', "p"}, {20, 'h', "q"}},
       100,
       false},
      {"reloaded page still loading", {{0, 'h', "p"}, {10, 'c', "p"}, {20, 'a', ""}}, 45, false},
      {"one of two pages closed",
       {{0, 'h', "p"}, {0, 'h', "q"}, {10, 'c', "p"}, {200, 'h', "q"}},
       400,
       false},
      {"a closed page's late heartbeat keeps nothing open",
       {{0, 'h', "p"}, {10, 'c', "p"}, {11, 'h', "p"}},
       42,
       true},
      {"silence while the connections were all taken",
       {{0, 'h', "p"}, {100, 's', ""}, {350, 's', ""}},
       600,
       false},
      {"and after that, silence again", {{0, 'h', "p"}, {100, 's', ""}}, 401, true},
  };
  for (const auto& c : cases) {
    const PageWatch::Clock::time_point start{};
    PageWatch watch{seconds{kSilence}, seconds{kAfterClose}};
    for (const Step& step : c.steps) {
      const auto at = start + seconds(step.at);
      switch (step.what) {
        case 'h':
          watch.Heartbeat(step.page, at);
          break;
        case 'a':
          watch.Activity(at);
          break;
        case 'c':
          watch.Closed(step.page, at);
          break;
        // Letters other than 'h', 'a' and 'c' all land here, so a mistyped step counts as
        // saturation instead of failing.
        default:
          watch.Saturated(at);
          break;
      }
    }
    // Done is asked after the last step only, so a case says nothing about the moments between its
    // steps.
    EXPECT_EQ(watch.Done(start + seconds(c.asked_at)), c.done) << c.what;
  }
}

}  // namespace
}  // namespace swf::play
