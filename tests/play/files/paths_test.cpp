#include "play/files/paths.h"

#include <gtest/gtest.h>

namespace swf::play {
namespace {

TEST(Paths, UnderFolderAndBaseName) {
  const struct {
    std::string_view path, dir;
    bool under;
  } cases[] = {
      {"/a/b", "/a", true}, {"/a", "/a", false}, {"/ab", "/a", false}, {"/a/b/c", "/a", true},
      {"/a", "/", true},    {"/", "/", false},   {"a/b", "/", false},  {"/a/b", "/a/b/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsUnder(c.path, c.dir), c.under) << c.path << " " << c.dir;
  EXPECT_EQ(FolderOf("/a/b/c"), "/a/b");
  EXPECT_EQ(FolderOf("/a"), "/");
  EXPECT_EQ(FolderOf("ohne"), "/");
  EXPECT_EQ(BaseName("/a/b.txt"), "b.txt");
  EXPECT_EQ(BaseName("b.txt"), "b.txt");
  EXPECT_EQ(BaseName("/a/"), "");
}

// What lies after a folder: below it (from "/"), beside it (its name goes on), or itself.
TEST(Paths, RestAfterTheFolderBelowOrBesideIt) {
  const struct {
    std::string_view path, folder;
    std::optional<std::string_view> rest;
  } cases[] = {
      {"/m/Quiz", "/m/Quiz", ""},
      {"/m/Quiz/a/b.txt", "/m/Quiz", "/a/b.txt"},
      {"/m/Quizconfig.dat", "/m/Quiz", "config.dat"},
      {"/m/Quizzes/a.txt", "/m/Quiz", std::nullopt},  // below a folder beside it
      {"/m/Other/a.txt", "/m/Quiz", std::nullopt},
      {"/m/quiz/a.txt", "/m/Quiz", std::nullopt},  // another case is another folder here
      {"/m/Quiz/a", "", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RestAfter(c.path, c.folder), c.rest) << c.path << " after " << c.folder;
  }
}

}  // namespace
}  // namespace swf::play
