#include "play/places.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_tree.h"

namespace fs = std::filesystem;

namespace swf::play {
namespace {

TEST(ListNameAllowed, OnlyNamesThatStayInTheFolderOrBesideIt) {
  const struct {
    std::string name;
    bool allowed;
  } cases[] = {
      {"\\highscore.txt", true},
      {"/highscore.txt", true},
      {"\\daten\\liste.txt", true},
      {"\\.\\liste.txt", true},
      {"highscore.txt", true},  // beside the folder: <folder>highscore.txt
      {"\\..\\x.txt", false},
      {"/../x.txt", false},
      {"\\daten\\..\\..\\x.txt", false},
      {"\\..", false},
      {"..\\x.txt", false},
      {"daten\\x.txt", false},  // beside, but into another folder
      {"C:\\x.txt", false},
      {"c:x.txt", false},
      {"\\x.txt:stream", false},
      {"\\x\n.txt", false},
      {"\\.liste.txt.swfhelper-lock", false},
      {"\\.liste.txt.a1B2c3.swfhelper-tmp", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ListNameAllowed(c.name), c.allowed) << c.name;
}

TEST(PercentEncode, KeepsOnlyTheUnreservedBytes) {
  const struct {
    std::string_view text, also_plain, encoded;
  } cases[] = {
      {"Quiz-1_x.y", "", "Quiz-1_x.y"},
      {"a b/c", "", "a%20b%2Fc"},
      {"~me", "", "%7Eme"},
      {"~me", "~", "~me"},
      {"J\xC3\xBCrgen%", "", "J%C3%BCrgen%25"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PercentEncode(c.text, c.also_plain), c.encoded) << c.text;
  }
}

TEST(MangleFolder, OneFileNamePerFolder) {
  EXPECT_EQ(MangleFolder("/media/cdrom/Quiz"), "media%2Fcdrom%2FQuiz");
  EXPECT_EQ(MangleFolder("/home/a b/Quiz-1_x.y"), "home%2Fa%20b%2FQuiz-1_x.y");
  EXPECT_EQ(MangleFolder("/.."), "%2E..");
  EXPECT_NE(MangleFolder("/a/b"), MangleFolder("/a_b"));
}

class ServedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.Write("disk/Quiz/quiz.swf", "movie");
    tree_.Write("disk/Quiz/a.txt", "a");
    tree_.Write("disk/Quiz/sub/b.txt", "b");
    tree_.Write("disk/Quiz/.a.txt.swfhelper-lock", "");
    tree_.Write("disk/Quiz/.a.txt.x1.swfhelper-tmp", "");
    tree_.Write("disk/Quizconfig.dat", "&k=v\r\n");
    tree_.Write("disk/other.txt", "secret");
    tree_.Write("disk/Quiz2/x.txt", "x");
    fs::create_symlink(tree_.root() + "/disk/other.txt", tree_.root() + "/disk/Quiz/out.txt");
    fs::create_symlink(tree_.root() + "/disk", tree_.root() + "/disk/Quiz/up");
    fs::create_symlink("a.txt", tree_.root() + "/disk/Quiz/in.txt");
    fs::create_symlink("Quiz/a.txt", tree_.root() + "/disk/Quizlink.txt");
    places_.parent = tree_.root() + "/disk";
    places_.folder_name = "Quiz";
  }

  std::string Served(const std::string& url) {
    const std::optional<std::string> path = FileForUrl(places_, url);
    if (!path) return "404";
    return path->substr(tree_.root().size() + 1);
  }

  TempTree tree_;
  Places places_;
};

TEST_F(ServedFiles, TheFolderAndTheFilesBesideItAndNothingElse) {
  const struct {
    std::string url;
    std::string served;
  } cases[] = {
      {"Quiz/quiz.swf", "disk/Quiz/quiz.swf"},
      {"Quiz/sub/b.txt", "disk/Quiz/sub/b.txt"},
      {"Quiz/%61.txt", "disk/Quiz/a.txt"},
      {"Quiz/in.txt", "disk/Quiz/in.txt"},  // a link that stays inside
      {"Quizconfig.dat", "disk/Quizconfig.dat"},
      {"Quiz%20x", "404"},
      {"other.txt", "404"},
      {"Quiz2/x.txt", "404"},
      {"Quiz/../other.txt", "404"},
      {"Quiz/%2e%2e/other.txt", "404"},
      {"Quiz/%2E%2E%2Fother.txt", "404"},
      {"Quiz%2fa.txt", "404"},
      {"Quiz/sub%2Fb.txt", "404"},
      {"Quiz/sub%5Cb.txt", "404"},
      {"Quiz/./a.txt", "404"},
      {"Quiz//a.txt", "404"},
      {"Quiz/a.txt%00", "404"},
      {"Quiz/a.txt%", "404"},
      {"Quiz/a.txt%2", "404"},
      {"%2Fetc%2Fpasswd", "404"},
      {"/etc/passwd", "404"},
      {"Quiz/out.txt", "404"},       // a link leading out
      {"Quiz/up/other.txt", "404"},  // a folder link leading out
      {"Quizlink.txt", "404"},       // beside, but a link
      {"Quiz/.a.txt.swfhelper-lock", "404"},
      {"Quiz/.a.txt.x1.swfhelper-tmp", "404"},
      {"Quiz/sub", "404"},
      {"Quiz/", "404"},
      {"Quiz", "404"},
      {"", "404"},
  };
  for (const auto& c : cases) EXPECT_EQ(Served(c.url), c.served) << c.url;
}

TEST_F(ServedFiles, TheMirrorsCopyComesFirst) {
  tree_.Write("data/Quiz/a.txt", "new a");
  tree_.Write("data/Quizconfig.dat", "&k=w\r\n");
  tree_.Write("data/Quiz/.a.txt.swfhelper-lock", "");
  places_.mirror_root = tree_.root() + "/data";
  EXPECT_EQ(Served("Quiz/a.txt"), "data/Quiz/a.txt");
  EXPECT_EQ(Served("Quizconfig.dat"), "data/Quizconfig.dat");
  EXPECT_EQ(Served("Quiz/sub/b.txt"), "disk/Quiz/sub/b.txt");
  EXPECT_EQ(Served("Quiz/.a.txt.swfhelper-lock"), "404");
  EXPECT_EQ(places_.OriginalOf(tree_.root() + "/data/Quiz/a.txt"),
            tree_.root() + "/disk/Quiz/a.txt");
  EXPECT_EQ(places_.OriginalOf(tree_.root() + "/datax/a.txt"), std::nullopt);
}

TEST_F(ServedFiles, WritesThroughLinksLeadingOutAreRefused) {
  const std::string folder = tree_.root() + "/disk/Quiz";
  const struct {
    std::string path;
    bool inside;
  } cases[] = {
      {folder + "/a.txt", true},
      {folder + "/new.txt", true},
      {folder + "/sub/new.txt", true},
      {folder + "/missing/new.txt", true},  // fails in the helper: no such folder
      {folder + "config.dat", true},
      {folder + "/in.txt", true},
      {folder + "/out.txt", false},
      {folder + "/up/other.txt", false},
      {folder + "link.txt", false},
  };
  for (const auto& c : cases) EXPECT_EQ(WriteStaysInside(places_, c.path), c.inside) << c.path;
}

}  // namespace
}  // namespace swf::play
