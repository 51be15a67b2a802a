/*
 * Checks how a start turns a movie's path and the options into Places: the served root, the
 * movie's folder and the place its writes go to. SourceAt builds the movie source by hand,
 * PlacesFor decides the folders, and FileForUrl, RunExec and WhereFilesText then show whether
 * reading, writing and the start-up text agree with that decision. Folder ownership, runtime
 * search, mount lines and tokens are tested on their own. The tests share no files, as they work
 * in trees of their own, but HOME and XDG_DATA_HOME belong to the whole process and are set for a
 * scope through ScopedEnv.
 */
#include "play/start/setup.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "play/exec/exec.h"
#include "play/files/game_key.h"
#include "play/files/served_files.h"
#include "play/movie/mount_point.h"
#include "play/start/runtime_folder.h"
#include "play/start/where_files.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"
#include "support/test_movie.h"

namespace fs = std::filesystem;

namespace swf::play {
namespace {

TEST(DataHome, TheUsersOwnNeverASharedFolder) {
  const passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  const std::string from_passwd = std::string(entry->pw_dir) + "/.local/share";
  // The columns are tried from left to right, and a value counts when it is an absolute path. With
  // XDG_DATA_HOME "relative" and HOME /home/anna the answer is /home/anna/.local/share; with
  // neither usable it comes from the password entry.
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
    // Both variables are set or unset in every round, so the environment the tests were started in
    // cannot change a result.
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(DataHome(), c.data_home)
        << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
  }
}

// The source of the movie file at `path` (a real path), as FindMovieSource finds it.
MovieSource SourceAt(const std::string& path, const std::string& bytes = "FWS movie") {
  // Reads no file: the bytes are those handed in, and they matter because GameKey is made from
  // them. start_folder is left alone, which stands for a movie given as a file and not as a
  // folder.
  MovieSource source;
  source.movie = bytes;
  source.path = path;
  source.folder = FolderOf(path);
  // From the last slash on: /t/disk/Quiz/quiz.swf gives quiz.swf.
  source.served_name = path.substr(path.rfind('/') + 1);
  return source;
}

std::optional<Places> PlacesOf(const std::string& movie, const std::string& data_dir,
                               bool allow_home, std::string& error) {
  // The fields are the data folder, the --root folder, allow_home and the mountinfo text. Root and
  // mountinfo stay empty, so the served root here is the movie's own folder.
  return PlacesFor(SourceAt(movie), {data_dir, "", allow_home, ""}, error);
}

TEST(PlacesFor, TheMoviesFolderItsParentAndTheMirrorWhenAsked) {
  TempTree tree;
  // Keeps the data home inside the tree, so folders in the tester's real one play no part.
  ScopedEnv xdg("XDG_DATA_HOME", (tree.root() + "/share").c_str());
  tree.Write("disk/Quiz/quiz.swf", "movie");
  std::string error;
  const std::optional<Places> in_place =
      PlacesOf(tree.root() + "/disk/Quiz/quiz.swf", "", false, error);
  ASSERT_TRUE(in_place) << error;
  EXPECT_EQ(in_place->parent, tree.root() + "/disk");
  EXPECT_EQ(in_place->folder_name, "Quiz");
  // In place means that the work folder, which takes the movie's writes, is the movie's own
  // folder.
  EXPECT_TRUE(in_place->in_place);
  EXPECT_EQ(in_place->WorkFolder(), tree.root() + "/disk/Quiz");

  // A data folder given as an option wins over playing in place, although the movie's folder has
  // not been made read-only. The work folder is then the mirror root plus the movie folder's name:
  // data/x and Quiz.
  const std::optional<Places> mirrored =
      PlacesOf(tree.root() + "/disk/Quiz/quiz.swf", tree.root() + "/data/x", false, error);
  ASSERT_TRUE(mirrored) << error;
  EXPECT_EQ(mirrored->mirror_root, tree.root() + "/data/x");
  EXPECT_EQ(mirrored->WorkFolder(), tree.root() + "/data/x/Quiz");
  // A folder given by option is made at once, unlike the game's own data folder, which waits for
  // the first write.
  EXPECT_EQ(tree.Snapshot().count("data/x/Quiz/"), 1u);

  // The mirror would have to lie below a regular file, so making it fails, and PlacesFor must
  // report that instead of returning Places.
  tree.Write("file", "");
  EXPECT_FALSE(
      PlacesOf(tree.root() + "/disk/Quiz/quiz.swf", tree.root() + "/file/x", false, error));
  EXPECT_NE(error, "");
  // allow_home is true here to show that it lifts the refusal for the home folder but not the one
  // for /.
  EXPECT_FALSE(PlacesOf("/quiz.swf", "", true, error));
  EXPECT_NE(error.find("Wurzelordner"), std::string::npos) << error;
}

TEST(PlacesFor, AMovieDirectlyInTheHomeFolderOnlyWithTheOption) {
  TempTree tree;
  tree.Write("anna/quiz.swf", "movie");
  tree.Write("anna/Quiz/quiz.swf", "movie");
  // HOME is a link to anna and the movies are named by their real path, so the two match only once
  // HOME is resolved.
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
    const std::optional<Places> places = PlacesOf(c.movie, "", c.allow_home, error);
    EXPECT_EQ(places.has_value(), c.played) << error;
    if (!c.played) {
      // The message names anna, the resolved folder, and not home, the link in HOME. The two
      // escapes are the UTF-8 bytes of an o with two dots.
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
  // A home that does not resolve cannot be tested, and one that is / would be refused for another
  // reason. No quiz.swf is made there: the refusal must come from the path alone.
  if (passwd_home && *passwd_home != "/") {
    std::string error;
    EXPECT_FALSE(PlacesOf(*passwd_home + "/quiz.swf", "", false, error));
    EXPECT_NE(error.find("--allow-home"), std::string::npos) << error;
  }
}

// Run as root, the test gives folders to other users with chown, as they would have made them.
TEST(MakeOwnFolders, RefusesFoldersOtherUsersControl) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give folders to another user";
  // A bare number is enough for chown, so the machine needs no such account.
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
    // For an empty folder the path has two slashes in a row, which count as one. Writing the file
    // makes the folders above it, so that chmod and chown have something to change.
    tree.Write("share/" + c.folder + "/quiz.swf", "the other user's movie");
    ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
    ASSERT_EQ(chown(folder.c_str(), c.owner, c.group), 0);
    std::string error;
    EXPECT_EQ(MakeOwnFolders(data_home, "swfhelper/m/Quiz", error), c.made) << error;
    if (c.made) {
      struct stat info {};
      ASSERT_EQ(stat((data_home + "/swfhelper/m/Quiz").c_str(), &info), 0);
      // Quiz is new in these cases and must be private, even where the folder above it is readable
      // by others.
      EXPECT_EQ(info.st_mode & 0777, 0700u);
      EXPECT_EQ(info.st_uid, geteuid());
    } else {
      // The trailing space pins the message to the folder at fault: for swfhelper, a path that
      // goes on with /m would not match.
      EXPECT_NE(error.find(folder + " "), std::string::npos) << error;
    }
  }
}

