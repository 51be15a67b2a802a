// An exec carried out on real files: what no exec may write is refused with the helper's box.
#include "play/exec.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "temp_tree.h"

namespace fs = std::filesystem;

namespace swf::play {
namespace {

// A simple list as the helper writes it, with Anna first.
std::string ListWithAnna() {
  std::string list = "&n1=Anna&p1=5&d1=1.1.2004\r\n";
  for (int i = 2; i <= 100; ++i) {
    const std::string n = std::to_string(i);
    list += "&n" + n + "=&p" + n + "=0&d" + n + "=\r\n";
  }
  return list + "&ok=1\r\n";
}

class ExecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.Write("disk/Quiz/quiz.swf", "FWS\x05 the movie");
    tree_.Write("disk/Quiz/liste.txt", ListWithAnna());
    tree_.Write("disk/Quiz/seite.txt", "<script>alert(1)</script>");
    tree_.Write("disk/Quizconfig.dat",
                "\x7F"
                "ELF");
    fs::create_symlink("quiz.swf", tree_.root() + "/disk/Quiz/notes.txt");
    settings_.places.parent = tree_.root() + "/disk";
    settings_.places.folder_name = "Quiz";
    system_ = MakeSystemPlatform(0, nullptr);
  }

  ExecAnswer Exec(const std::string& line) { return RunExec(line, settings_, *system_); }

  TempTree tree_;
  ExecSettings settings_;
  std::unique_ptr<Platform> system_;
};

// Every way a name reaches a file: with either separator, in any case, beside the folder, through
// a link, the settings file beside the folder; and every command that writes.
TEST_F(ExecTest, NoMovieNoPageNoScriptNoProgramAndNoFileOfAnotherKind) {
  const std::string refused[] = {
      "hs_reset\t\\quiz.swf",
      "hs_reset\t/quiz.swf",
      "hs_reset\t\\QUIZ.SWF",
      "hs_reset\t\\quiz.swf.",
      "hs_check\t\\quiz.swf",
      "hs_eintrag\t\\quiz.swf\tAnna\t5",
      "hs2_reset\t\\quiz.swf",
      "hs2_eintrag\t\\quiz.swf\tAnna\t5\t7",
      "hs_reset\t\\index.html",
      "hs_reset\t\\index.htm",
      "hs_reset\t\\ruffle.js",
      "hs_reset\t\\swfhelper.exe",
      "hs_reset\tquiz.swf",  // beside the folder: Quizquiz.swf
      "hs_reset\t\\seite.txt",
      "hs_eintrag\t\\notes.txt\tAnna\t5",  // a link to the movie
      "config\tsound\t1",                  // Quizconfig.dat holds no variable text
  };
  for (const bool mirrored : {false, true}) {
    settings_.places.mirror_root = mirrored ? tree_.root() + "/data" : "";
    if (mirrored) fs::create_directories(tree_.root() + "/data/Quiz");
    const auto before = tree_.Snapshot();
    for (const std::string& command : refused) {
      SCOPED_TRACE(command + (mirrored ? " (mirror)" : ""));
      const ExecAnswer answer = Exec("swfhelper.exe\t" + command);
      EXPECT_TRUE(answer.ran);
      EXPECT_EQ(answer.exit_code, 1);
      ASSERT_TRUE(answer.box);
      EXPECT_EQ(answer.box->icon, "error");
      EXPECT_EQ(answer.box->title, "swfhelper");
      EXPECT_EQ(answer.box->text, "Dateizugriff verweigert.");
    }
    EXPECT_EQ(tree_.Snapshot(), before);  // not even a lock file
  }
}

TEST_F(ExecTest, ListsAndSettingsStillWritten) {
  tree_.Write("disk/Quizconfig.dat", "&sound=0");
  for (const bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored ? "mirror" : "in place");
    settings_.places.mirror_root = mirrored ? tree_.root() + "/data" : "";
    if (mirrored) fs::create_directories(tree_.root() + "/data/Quiz");
    const std::string work = mirrored ? "data/Quiz" : "disk/Quiz";
    for (const std::string command : {"hs_eintrag\t\\liste.txt\tBert\t9", "hs_reset\t\\neu.txt",
                                      "hs_reset\t/quiz.swf.txt", "config\tsound\t1"}) {
      const ExecAnswer answer = Exec("swfhelper.exe\t" + command);
      EXPECT_EQ(answer.exit_code, 0) << command << (answer.box ? answer.box->text : "");
    }
    EXPECT_EQ(tree_.Read(work + "/liste.txt").substr(0, 8), "&n1=Bert");
    EXPECT_EQ(tree_.Read(work + "/neu.txt").substr(0, 4), "&n1=");
    EXPECT_EQ(tree_.Read(work + "/quiz.swf.txt").substr(0, 4), "&n1=");
    EXPECT_NE(tree_.Read(mirrored ? "data/Quizconfig.dat" : "disk/Quizconfig.dat").find("sound=1"),
              std::string::npos);
    EXPECT_EQ(tree_.Read("disk/Quiz/quiz.swf"), "FWS\x05 the movie");
  }
}

}  // namespace
}  // namespace swf::play
