// The page that shows a failure to a user who started the program from a file manager.
#include "play/start/error_page.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "support/temp_tree.h"

namespace swf::play {
namespace {

class HomeAt {
 public:
  explicit HomeAt(const std::string& home) {
    if (const char* old = getenv("HOME")) old_ = old;
    setenv("HOME", home.c_str(), 1);
  }
  ~HomeAt() {
    if (old_) {
      setenv("HOME", old_->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
  }

 private:
  std::optional<std::string> old_;
};

TEST(ErrorPage, ShowsTheMessageAsTextAndRunsNothing) {
  const std::string page = ErrorPageText("Die Datei <b>a&b</b>\"x\" ist kein Flash-Film.");
  EXPECT_NE(page.find("Die Datei &lt;b&gt;a&amp;b&lt;/b&gt;&quot;x&quot; ist kein Flash-Film."),
            std::string::npos)
      << page;
  EXPECT_EQ(page.find("<b>"), std::string::npos) << page;
  EXPECT_NE(page.find("default-src 'none'"), std::string::npos) << page;
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos) << page;
}

// Written for its owner alone beside the launch pages; pages of earlier failed starts go once the
// browser has long read them, the launch pages of running servers and recent error pages stay.
TEST(ErrorPage, WrittenForTheOwnerAloneAndOldOnesRemoved) {
  TempTree tree;
  HomeAt home(tree.root());
  tree.Write("swfhelper-play/fehler-1-1.html", "old");
  tree.Write("swfhelper-play/fehler-2-2.html", "recent");
  tree.Write("swfhelper-play/start-4711.html", "launch");
  chmod((tree.root() + "/swfhelper-play").c_str(), 0700);
  const utimbuf hour_ago{time(nullptr) - 3600, time(nullptr) - 3600};
  ASSERT_EQ(utime((tree.root() + "/swfhelper-play/fehler-1-1.html").c_str(), &hour_ago), 0);
  ASSERT_EQ(utime((tree.root() + "/swfhelper-play/start-4711.html").c_str(), &hour_ago), 0);

  std::string error;
  const std::optional<std::string> path = WriteErrorPage("Kein Film angegeben.", error);
  ASSERT_TRUE(path) << error;
  EXPECT_EQ(path->rfind(tree.root() + "/swfhelper-play/fehler-", 0), 0u) << *path;
  struct stat info {};
  ASSERT_EQ(stat(path->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(tree.Read(path->substr(tree.root().size() + 1)), ErrorPageText("Kein Film angegeben."));
  EXPECT_NE(stat((tree.root() + "/swfhelper-play/fehler-1-1.html").c_str(), &info), 0);
  EXPECT_EQ(tree.Read("swfhelper-play/fehler-2-2.html"), "recent");
  EXPECT_EQ(tree.Read("swfhelper-play/start-4711.html"), "launch");
}

TEST(ErrorPage, NotWrittenInAFolderOthersMayChange) {
  TempTree tree;
  HomeAt home(tree.root());
  tree.Write("swfhelper-play/.keep", "");
  chmod((tree.root() + "/swfhelper-play").c_str(), 0777);
  std::string error;
  EXPECT_FALSE(WriteErrorPage("Kein Film angegeben.", error));
  EXPECT_NE(error.find(tree.root() + "/swfhelper-play"), std::string::npos) << error;
  for (const auto& entry : std::filesystem::directory_iterator(tree.root() + "/swfhelper-play")) {
    EXPECT_EQ(entry.path().filename(), ".keep");
  }
}

// Reads the whole file, as a browser does.
void ReadAsBrowser(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(text.empty()) << path;
}

// Waits (a minute at most: the watcher is another process) until `path` is gone.
bool GoneWithinAMinute(const std::string& path) {
  for (int i = 0; i < 600; ++i) {
    if (!std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// A page the desktop showed goes once the browser has read it, also when that happens after the
// program ended; one the opener read while it ran (a type sniff, a browser it waited for) goes at
// the bound; one that was not shown goes at once.
TEST(ErrorPage, RemovedOnceShown) {
  TempTree tree;
  HomeAt home(tree.root());
  const struct {
    const char* what;
    bool shown;
    bool read_while_opening;
    bool read_after;
  } cases[] = {
      {"not shown", false, false, false},
      {"read by the browser after the opener returned", true, false, true},
      {"sniffed by the opener, then read by the browser", true, true, true},
      {"read only while the opener ran", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    const std::optional<std::string> path = WriteErrorPage("Kein Film angegeben.", error);
    ASSERT_TRUE(path) << error;
    const int watch = WatchPageReads(*path);
    ASSERT_GE(watch, 0);
    if (c.read_while_opening) ReadAsBrowser(*path);
    RemoveOnceShown(*path, watch, c.shown, 1);
    if (!c.shown) {
      EXPECT_FALSE(std::filesystem::exists(*path));
      continue;
    }
    if (c.read_after) {
      ASSERT_TRUE(std::filesystem::exists(*path)) << "removed before the browser read it";
      ReadAsBrowser(*path);
    }
    EXPECT_TRUE(GoneWithinAMinute(*path));
  }
}

}  // namespace
}  // namespace swf::play
