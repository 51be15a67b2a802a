/*
 * Runs the disk helpers against real files, folders, links and pipes in a temporary tree and
 * compares their answers with what was put there. Refusals arrive in two ways: WritePrivateFile
 * throws a Failure whose code is compared, while the other helpers answer with a bool, an empty
 * optional or kMissing. Each test builds its own TempTree, so no files pass from one test to the
 * next. The tables pair a name with the expected answer, and the loops print that name on a
 * mismatch so that the failing row can be found.
 */
#include "play/files/disk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/failure.h"
#include "support/temp_tree.h"

namespace swf::play {
namespace {

namespace fs = std::filesystem;

// Each name where a private file cannot be written, and the platform's code for it; what was
// there stays as it was, and nothing is left behind.
TEST(WritePrivateFile, RefusesWithThePlatformsFailure) {
  TempTree tree;
  tree.Write("da.txt", "alt");
  fs::create_symlink(tree.root() + "/fehlt.txt", tree.root() + "/ins-leere");
  // The target does not exist, so a write that followed this link would create neu-am-ziel.txt;
  // the last check of the test looks for exactly that name.
  fs::create_symlink(tree.root() + "/neu-am-ziel.txt", tree.root() + "/zeigt-auf-neu");
  fs::create_directory(tree.root() + "/ordner");
  const struct {
    std::string name;
    // 5 where something already stands at the name, 3 where the name cannot be reached or made:
    // da.txt gives 5, da.txt/neu.txt gives 3.
    int code;
  } cases[] = {
      {"da.txt", 5},                        // a file of that name: never replaced
      {"ins-leere", 5},                     // a link to nothing is not followed
      {"zeigt-auf-neu", 5},                 // nor one to a file it would make
      {"ordner", 5},                        // a folder of that name
      {"fehlt/neu.txt", 3},                 // a folder on the way is missing
      {"da.txt/neu.txt", 3},                // a file where a folder should be
      {std::string(300, 'n') + ".txt", 3},  // a name longer than the system allows
  };
  // Taken once the setup is complete, so a difference after the loop can only come from the
  // attempts in it.
  const auto before = tree.Snapshot();
  for (const auto& c : cases) {
    try {
      WritePrivateFile(tree.root() + "/" + c.name, "neu");
      // Reached only when nothing was thrown; without it a write that wrongly succeeds would pass
      // its row unnoticed.
      ADD_FAILURE() << c.name << ": written";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code(), c.code) << c.name << ": " << failure.Message();
    }
  }
  EXPECT_EQ(tree.Snapshot(), before);
  EXPECT_FALSE(Exists(tree.root() + "/neu-am-ziel.txt"));
}

TEST(WritePrivateFile, RefusedInAFolderTheUserMayNotWrite) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes in any folder";
  TempTree tree;
  fs::create_directory(tree.root() + "/nur-lesen");
  // 0555 leaves reading and searching but takes writing away: the folder can be entered, yet no
  // entry can be made in it.
  ASSERT_EQ(chmod((tree.root() + "/nur-lesen").c_str(), 0555), 0);
  try {
    WritePrivateFile(tree.root() + "/nur-lesen/neu.txt", "neu");
    ADD_FAILURE() << "written";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), 5) << failure.Message();
  }
  // Runs after a refusal and after a wrong success alike, because ADD_FAILURE does not leave the
  // test, so the folder gets its write bit back.
  chmod((tree.root() + "/nur-lesen").c_str(), 0755);
}

TEST(WritePrivateFile, WritesANewFileOnlyTheUserMayReadOrWrite) {
  TempTree tree;
  WritePrivateFile(tree.root() + "/seite.html", "<p>ja</p>");
  EXPECT_EQ(tree.Read("seite.html"), "<p>ja</p>");
  const std::optional<FileFacts> facts = FactsOf(tree.root() + "/seite.html");
  ASSERT_TRUE(facts);
  // An exact comparison: one extra bit for the group or others, as in 0644, fails it.
  EXPECT_EQ(facts->mode, 0600u);
  EXPECT_TRUE(facts->owner_is_user);
  EXPECT_FALSE(facts->others_may_write);
}

