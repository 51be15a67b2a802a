/*
 * Checks how a start finds and guards its folders: the data home from the environment or the
 * password database, the places a movie is played and written in, the private folders below the
 * data home, the runtime folder and the token. The tests build real files below a TempTree and
 * call the functions directly, mostly over tables of cases. A refusal shows as an empty result or
 * false, in most tests together with the error text. DataHome, PlacesFor and FindRuntime depend on
 * process-wide environment variables, so ScopedEnv sets these for a scope and restores them before
 * the next case or test.
 */
#include "play/setup.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "temp_tree.h"

namespace fs = std::filesystem;

namespace swf::play {
namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  // Keeps the pointer to the name, so the name must outlive the object; the string literals passed
  // here do. The value may be a temporary, because setenv copies it. A null value unsets the
  // variable.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // getenv points into the environment, which the next setenv may change, so the old value is
    // copied first.
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // No saved value means the variable was unset before, which is not the same as set to an empty
    // string.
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

TEST(DataHome, TheUsersOwnNeverASharedFolder) {
  const passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  const std::string from_passwd = std::string(entry->pw_dir) + "/.local/share";
  // An unset, empty or relative XDG_DATA_HOME gives way to HOME, and a HOME of that kind gives way
  // to the password entry.
  const struct {
    const char* xdg;
    const char* home;
    std::string data_home;
  } cases[] = {
      {"/x/data", "/home/anna", "/x/data"},
      {nullptr, "/home/anna", "/home/anna/.local/share"},
      {"relative", "/home/anna", "/home/anna/.local/share"},
      {"", "/home/anna", "/home/anna/.local/share"},
      {nullptr, nullptr, from_passwd},  // once /tmp/swfhelper, which any user can make first
      {"", "", from_passwd},
      {nullptr, "relative", from_passwd},
  };
  for (const auto& c : cases) {
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(DataHome(), c.data_home)
        << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
  }
}

TEST(PlacesFor, TheMoviesFolderItsParentAndTheMirrorWhenAsked) {
  TempTree tree;
  tree.Write("disk/Quiz/quiz.swf", "movie");
  std::string error;
  const std::optional<Places> in_place =
      PlacesFor(tree.root() + "/disk/Quiz/quiz.swf", "", false, error);
  ASSERT_TRUE(in_place) << error;
  EXPECT_EQ(in_place->parent, tree.root() + "/disk");
  EXPECT_EQ(in_place->folder_name, "Quiz");
  EXPECT_EQ(in_place->mirror_root, "");
  EXPECT_EQ(in_place->WorkFolder(), tree.root() + "/disk/Quiz");

  const std::optional<Places> mirrored =
      PlacesFor(tree.root() + "/disk/Quiz/quiz.swf", tree.root() + "/data/x", false, error);
  ASSERT_TRUE(mirrored) << error;
  EXPECT_EQ(mirrored->mirror_root, tree.root() + "/data/x");
  EXPECT_EQ(mirrored->WorkFolder(), tree.root() + "/data/x/Quiz");
  // The mirror's folder exists after the call, so PlacesFor makes it and does not just name it.
  EXPECT_EQ(tree.Snapshot().count("data/x/Quiz/"), 1u);

  // A regular file stands where the mirror's parent folder would have to be, so the mirror cannot
  // be made.
  tree.Write("file", "");
  EXPECT_FALSE(
      PlacesFor(tree.root() + "/disk/Quiz/quiz.swf", tree.root() + "/file/x", false, error));
  EXPECT_NE(error, "");
  // A movie directly in / is refused even though allow_home is true here.
  EXPECT_FALSE(PlacesFor("/quiz.swf", "", true, error));
  EXPECT_NE(error.find("Wurzelordner"), std::string::npos) << error;
}

TEST(PlacesFor, AMovieDirectlyInTheHomeFolderOnlyWithTheOption) {
  TempTree tree;
  tree.Write("anna/quiz.swf", "movie");
  tree.Write("anna/Quiz/quiz.swf", "movie");
  // HOME reaches the folder through a link while the movie's path is the real one, so comparing
  // the two as plain text would miss the match. The message must name the real folder.
  fs::create_symlink(tree.root() + "/anna", tree.root() + "/home");
  ScopedEnv home("HOME", (tree.root() + "/home").c_str());
  const struct {
    std::string movie;
    bool allow_home;
    bool played;
  } cases[] = {
      {tree.root() + "/anna/quiz.swf", false, false},
      {tree.root() + "/anna/quiz.swf", true, true},
      {tree.root() + "/anna/Quiz/quiz.swf", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.movie + (c.allow_home ? " --allow-home" : ""));
    std::string error;
    const std::optional<Places> places = PlacesFor(c.movie, "", c.allow_home, error);
    EXPECT_EQ(places.has_value(), c.played) << error;
    if (!c.played) {
      EXPECT_NE(error.find("pers\xC3\xB6nlichen Ordner " + tree.root() + "/anna"),
                std::string::npos)
          << error;
      EXPECT_NE(error.find("--allow-home"), std::string::npos) << error;
    }
  }
  // The home folder by the password database, when HOME says nothing.
  const passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  const std::optional<std::string> passwd_home = RealPath(entry->pw_dir);
  ScopedEnv no_home("HOME", nullptr);
  // Left out when the home is /, as a movie there meets the refusal for the root folder instead.
  if (passwd_home && *passwd_home != "/") {
    std::string error;
    EXPECT_FALSE(PlacesFor(*passwd_home + "/quiz.swf", "", false, error));
    EXPECT_NE(error.find("--allow-home"), std::string::npos) << error;
  }
}

// Run as root, the test gives folders to other users with chown, as they would have made them.
TEST(MakeOwnFolders, RefusesFoldersOtherUsersControl) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give folders to another user";
  // chown takes bare numbers, so no account with this ID needs to exist.
  constexpr uid_t kOther = 2001;
  const struct {
    std::string what;
    std::string folder;  // below the data home ("" for itself)
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool made;
  } cases[] = {
      {"all the user's own", "swfhelper/m", 0, 0, 0700, true},
      {"readable by others", "swfhelper/m", 0, 0, 0755, true},
      {"data home of another user", "", kOther, kOther, 0700, false},
      {"data home everyone may write", "", 0, 0, 01777, false},
      {"data home another group may write", "", 0, kOther, 0770, false},
      {"data home the user's private group may write", "", 0, 0, 0775, true},
      {"another user's swfhelper folder", "swfhelper", kOther, kOther, 0755, false},
      {"a foreign 0777 mirror", "swfhelper/m", kOther, kOther, 0777, false},
      {"the user's own, everyone may write", "swfhelper/m/Quiz", 0, 0, 0777, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    const std::string data_home = tree.root() + "/share";
    const std::string folder = data_home + (c.folder.empty() ? "" : "/" + c.folder);
    tree.Write("share/" + c.folder + "/quiz.swf", "the other user's movie");
    // Write has made the folders down to the file; chmod then sets the exact mode, whatever the
    // umask left.
    ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
    ASSERT_EQ(chown(folder.c_str(), c.owner, c.group), 0);
    std::string error;
    EXPECT_EQ(MakeOwnFolders(data_home, "swfhelper/m/Quiz", error), c.made) << error;
    if (c.made) {
      struct stat info {};
      ASSERT_EQ(stat((data_home + "/swfhelper/m/Quiz").c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 0777, 0700u);
      EXPECT_EQ(info.st_uid, geteuid());
    } else {
      // The space after the path makes sure the message names this very folder: with swfhelper at
      // fault, a message about swfhelper/m would not match.
      EXPECT_NE(error.find(folder + " "), std::string::npos) << error;
    }
  }
}

TEST(MakeOwnFolders, MakesTheMissingOnesForTheirOwnerOnly) {
  TempTree tree;
  std::string error;
  ASSERT_TRUE(MakeOwnFolders(tree.root() + "/home/.local/share", "swfhelper/m/Quiz", error))
      << error;
  for (const std::string dir :
       {"/home/.local", "/home/.local/share", "/home/.local/share/swfhelper",
        "/home/.local/share/swfhelper/m", "/home/.local/share/swfhelper/m/Quiz"}) {
    struct stat info {};
    ASSERT_EQ(stat((tree.root() + dir).c_str(), &info), 0) << dir;
    EXPECT_EQ(info.st_mode & 0777, 0700u) << dir;
  }
  tree.Write("file", "");
  EXPECT_FALSE(MakeOwnFolders(tree.root() + "/file", "swfhelper", error));
  EXPECT_NE(error.find(tree.root() + "/file"), std::string::npos) << error;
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
    // A folder given by option that lacks ruffle.js ends the search, although env and build would
    // both do.
    EXPECT_EQ(FindRuntime(root + "/empty", root + "/build"), std::nullopt);
  }
  // A variable naming a folder without ruffle.js is passed over, unlike the option, and the build
  // tree is tried.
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
  // A set drops duplicates, so 20 entries mean 20 different tokens.
  EXPECT_EQ(tokens.size(), 20u);
}

}  // namespace
}  // namespace swf::play