TEST(MakeOwnFolders, MakesTheMissingOnesForTheirOwnerOnly) {
  TempTree tree;
  std::string error;
  ASSERT_TRUE(MakeOwnFolders(tree.root() + "/home/.local/share", "swfhelper/m/Quiz", error))
      << error;
  // The missing folders above the data home are made too, and .local must be as private as the
  // ones below it.
  for (const std::string dir :
       {"/home/.local", "/home/.local/share", "/home/.local/share/swfhelper",
        "/home/.local/share/swfhelper/m", "/home/.local/share/swfhelper/m/Quiz"}) {
    struct stat info {};
    ASSERT_EQ(stat((tree.root() + dir).c_str(), &info), 0) << dir;
    EXPECT_EQ(info.st_mode & 0777, 0700u) << dir;
  }
  // The data home itself is a regular file here, and the message must name it.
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
    // All three folders hold ruffle.js here, so the result shows the order of preference and not
    // just what exists.
    EXPECT_EQ(FindRuntime(root + "/option", root + "/build"), root + "/option");
    EXPECT_EQ(FindRuntime("", root + "/build"), root + "/env");
    // The option is a decision of the user: when its folder has no ruffle.js, the search ends
    // without falling back to env or build.
    EXPECT_EQ(FindRuntime(root + "/empty", root + "/build"), std::nullopt);
  }
  // The block above has put the variable back, so this object saves the value from before the
  // test. The folder exists but lacks ruffle.js, so the search goes on.
  ScopedEnv env("SWFHELPER_RUFFLE_DIR", (root + "/empty").c_str());
  EXPECT_EQ(FindRuntime("", root + "/build"), root + "/build");
  EXPECT_EQ(FindRuntime("", root + "/missing"), std::nullopt);
}

TEST(FindRuntime, TheMessageNamesTheFoldersTriedAndAWayToGetIt) {
  TempTree tree;
  tree.Write("empty/LICENSE_MIT", "");
  // Neither env nor build is made in the tree, so the search runs through its whole list and
  // records it.
  ScopedEnv env("SWFHELPER_RUFFLE_DIR", (tree.root() + "/env").c_str());
  std::vector<std::string> tried;
  EXPECT_EQ(FindRuntime("", tree.root() + "/build", &tried), std::nullopt);
  // At least two and not exactly two: the order is fixed at both ends, and more folders may be
  // tried in between.
  ASSERT_GE(tried.size(), 2u);
  EXPECT_EQ(tried.front(), tree.root() + "/env");
  EXPECT_EQ(tried.back(), tree.root() + "/build");
  const std::string text = RuntimeMissingText(tried);
  // The newline and the two spaces check that each folder starts a line of its own in the message.
  for (const std::string& dir : tried)
    EXPECT_NE(text.find("\n  " + dir), std::string::npos) << text;
  EXPECT_NE(text.find("apt install --reinstall swfhelper"), std::string::npos) << text;
  EXPECT_NE(text.find("scripts/ruffle.sh"), std::string::npos) << text;
  EXPECT_NE(text.find("--runtime ORDNER"), std::string::npos) << text;

  // With the option given, the list of folders tried holds that one folder, so the message does
  // not send the user to places that were not searched.
  std::vector<std::string> option_only;
  EXPECT_EQ(FindRuntime(tree.root() + "/empty", tree.root() + "/build", &option_only),
            std::nullopt);
  EXPECT_EQ(option_only, std::vector<std::string>{tree.root() + "/empty"});
}

TEST(MakeToken, ThirtyTwoLowercaseHexDigitsNeverTheSame) {
  std::set<std::string> tokens;
  for (int i = 0; i < 20; ++i) {
    const std::string token = MakeToken();
    // Length and alphabet are checked apart, since a short token could still consist of valid
    // digits.
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    tokens.insert(token);
  }
  EXPECT_EQ(tokens.size(), 20u);
}

