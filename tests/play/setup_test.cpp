#include "play/setup.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <set>

#include "temp_tree.h"

namespace swf::play {
namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DefaultMirrorRoot, OnePerMovieFolderUnderTheUsersDataFolder) {
  const struct {
    const char* xdg;
    const char* home;
    std::string root;
  } cases[] = {
      {"/x/data", "/home/anna", "/x/data/swfhelper/media%2Fcdrom%2FQuiz"},
      {nullptr, "/home/anna", "/home/anna/.local/share/swfhelper/media%2Fcdrom%2FQuiz"},
      {"relative", "/home/anna", "/home/anna/.local/share/swfhelper/media%2Fcdrom%2FQuiz"},
      {"", "/home/anna", "/home/anna/.local/share/swfhelper/media%2Fcdrom%2FQuiz"},
  };
  for (const auto& c : cases) {
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(DefaultMirrorRoot("/media/cdrom/Quiz"), c.root) << (c.xdg ? c.xdg : "(unset)");
  }
}

TEST(PlacesFor, TheMoviesFolderItsParentAndTheMirrorWhenAsked) {
  TempTree tree;
  tree.Write("disk/Quiz/quiz.swf", "movie");
  std::string error;
  const std::optional<Places> in_place = PlacesFor(tree.root() + "/disk/Quiz/quiz.swf", "", error);
  ASSERT_TRUE(in_place) << error;
  EXPECT_EQ(in_place->parent, tree.root() + "/disk");
  EXPECT_EQ(in_place->folder_name, "Quiz");
  EXPECT_EQ(in_place->mirror_root, "");
  EXPECT_EQ(in_place->WorkFolder(), tree.root() + "/disk/Quiz");

  const std::optional<Places> mirrored =
      PlacesFor(tree.root() + "/disk/Quiz/quiz.swf", tree.root() + "/data/x", error);
  ASSERT_TRUE(mirrored) << error;
  EXPECT_EQ(mirrored->mirror_root, tree.root() + "/data/x");
  EXPECT_EQ(mirrored->WorkFolder(), tree.root() + "/data/x/Quiz");
  EXPECT_EQ(tree.Snapshot().count("data/x/Quiz/"), 1u);

  tree.Write("file", "");
  EXPECT_FALSE(PlacesFor(tree.root() + "/disk/Quiz/quiz.swf", tree.root() + "/file/x", error));
  EXPECT_NE(error, "");
  EXPECT_FALSE(PlacesFor("/quiz.swf", "", error));
}

TEST(FindRuntime, TheOptionElseTheEnvironmentElseTheBuildTree) {
  TempTree tree;
  tree.Write("option/ruffle.js", "");
  tree.Write("env/ruffle.js", "");
  tree.Write("build/ruffle.js", "");
  tree.Write("empty/LICENSE_MIT", "");
  const std::string root = tree.root();
  {
    ScopedEnv env("SWFHELPER_RUFFLE_DIR", (root + "/env").c_str());
    EXPECT_EQ(FindRuntime(root + "/option", root + "/build"), root + "/option");
    EXPECT_EQ(FindRuntime("", root + "/build"), root + "/env");
    EXPECT_EQ(FindRuntime(root + "/empty", root + "/build"), std::nullopt);
  }
  ScopedEnv env("SWFHELPER_RUFFLE_DIR", (root + "/empty").c_str());
  EXPECT_EQ(FindRuntime("", root + "/build"), root + "/build");
  EXPECT_EQ(FindRuntime("", root + "/missing"), std::nullopt);
}

TEST(MakeToken, ThirtyTwoLowercaseHexDigitsNeverTheSame) {
  std::set<std::string> tokens;
  for (int i = 0; i < 20; ++i) {
    const std::string token = MakeToken();
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    tokens.insert(token);
  }
  EXPECT_EQ(tokens.size(), 20u);
}

}  // namespace
}  // namespace swf::play