// What each question says about each kind of thing at a name.
TEST(Disk, AnswersEachKindOfName) {
  TempTree tree;
  tree.Write("datei.txt", "abc");
  fs::create_directory(tree.root() + "/ordner");
  fs::create_symlink(tree.root() + "/datei.txt", tree.root() + "/zur-datei");
  fs::create_symlink(tree.root() + "/ordner", tree.root() + "/zum-ordner");
  fs::create_symlink(tree.root() + "/fehlt", tree.root() + "/ins-leere");
  ASSERT_EQ(mkfifo((tree.root() + "/rohr").c_str(), 0600), 0);
  const struct {
    std::string name;
    // The first two are not opposites. ins-leere exists as a name although following it finds
    // nothing, and datei.txt/x is false for both, so code looking for a free name must ask
    // NothingAt instead of negating Exists.
    bool exists, nothing, folder, file;
    FileKind kind, link_kind;
  } cases[] = {
      {"datei.txt", true, false, false, true, FileKind::kFile, FileKind::kFile},
      {"ordner", true, false, true, false, FileKind::kFolder, FileKind::kFolder},
      {"zur-datei", true, false, false, true, FileKind::kFile, FileKind::kLink},
      {"zum-ordner", true, false, true, false, FileKind::kFolder, FileKind::kLink},
      {"ins-leere", true, false, false, false, FileKind::kMissing, FileKind::kLink},
      {"rohr", true, false, false, false, FileKind::kOther, FileKind::kOther},
      {"fehlt", false, true, false, false, FileKind::kMissing, FileKind::kMissing},
      // Below a file nothing is, but the name is no free one either.
      {"datei.txt/x", false, false, false, false, FileKind::kMissing, FileKind::kMissing},
  };
  for (const auto& c : cases) {
    const std::string path = tree.root() + "/" + c.name;
    EXPECT_EQ(Exists(path), c.exists) << c.name;
    EXPECT_EQ(NothingAt(path), c.nothing) << c.name;
    EXPECT_EQ(IsFolder(path), c.folder) << c.name;
    EXPECT_EQ(IsRegularFile(path), c.file) << c.name;
    const std::optional<FileFacts> followed = FactsOf(path);
    // An answer without facts counts as kMissing, so one column can also hold the names where
    // nothing is found.
    EXPECT_EQ(followed ? followed->kind : FileKind::kMissing, c.kind) << c.name;
    // With kNoFollow the link itself is described: zur-datei turns from kFile into kLink, while a
    // plain file or folder answers the same both ways.
    const std::optional<FileFacts> own = FactsOf(path, Links::kNoFollow);
    EXPECT_EQ(own ? own->kind : FileKind::kMissing, c.link_kind) << c.name;
  }
}

TEST(Disk, RealPathResolvesLinksAndDotsAndKnowsNothingOfMissingNames) {
  TempTree tree;
  tree.Write("a/datei.txt", "abc");
  fs::create_symlink(tree.root() + "/a", tree.root() + "/b");
  // The temporary folder may itself lie behind a link, so the expected paths start from its
  // canonical form.
  const std::string real_root = fs::canonical(tree.root()).string();
  // b is a link to a, so b/.. is the folder that holds a, here the root again; from there
  // a/./datei.txt leads to the file.
  EXPECT_EQ(RealPath(tree.root() + "/b/../a/./datei.txt"), real_root + "/a/datei.txt");
  EXPECT_EQ(RealPath(tree.root() + "/b/datei.txt"), real_root + "/a/datei.txt");
  EXPECT_EQ(RealPath(tree.root() + "/b/fehlt.txt"), std::nullopt);
}

TEST(Disk, MakeFoldersStopsAtAFileOnTheWay) {
  TempTree tree;
  tree.Write("datei", "abc");
  EXPECT_TRUE(MakeFolders(tree.root() + "/x/y/z"));
  EXPECT_TRUE(IsFolder(tree.root() + "/x/y/z"));
  EXPECT_TRUE(MakeFolders(tree.root() + "/x/y/z"));  // there already
  // A regular file stops the call both as a step on the way and, in the next check, as the last
  // name itself.
  EXPECT_FALSE(MakeFolders(tree.root() + "/datei/y"));
  EXPECT_FALSE(MakeFolders(tree.root() + "/datei"));
}

TEST(Disk, ReadWholeFileReadsOnlyRegularFiles) {
  TempTree tree;
  // Long enough that a read ending after one small buffer would come back short and fail the
  // comparison.
  tree.Write("datei", std::string(100000, 'x'));
  fs::create_directory(tree.root() + "/ordner");
  ASSERT_EQ(mkfifo((tree.root() + "/rohr").c_str(), 0600), 0);
  EXPECT_EQ(ReadWholeFile(tree.root() + "/datei"), std::string(100000, 'x'));
  EXPECT_EQ(ReadWholeFile(tree.root() + "/ordner"), std::nullopt);
  EXPECT_EQ(ReadWholeFile(tree.root() + "/fehlt"), std::nullopt);
}

TEST(UserMayWrite, ByThePermissionBitsAsWindowsReadsItsReadOnlyAttribute) {
  TempTree tree;
  tree.Write("rw/liste.txt", "&n1=");
  tree.Write("rw/ro.txt", "&n1=");
  tree.Write("ro/liste.txt", "&n1=");
  ASSERT_EQ(chmod((tree.root() + "/rw/ro.txt").c_str(), 0444), 0);
  ASSERT_EQ(chmod((tree.root() + "/ro").c_str(), 0555), 0);
  const struct {
    std::string path;
    // An existing file is judged by its own bits and a new one by its folder's: in ro, liste.txt
    // may be written and neu.txt may not. A missing folder is not counted as a refusal, so
    // fehlt/neu.txt gives true.
    bool may;
  } cases[] = {
      {"rw/liste.txt", true},  {"rw/neu.txt", true},
      {"rw/ro.txt", false},    {"ro/liste.txt", true},  // a writable file in a read-only folder
      {"ro/neu.txt", false},                            // a new file in it
      {"fehlt/neu.txt", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UserMayWrite(tree.root() + "/" + c.path), c.may) << c.path;
  }
}

}  // namespace
}  // namespace swf::play