// Lines as /proc/self/mountinfo has them: ID, parent, device, root, mount point, options,
// optional fields, "-", type, source, super options.
TEST(ImageMountPoint, TheMountOfACdOrItsImageNeverASystemOne) {
  // The table mixes mounts that count with ones that fail by one property. /mnt/loop and
  // /mnt/rw-image are both ext4 on a loop device, but the second is writable; /usr is a read-only
  // iso9660 mount but a system folder. In /tmp/cd\040eins the kernel's octal escape stands for a
  // space.
  const std::string mountinfo =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "30 22 0:25 / /tmp rw,nosuid shared:5 - tmpfs tmpfs rw\n"
      "40 22 11:0 / /media/anna/QUIZ_2003 ro,nosuid,nodev shared:40 - iso9660 /dev/sr0 "
      "ro,norock\n"
      "41 22 7:1 / /mnt/image ro,relatime shared:41 - udf /dev/loop1 ro\n"
      "42 30 0:50 / /tmp/cd\\040eins rw,nosuid,nodev,relatime shared:42 - fuse.fuseiso fuseiso "
      "rw,user_id=0,group_id=0\n"
      "43 22 7:2 / /mnt/loop ro,relatime shared:43 - ext4 /dev/loop2 ro\n"
      "44 22 7:3 / /snap/core/100 ro,relatime shared:44 - squashfs /dev/loop3 ro\n"
      "45 22 7:4 / /mnt/rw-image rw,relatime shared:45 - ext4 /dev/loop4 rw\n"
      "46 22 11:1 / /mnt/writable-iso rw shared:46 - iso9660 /dev/sr1 rw\n"
      "47 22 8:2 / /home rw,relatime shared:47 - ext4 /dev/sda2 rw\n"
      "48 22 8:3 / /usr ro,relatime shared:48 - iso9660 /dev/loop5 ro\n"
      "49 40 0:60 / /media/anna/QUIZ_2003/spiel rw shared:49 - tmpfs tmpfs rw\n"
      "50 22 11:2 / /mnt/twice ro shared:50 - iso9660 /dev/sr2 ro\n"
      "51 22 0:61 / /mnt/twice rw shared:51 - tmpfs tmpfs rw\n"
      "52 22 11:3 / / ro shared:52 - iso9660 /dev/sr3 ro\n";
  const struct {
    std::string folder;
    std::optional<std::string> root;
  } cases[] = {
      {"/media/anna/QUIZ_2003", "/media/anna/QUIZ_2003"},
      {"/media/anna/QUIZ_2003/flash", "/media/anna/QUIZ_2003"},
      {"/media/anna/QUIZ_20034/flash", std::nullopt},   // a name that only starts alike
      {"/media/anna/QUIZ_2003/spiel/x", std::nullopt},  // a tmpfs mounted inside the CD
      {"/mnt/image/Quiz", "/mnt/image"},
      {"/tmp/cd eins/flash", "/tmp/cd eins"},
      {"/tmp/cd/flash", std::nullopt},
      {"/mnt/loop/Quiz", "/mnt/loop"},
      {"/snap/core/100/x", std::nullopt},
      {"/mnt/rw-image/Quiz", std::nullopt},
      {"/mnt/writable-iso/Quiz", std::nullopt},
      {"/home/anna/Quiz", std::nullopt},
      {"/usr/share/quiz", std::nullopt},
      {"/mnt/twice/Quiz", std::nullopt},  // the later mount lies on top
      {"/opt/Quiz", std::nullopt},        // "/", even when it is a CD
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ImageMountPoint(mountinfo, c.folder), c.root) << c.folder;
  }
  // Empty text and lines with too few fields mean no mount, not a failure.
  EXPECT_EQ(ImageMountPoint("", "/media/cd/x"), std::nullopt);
  EXPECT_EQ(ImageMountPoint("garbage\n1 2 3\n", "/media/cd/x"), std::nullopt);
}

// A CD's layout: the movie in flash/, its questions in daten/.
class CdPlaces : public ::testing::Test {
 protected:
  // Runs before each test of the fixture on a new object, so changes of owner, mode or content do
  // not reach the next test.
  void SetUp() override {
    tree_.Write("CD/flash/quiz.swf", "FWS movie");
    tree_.Write("CD/daten/fragen.txt", "&f=1");
    tree_.Write("other/x.txt", "");
    source_ = SourceAt(tree_.root() + "/CD/flash/quiz.swf");
  }

  TempTree tree_;
  // The movie as if given by its file, with no start folder; tests that need one change a copy.
  MovieSource source_;
};

TEST_F(CdPlaces, TheServedRootIsTheFolderGivenTheRootOptionOrTheCdsMountPoint) {
  const std::string cd = tree_.root() + "/CD";
  // Declares the tree's CD folder to be a mounted disc, so no real mount is needed.
  const std::string mountinfo = "40 22 11:0 / " + cd + " ro shared:40 - iso9660 /dev/sr0 ro\n";
  MovieSource given = source_;
  // The start folder is what a user names instead of the movie itself; here it is the parent of
  // flash.
  given.start_folder = cd;
  const struct {
    std::string what;
    MovieSource source;
    PlaceOptions options;
    std::string root;
  } cases[] = {
      {"the folder given", given, {"", "", false, ""}, cd},
      {"--root", source_, {"", cd, false, ""}, cd},
      {"--root by another way", source_, {"", cd + "/flash/..", false, ""}, cd},
      {"--root the movie's own folder", source_, {"", cd + "/flash", false, ""}, cd + "/flash"},
      {"the mount point", source_, {"", "", false, mountinfo}, cd},
      {"nothing", source_, {"", "", false, ""}, cd + "/flash"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    PlaceOptions options = c.options;
    options.data_dir = tree_.root() + "/data";  // nothing of the test's own data home
    const std::optional<Places> places = PlacesFor(c.source, options, error);
    ASSERT_TRUE(places) << error;
    // Folder is the served root and changes from case to case, while MovieFolder stays at flash.
    EXPECT_EQ(places->Folder(), c.root);
    EXPECT_EQ(places->MovieFolder(), cd + "/flash");
    // The questions lie beside flash, so the movie can load them only when the root is the CD
    // folder.
    EXPECT_EQ(FileForUrl(*places, "CD/daten/fragen.txt").has_value(), c.root == cd);
    // Addresses start with the name of the root folder. When the root is the movie's own folder,
    // movie_below is empty and the address is flash/quiz.swf; otherwise it is CD/flash/quiz.swf.
    // Both must lead to the same file.
    const std::string url = places->movie_below.empty() ? "flash/quiz.swf" : "CD/flash/quiz.swf";
    EXPECT_EQ(FileForUrl(*places, url), cd + "/flash/quiz.swf") << url;
  }
}

// A CD copied to disk, the movie given as a file: the folder whose autorun.inf starts it is the
// root; an autorun.inf that starts something else, or one in the home folder, is not.
TEST_F(CdPlaces, TheFolderWhoseAutorunStartsTheMovieIsTheRoot) {
  const std::string cd = tree_.root() + "/CD";
  // Puts the home beside CD, so that CD itself is no home folder, while the tree's root holds one
  // for the last case.
  ScopedEnv home("HOME", (tree_.root() + "/home").c_str());
  fs::create_directories(tree_.root() + "/home");
  const struct {
    std::string where, text;
    std::string root;
  } cases[] = {
      {"CD/AUTORUN.INF", "[AutoRun]\r\nOpen=FLASH\\Quiz.SWF\r\n", cd},
      {"CD/autorun.inf", "[autorun]\nopen=\"flash\\quiz.swf\" /vollbild\n", cd},
      {"CD/autorun.inf", "[autorun]\nopen=setup.exe\n", cd + "/flash"},
      {"CD/autorun.inf", "[other]\nopen=flash\\quiz.swf\n", cd + "/flash"},
      // A folder that holds the home folder is none either.
      {"autorun.inf", "[autorun]\nopen=CD\\flash\\quiz.swf\n", cd + "/flash"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where + ": " + c.text);
    tree_.Write(c.where, c.text);
    std::string error;
    const std::optional<Places> places =
        PlacesFor(source_, {tree_.root() + "/data", "", false, ""}, error);
    ASSERT_TRUE(places) << error;
    EXPECT_EQ(places->Folder(), c.root);
    // The names differ in case and folder, so a file left behind would lie beside the next case's
    // and could decide it.
    fs::remove(tree_.root() + "/" + c.where);
  }
  // The same autorun.inf in the home folder: the home folder is no CD.
  fs::create_directories(tree_.root() + "/home/Spiel/flash");
  // A copy, so that the movie has the same layout below the home: Spiel/flash under a folder with
  // an autorun.inf that names it.
  fs::copy_file(cd + "/flash/quiz.swf", tree_.root() + "/home/Spiel/flash/quiz.swf");
  tree_.Write("home/autorun.inf", "[autorun]\nopen=Spiel\\flash\\quiz.swf\n");
  std::string error;
  const std::optional<Places> places =
      PlacesFor(SourceAt(tree_.root() + "/home/Spiel/flash/quiz.swf"),
                {tree_.root() + "/data", "", false, ""}, error);
  ASSERT_TRUE(places) << error;
  EXPECT_EQ(places->Folder(), tree_.root() + "/home/Spiel/flash");
}

// An autorun.inf above the movie widens the served root only when nobody but the user and root
// could have put it there, or when it lies on a CD; the start-up lines say why one was not
// followed. Run as root, the test gives files to another user with chown (root's folders are the
// user's own then: folders everyone may write are tested as another user in program_test).
TEST_F(CdPlaces, AnAutorunInfOthersCouldHavePutThereIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
  // Any number but root's own will do; files given to it count as another user's.
  constexpr uid_t kOther = 2002;
  const std::string cd = tree_.root() + "/CD";
  // The mount decides whose word counts: on a read-only disc the owner of a file says nothing
  // about who could have put it there.
  const std::string on_cd = "40 22 11:0 / " + cd + " ro shared:40 - iso9660 /dev/sr0 ro\n";
  // Mounts a writable tmpfs over flash. The autorun.inf still lies on the CD but the movie no
  // longer does, so the exception for discs must not apply.
  const std::string inside_cd =
      on_cd + "41 40 0:60 / " + cd + "/flash rw shared:41 - tmpfs tmpfs rw\n";
  const struct {
    std::string what;
    std::string changed;  // below the tree: "CD/autorun.inf", "CD" or "CD/flash"
    uid_t owner;
    gid_t group;
    mode_t mode;
    std::string mountinfo;
    std::string why_not;  // empty: it counts
  } cases[] = {
      {"all root's", "CD/autorun.inf", 0, 0, 0644, "", ""},
      {"another user's autorun.inf", "CD/autorun.inf", kOther, kOther, 0644, "",
       "sie geh\xC3\xB6rt einem anderen Benutzer"},
      {"another user's autorun.inf on a CD", "CD/autorun.inf", kOther, kOther, 0644, on_cd, ""},
      {"another user's autorun.inf on a CD, the movie on a disk mounted inside", "CD/autorun.inf",
       kOther, kOther, 0644, inside_cd, "sie geh\xC3\xB6rt einem anderen Benutzer"},
      {"an autorun.inf everyone may write", "CD/autorun.inf", 0, 0, 0666, "",
       "auch andere Benutzer d\xC3\xBCrfen sie beschreiben"},
      {"the movie's folder another user's", "CD/flash", kOther, kOther, 0755, "",
       "der Ordner " + cd + "/flash geh\xC3\xB6rt einem anderen Benutzer"},
      {"all another user's, on a CD", "CD/flash", kOther, kOther, 0755, on_cd, ""},
  };
  // Written once for the whole table; a case changes the owner and mode of one path and puts them
  // back at its end.
  tree_.Write("CD/autorun.inf", "[autorun]\r\nopen=flash\\quiz.swf\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string changed = tree_.root() + "/" + c.changed;
    // Taken before the change, because the paths are files in some cases and folders in others,
    // with different modes to restore.
    struct stat before {};
    ASSERT_EQ(stat(changed.c_str(), &before), 0);
    ASSERT_EQ(chown(changed.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(chmod(changed.c_str(), c.mode), 0);
    std::string error;
    const std::optional<Places> places =
        PlacesFor(source_, {tree_.root() + "/data", "", false, c.mountinfo}, error);
    ASSERT_TRUE(places) << error;
    const std::string text = WhereFilesText(*places);
    // When the autorun.inf counts, the root widens to CD and no note is left.
    if (c.why_not.empty()) {
      EXPECT_EQ(places->Folder(), cd);
      EXPECT_EQ(places->notes, "");
    } else {
      EXPECT_EQ(places->Folder(), cd + "/flash");
      // Position 0 means that the reason comes first in the start-up text.
      EXPECT_EQ(
          text.find("Die Datei " + cd + "/autorun.inf bleibt unbeachtet: " + c.why_not + ". "), 0u)
          << text;
      // The root is the movie's own folder again, so the line about a wider folder to load from
      // must be missing.
      EXPECT_EQ(text.find("alle Dateien unter"), std::string::npos) << text;
    }
    ASSERT_EQ(chown(changed.c_str(), before.st_uid, before.st_gid), 0);
    // The mask drops the file type bits that stat reports, which are no part of a mode for chmod.
    ASSERT_EQ(chmod(changed.c_str(), before.st_mode & 07777), 0);
  }
}

TEST_F(CdPlaces, ARootThatDoesNotHoldTheMovieOrHoldsTheHomeIsRefused) {
  // The CD folder plays the home, so a root can be wrong in two ways: it is the home or it lies
  // above it.
  ScopedEnv home("HOME", (tree_.root() + "/CD").c_str());
  const struct {
    std::string root;
    bool allow_home;
    std::string says;
  } cases[] = {
      {tree_.root() + "/other", false, "(--root) enth\xC3\xA4lt den Film nicht"},
      {tree_.root() + "/fehlt", false, "(--root) enth\xC3\xA4lt den Film nicht"},
      {tree_.root() + "/CD/daten", false, "(--root) enth\xC3\xA4lt den Film nicht"},
      {tree_.root() + "/CD", false, "--allow-home"},
      {tree_.root(), false, "enth\xC3\xA4lt den pers\xC3\xB6nlichen Ordner"},
      {"/", true, "Wurzelordner"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root);
    std::string error;
    EXPECT_FALSE(PlacesFor(source_, {tree_.root() + "/data", c.root, c.allow_home, ""}, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  std::string error;
  // The same root CD that was refused above is taken with the option, so the option was all that
  // stood in the way.
  EXPECT_TRUE(PlacesFor(source_, {tree_.root() + "/data", tree_.root() + "/CD", true, ""}, error))
      << error;
}

// The data folder of a read-only movie is the game's: the same movie at another place (the same
// CD mounted elsewhere) finds it again; another movie gets its own.
TEST(GameDataFolder, TheSameGameAtTwoPlacesFindsOneFolder) {
  TempTree tree;
  const std::string movie = "FWS the same movie";
  // The first two places differ in path and in the case of the folder's name, the third in the
  // movie's bytes. That separates what the key depends on from what it must ignore.
  for (const std::string at : {"mnt/a/Quiz", "media/cdrom/QUIZ", "other/Quiz"}) {
    tree.Write(at + "/quiz.swf", at == "other/Quiz" ? "FWS another movie" : movie);
    // Made read-only after the movie is in it, which sends the writes to the data folder.
    ASSERT_EQ(chmod((tree.root() + "/" + at).c_str(), 0555), 0);
  }
  ScopedEnv xdg("XDG_DATA_HOME", (tree.root() + "/share").c_str());
  // Passes the bytes found on disk, so the key comes from the real content. ASSERT_TRUE cannot be
  // used in a lambda that returns a value, so a failure is recorded and empty Places are returned.
  const auto places_at = [&](const std::string& at) {
    std::string error;
    std::optional<Places> places = PlacesFor(
        SourceAt(tree.root() + "/" + at + "/quiz.swf", tree.Read(at + "/quiz.swf")), {}, error);
    EXPECT_TRUE(places) << error;
    return places.value_or(Places{});
  };
  const Places first = places_at("mnt/a/Quiz");
  const std::string game = tree.root() + "/share/swfhelper/" + GameKey("quiz.swf", movie);
  EXPECT_EQ(first.mirror_root, game);
  // The fixed name Filmordner replaces Quiz or QUIZ, so the second place finds the files the first
  // one wrote.
  EXPECT_EQ(first.WorkFolder(), game + "/Filmordner");
  EXPECT_FALSE(first.in_place);
  std::unique_ptr<Platform> system = MakeSystemPlatform(0, nullptr);
  PlayExecSettings settings;
  settings.places = first;
  // The command line's parts are separated by tabs: the program, the command, then its arguments.
  // This one enters Anna with 5 points in liste.txt and so creates the game's folder.
  ASSERT_EQ(RunExec("swfhelper.exe\ths_eintrag\t\\liste.txt\tAnna\t5", settings, *system).exit_code,
            0);
  // Settings go beside the work folder, in a file with the folder's name and config.dat after it,
  // not inside the folder.
  ASSERT_EQ(RunExec("swfhelper.exe\tconfig\tton\t1", settings, *system).exit_code, 0);

  const Places second = places_at("media/cdrom/QUIZ");
  EXPECT_EQ(second.mirror_root, game);
  // The address starts with this place's own folder name, QUIZ, and is led to the file written
  // while the folder was called Quiz.
  EXPECT_EQ(FileForUrl(second, "QUIZ/liste.txt"), game + "/Filmordner/liste.txt");
  // The name before config.dat is swapped in the same way: QUIZconfig.dat becomes
  // Filmordnerconfig.dat.
  EXPECT_EQ(FileForUrl(second, "QUIZconfig.dat"), game + "/Filmordnerconfig.dat");
  EXPECT_EQ(tree.Read("share/swfhelper/" + GameKey("quiz.swf", movie) + "/Filmordner/liste.txt")
                .find("&n1=Anna&p1=5&"),
            0u);
  // The same file name with other bytes gives another key, so the two games do not share lists.
  EXPECT_NE(places_at("other/Quiz").mirror_root, game);
  const std::string text = WhereFilesText(second);
  EXPECT_NE(text.find("liegen in " + game + "/"), std::string::npos) << text;
  EXPECT_NE(text.find("Zum Sichern diesen Ordner kopieren."), std::string::npos) << text;
}

// A read-only game gets its data folder at its first write: one that is only played, or only
// asks for a file no exec may write, leaves none behind.
TEST(GameDataFolder, AReadOnlyGameMakesItsFolderOnlyWhenItWrites) {
  TempTree tree;
  const std::string movie = "FWS a read-only game";
  tree.Write("cd/Quiz/quiz.swf", movie);
  tree.Write("cd/Quiz/fragen.txt", "&frage1=Wer?&");
  ASSERT_EQ(chmod((tree.root() + "/cd/Quiz").c_str(), 0555), 0);
  ScopedEnv xdg("XDG_DATA_HOME", (tree.root() + "/share").c_str());
  const std::string game = tree.root() + "/share/swfhelper/" + GameKey("quiz.swf", movie);
  // Called again after the write, to see what a second start finds.
  const auto places_now = [&] {
    std::string error;
    std::optional<Places> places =
        PlacesFor(SourceAt(tree.root() + "/cd/Quiz/quiz.swf", movie), {}, error);
    EXPECT_TRUE(places) << error;
    return places.value_or(Places{});
  };
  const Places places = places_now();
  // The folder's path is settled at the start although nothing exists there yet.
  EXPECT_EQ(places.mirror_root, game);
  // Without a copy in the data folder the file comes from the movie's own folder.
  EXPECT_EQ(FileForUrl(places, "Quiz/fragen.txt"), tree.root() + "/cd/Quiz/fragen.txt");
  std::unique_ptr<Platform> system = MakeSystemPlatform(0, nullptr);
  PlayExecSettings settings;
  settings.places = places;
  // The path climbs out of the movie's folder and is refused. The refusal must come before any
  // folder is made, which the next two checks look for.
  EXPECT_NE(RunExec("swfhelper.exe\ths_reset\t\\..\\weg.txt", settings, *system).exit_code, 0);
  EXPECT_FALSE(fs::exists(game)) << "made before the game wrote";
  // The shared parent must be missing too, not just the game's folder in it.
  EXPECT_FALSE(fs::exists(tree.root() + "/share/swfhelper")) << "made before the game wrote";

  const ExecAnswer entry =
      RunExec("swfhelper.exe\ths_eintrag\t\\liste.txt\tAnna\t5", settings, *system);
  ASSERT_EQ(entry.exit_code, 0) << (entry.box ? entry.box->text : "");
  // The folder records the SHA-256 of its movie when it is made, which lets a later start tell
  // whose folder it is.
  EXPECT_EQ(GameFolderMovie(game), MovieSha256(movie));
  struct stat info {};
  ASSERT_EQ(stat(game.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  const std::string list =
      tree.Read("share/swfhelper/" + GameKey("quiz.swf", movie) + "/Filmordner/liste.txt");
  EXPECT_EQ(list.find("&n1=Anna&p1=5&"), 0u) << list;
  // A new start now finds the list in the data folder, through the address of the movie's own
  // folder.
  EXPECT_EQ(FileForUrl(places_now(), "Quiz/liste.txt"), game + "/Filmordner/liste.txt");
}

TEST(GameDataFolder, AFolderMadeByTheOlderKeyIsStillUsed) {
  TempTree tree;
  tree.Write("cd/Quiz/quiz.swf", "FWS movie");
  ASSERT_EQ(chmod((tree.root() + "/cd/Quiz").c_str(), 0555), 0);
  // The older key is made from the movie folder's path and not from its content, so the folder can
  // be found only while the movie stays where it was.
  const std::string older =
      tree.root() + "/share/swfhelper/" + MangleFolder(tree.root() + "/cd/Quiz");
  // Write takes a path below the tree, so the root and its slash are cut off. The list lies in
  // Quiz, the movie folder's name, and not in Filmordner.
  tree.Write(older.substr(tree.root().size() + 1) + "/Quiz/liste.txt", "&n1=Alt");
  ScopedEnv xdg("XDG_DATA_HOME", (tree.root() + "/share").c_str());
  std::string error;
  const std::optional<Places> places =
      PlacesFor(SourceAt(tree.root() + "/cd/Quiz/quiz.swf"), {}, error);
  ASSERT_TRUE(places) << error;
  EXPECT_EQ(places->mirror_root, older);
  // The name inside the folder stays the older one as well; with Filmordner the old list would not
  // be found.
  EXPECT_EQ(places->WorkFolder(), older + "/Quiz");
  EXPECT_EQ(FileForUrl(*places, "Quiz/liste.txt"), older + "/Quiz/liste.txt");
  // No second folder may appear under the present key, or the game's files would be split between
  // the two.
  EXPECT_FALSE(fs::exists(tree.root() + "/share/swfhelper/" + GameKey("quiz.swf", "FWS movie")));
}

// A movie anyone can make to match the key earlier versions gave (CRC-32: four bytes appended)
// gets a data folder of its own; a folder made by that key stays the movie's that made it, which
// is recorded there at its first start now; the other movie never reads its lists, and its
// hs_reset leaves them as they are. Read-only movie folders (the whole folder copied) and
// writable ones with a read-only list (only that list copied) alike.
TEST(GameDataFolder, AFolderOfTheCrc32KeyStaysTheMoviesThatMadeIt) {
  const std::string movie = MovieBytes({5, false, 550, 400, 12.0});
  const std::string forged = WithCrc32Of(MovieBytes({8, false, 1, 1, 1.0}), movie);
  // A precondition: unless the two old keys match, the rest would pass without testing anything.
  ASSERT_EQ(Crc32GameKey("quiz.swf", forged), Crc32GameKey("quiz.swf", movie));
  for (const bool read_only : {true, false}) {
    SCOPED_TRACE(read_only ? "read-only folder" : "read-only list");
    TempTree tree;
    ScopedEnv xdg("XDG_DATA_HOME", (tree.root() + "/share").c_str());
    const std::string old_key = "share/swfhelper/" + Crc32GameKey("quiz.swf", movie);
    const std::string scores = "&n1=Anna&p1=900&d1=1.1.2004&\r\n";
    // The state an earlier version left: a list and settings, with no record of the movie they
    // belong to.
    tree.Write(old_key + "/Filmordner/LISTE.TXT", scores);
    tree.Write(old_key + "/Filmordnerconfig.dat", "&ton=aus&");
    // Set outright, so that a umask leaving group write cannot affect the checks on the data home.
    ASSERT_EQ(chmod((tree.root() + "/share").c_str(), 0700), 0);
    for (const std::string at : {"cd/Quiz", "copy/Quiz"}) {
      tree.Write(at + "/quiz.swf", at == "cd/Quiz" ? movie : forged);
      tree.Write(at + "/LISTE.TXT", "&n1=&p1=0&d1=&\r\n");
      // The list is read-only in both rounds, the folder only in the first. Either is enough to
      // send the entries to the data folder.
      ASSERT_EQ(chmod((tree.root() + "/" + at + "/LISTE.TXT").c_str(), 0444), 0);
      if (read_only) {
        ASSERT_EQ(chmod((tree.root() + "/" + at).c_str(), 0555), 0);
      }
    }
    const auto places_at = [&](const std::string& at) {
      std::string error;
      std::optional<Places> places = PlacesFor(
          SourceAt(tree.root() + "/" + at + "/quiz.swf", tree.Read(at + "/quiz.swf")), {}, error);
      EXPECT_TRUE(places) << error;
      return places.value_or(Places{});
    };
    const std::string game = tree.root() + "/" + old_key;
    // This start has to come before the forged movie's: it finds the folder without a record and
    // makes it this movie's.
    EXPECT_EQ(places_at("cd/Quiz").mirror_root, game);

    const Places other = places_at("copy/Quiz");
    EXPECT_NE(other.mirror_root, game);
    EXPECT_EQ(other.mirror_root, tree.root() + "/share/swfhelper/" + GameKey("quiz.swf", forged));
    for (const std::string url : {"Quiz/liste.txt", "Quizconfig.dat"}) {
      const std::optional<std::string> file = FileForUrl(other, url);
      // Either there is no such file yet or it lies outside the first movie's folder; both mean
      // that its scores are not shown.
      EXPECT_TRUE(!file || file->find(game) != 0) << url << " " << file.value_or("");
    }
    std::unique_ptr<Platform> system = MakeSystemPlatform(0, nullptr);
    PlayExecSettings settings;
    settings.places = other;
    // Both commands must succeed. If they failed, the unchanged files below would prove nothing.
    for (const std::string line :
         {"swfhelper.exe\ths_reset\t\\liste.txt", "swfhelper.exe\tconfig\tton\tan"}) {
      const ExecAnswer answer = RunExec(line, settings, *system);
      EXPECT_EQ(answer.exit_code, 0) << line << (answer.box ? answer.box->text : "");
    }
    EXPECT_EQ(tree.Read(old_key + "/Filmordner/LISTE.TXT"), scores);
    EXPECT_EQ(tree.Read(old_key + "/Filmordnerconfig.dat"), "&ton=aus&");

    // The movie that made the folder keeps it, also after the other one has been played.
    const Places again = places_at("cd/Quiz");
    EXPECT_EQ(again.mirror_root, game);
    // The address is in lower case and the file in upper case, and the answer has the name as it
    // is on disk.
    EXPECT_EQ(FileForUrl(again, "Quiz/liste.txt"), game + "/Filmordner/LISTE.TXT");
    // The forged movie also keeps its own folder from one start to the next.
    EXPECT_EQ(places_at("copy/Quiz").mirror_root, other.mirror_root);
  }
}

// Two movies whose keys of earlier versions match, neither played before: two folders.
TEST(GameDataFolder, TwoMoviesWithTheSameCrc32GetTwoFolders) {
  TempTree tree;
  ScopedEnv xdg("XDG_DATA_HOME", (tree.root() + "/share").c_str());
  const std::string movie = MovieBytes({5, false, 550, 400, 12.0});
  tree.Write("a/Quiz/quiz.swf", movie);
  // Other bytes brought to the first movie's CRC-32, so a key built on that checksum alone would
  // give one folder for both.
  tree.Write("b/Quiz/quiz.swf", WithCrc32Of(MovieBytes({6, false, 2, 2, 2.0}), movie));
  std::set<std::string> folders;
  // The first place comes again at the end: it must get its own folder back after the other movie
  // was started, which leaves two names from three starts.
  for (const std::string at : {"a/Quiz", "b/Quiz", "a/Quiz"}) {
    ASSERT_EQ(chmod((tree.root() + "/" + at).c_str(), 0555), 0);
    std::string error;
    const std::optional<Places> places = PlacesFor(
        SourceAt(tree.root() + "/" + at + "/quiz.swf", tree.Read(at + "/quiz.swf")), {}, error);
    ASSERT_TRUE(places) << error;
    folders.insert(places->mirror_root);
  }
  EXPECT_EQ(folders.size(), 2u);
}

// A list copied from a CD keeps its read-only bits: in a writable folder its entries go into
// the game's data folder, which is made only then; every other file is written in place.
TEST(GameDataFolder, AReadOnlyListInAWritableFolderTakesEntriesThroughItsCopy) {
  TempTree tree;
  tree.Write("Quiz/quiz.swf", "FWS movie");
  // One real entry and 99 empty places, built as lines such as &n2=&p2=0&d2= to give a full list
  // of 100.
  std::string shipped = "&n1=Erste&p1=900&d1=1.1.2004\r\n";
  for (int i = 2; i <= 100; ++i) {
    const std::string n = std::to_string(i);
    shipped += "&n" + n + "=&p" + n + "=0&d" + n + "=\r\n";
  }
  tree.Write("Quiz/HIGHSCORE.TXT", shipped);
  tree.Write("Quiz/offen.txt", "");
  // The list alone is closed to writing; its folder and offen.txt stay open.
  ASSERT_EQ(chmod((tree.root() + "/Quiz/HIGHSCORE.TXT").c_str(), 0444), 0);
  ScopedEnv xdg("XDG_DATA_HOME", (tree.root() + "/share").c_str());
  std::string error;
  const std::optional<Places> places =
      PlacesFor(SourceAt(tree.root() + "/Quiz/quiz.swf"), {}, error);
  ASSERT_TRUE(places) << error;
  // Both hold here: the movie is played in place, and mirror_root still names where copies of
  // read-only files go.
  EXPECT_TRUE(places->in_place);
  EXPECT_EQ(places->WorkFolder(), tree.root() + "/Quiz");
  const std::string game = tree.root() + "/share/swfhelper/" + GameKey("quiz.swf", "FWS movie");
  EXPECT_EQ(places->mirror_root, game);
  std::unique_ptr<Platform> system = MakeSystemPlatform(0, nullptr);
  PlayExecSettings settings;
  settings.places = *places;
  // offen.txt can be written where it is, so this write must not create the data folder.
  const ExecAnswer open = RunExec("swfhelper.exe\ths_reset\t\\offen.txt", settings, *system);
  ASSERT_EQ(open.exit_code, 0) << (open.box ? open.box->text : "");
  EXPECT_FALSE(fs::exists(game)) << "made before a copy was needed";
  // The second entry must build on the copy the first one made. Starting again from the shipped
  // list would lose Zweite. With 900 at the top, 800 and 700 take places 2 and 3.
  for (const std::string entry : {"Zweite\t800", "Dritte\t700"}) {
    const ExecAnswer answer =
        RunExec("swfhelper.exe\ths_eintrag\t\\highscore.txt\t" + entry, settings, *system);
    EXPECT_EQ(answer.exit_code, 0) << (answer.box ? answer.box->text : "");
  }
  // The copy has the shipped file's upper-case name although the command asked for highscore.txt.
  const std::string copy = tree.Read("share/swfhelper/" + GameKey("quiz.swf", "FWS movie") +
                                     "/Filmordner/HIGHSCORE.TXT");
  EXPECT_EQ(copy.find("&n1=Erste&p1=900&"), 0u) << copy;
  EXPECT_NE(copy.find("&n2=Zweite&p2=800&"), std::string::npos) << copy;
  EXPECT_NE(copy.find("&n3=Dritte&p3=700&"), std::string::npos) << copy;
  // The shipped list stays byte for byte as it was; the entries are in the copy alone.
  EXPECT_EQ(tree.Read("Quiz/HIGHSCORE.TXT"), shipped);
  EXPECT_EQ(tree.Read("Quiz/offen.txt").find("&n1=&p1=0&"), 0u);
  // Reading follows writing: the list comes from its copy, the other file from the movie's folder.
  EXPECT_EQ(FileForUrl(*places, "Quiz/highscore.txt"), game + "/Filmordner/HIGHSCORE.TXT");
  EXPECT_EQ(FileForUrl(*places, "Quiz/offen.txt"), tree.root() + "/Quiz/offen.txt");
  struct stat info {};
  ASSERT_EQ(stat(game.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  const std::string text = WhereFilesText(*places);
  EXPECT_NE(text.find("in seinen Ordner " + tree.root() + "/Quiz/"), std::string::npos) << text;
  EXPECT_NE(text.find("als Kopie in " + game + "/"), std::string::npos) << text;
}

TEST(WhereFilesText, SaysWhereTheFilesAreAndWhenTheProgramEnds) {
  // Filled in by hand, so the wording is tested without PlacesFor.
  Places places;
  places.parent = "/media/anna";
  places.folder_name = "QUIZ_2003";
  places.movie_below = "flash";
  const std::string in_place = WhereFilesText(places);
  EXPECT_NE(in_place.find("Der Film darf alle Dateien unter /media/anna/QUIZ_2003/ laden.\n"),
            std::string::npos)
      << in_place;
  // The work folder is the root with movie_below added, and the settings file puts config.dat
  // straight after that path: flash becomes flashconfig.dat.
  EXPECT_NE(in_place.find("in seinen Ordner /media/anna/QUIZ_2003/flash/ (Einstellungen neben "
                          "ihn, als /media/anna/QUIZ_2003/flashconfig.dat)"),
            std::string::npos)
      << in_place;
  // Naming a mirror turns the same Places into a game played from a copy, and the text must no
  // longer speak of the movie's own folder.
  places.mirror_root = "/home/anna/.local/share/swfhelper/QUIZ-1a2b3c4d";
  places.mirror_name = "Filmordner";
  const std::string copied = WhereFilesText(places);
  EXPECT_NE(copied.find("liegen in /home/anna/.local/share/swfhelper/QUIZ-1a2b3c4d/"),
            std::string::npos)
      << copied;
  EXPECT_EQ(copied.find("seinen Ordner"), std::string::npos) << copied;
  // Now the movie lies directly in the served root, so the line about loading from a wider folder
  // has nothing to say and is left out.
  places.movie_below.clear();
  for (const std::string& text : {in_place, copied, WhereFilesText(places)}) {
    EXPECT_NE(text.find("Das Programm endet, wenn die Seite des Films geschlossen wird.\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("daneben)"), std::string::npos) << text;
  }
  EXPECT_EQ(WhereFilesText(places).find("alle Dateien unter"), std::string::npos);
}

}  // namespace
}  // namespace swf::play
