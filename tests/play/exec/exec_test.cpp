// An exec carried out on real files: what no exec may write is refused with the helper's box.
#include "play/exec/exec.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <set>

#include "play/files/served_files.h"
#include "support/temp_tree.h"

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

  PlayExecAnswer Exec(const std::string& line) { return RunExec(line, settings_, *system_); }

  TempTree tree_;
  PlayExecSettings settings_;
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
      "hs_eintrag\t\\NOTES.TXT\tAnna\t5",  // the same link, as Windows finds it
      "hs_reset\t\\SEITE.TXT",
      "config\tsound\t1",  // Quizconfig.dat holds no variable text
  };
  for (const bool mirrored : {false, true}) {
    settings_.places.mirror_root = mirrored ? tree_.root() + "/data" : "";
    if (mirrored) fs::create_directories(tree_.root() + "/data/Quiz");
    const auto before = tree_.Snapshot();
    for (const std::string& command : refused) {
      SCOPED_TRACE(command + (mirrored ? " (mirror)" : ""));
      const PlayExecAnswer answer = Exec("swfhelper.exe\t" + command);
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
      const PlayExecAnswer answer = Exec("swfhelper.exe\t" + command);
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

namespace swf::play {
namespace {

// The names of the files below `dir`, relative to it, without the helper's hidden side files.
std::set<std::string> FilesBelow(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const bool hidden = entry.path().filename().string().starts_with('.');  // lock files
    if (entry.is_regular_file() && !hidden) names.insert(fs::relative(entry.path(), dir).string());
  }
  return names;
}

// The name a Windows movie writes and the name it loads differ in case: both are one file, the
// one on disk, in place and in a mirror, in the folder and below it.
TEST_F(ExecTest, NamesOfAnotherCaseWriteTheOneFileOnDisk) {
  for (const bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored ? "mirror" : "in place");
    tree_.Write("disk/Quiz/HIGHSCORE.TXT", ListWithAnna());
    tree_.Write("disk/Quiz/Daten/LISTE.TXT", ListWithAnna());
    settings_.places.mirror_root = mirrored ? tree_.root() + "/data" : "";
    if (mirrored) fs::create_directories(tree_.root() + "/data/Quiz");
    const std::string work = mirrored ? "data/Quiz" : "disk/Quiz";
    for (const std::string command :
         {"hs_eintrag\t\\highscore.txt\tBert\t9", "hs_eintrag\t\\HighScore.Txt\tCarl\t7",
          "hs_eintrag\t\\DATEN\\liste.txt\tBert\t9", "hs_reset\t\\NEU.TXT",
          "hs_eintrag\t\\neu.txt\tDora\t3"}) {
      const PlayExecAnswer answer = Exec("swfhelper.exe\t" + command);
      EXPECT_EQ(answer.exit_code, 0) << command << (answer.box ? answer.box->text : "");
    }
    const std::string list = tree_.Read(work + "/HIGHSCORE.TXT");
    EXPECT_EQ(list.find("&n1=Bert&p1=9&"), 0u) << list;
    EXPECT_NE(list.find("&n2=Carl&p2=7&"), std::string::npos) << list;
    EXPECT_NE(list.find("&n3=Anna&p3=5&"), std::string::npos) << list;
    EXPECT_EQ(tree_.Read(work + "/Daten/LISTE.TXT").find("&n1=Bert&p1=9&"), 0u);
    EXPECT_EQ(tree_.Read(work + "/NEU.TXT").find("&n1=Dora&p1=3&"), 0u);
    const std::set<std::string> written = FilesBelow(tree_.root() + "/" + work);
    for (const std::string second : {"highscore.txt", "HighScore.Txt", "neu.txt", "Daten/liste.txt",
                                     "DATEN/liste.txt", "DATEN/LISTE.TXT"}) {
      EXPECT_EQ(written.count(second), 0u) << second;
    }
    // The server finds the same file by the name the movie loads.
    const std::optional<std::string> served = FileForUrl(settings_.places, "Quiz/highscore.txt");
    ASSERT_TRUE(served);
    EXPECT_EQ(*served, tree_.root() + "/" + work + "/HIGHSCORE.TXT");
    if (mirrored) {
      EXPECT_EQ(tree_.Read("disk/Quiz/HIGHSCORE.TXT"), ListWithAnna());
    }
  }
}

// A movie that writes "\HIGHSCORE.TXT" and loads "highscore.txt", with nothing shipped.
TEST_F(ExecTest, AListWrittenInCapitalsIsLoadedInSmallLetters) {
  ASSERT_EQ(Exec("swfhelper.exe\ths_eintrag\t\\HIGHSCORE.TXT\tAnna\t5").exit_code, 0);
  ASSERT_EQ(Exec("swfhelper.exe\ths_eintrag\t\\highscore.txt\tBert\t9").exit_code, 0);
  const std::optional<std::string> served = FileForUrl(settings_.places, "Quiz/highscore.txt");
  ASSERT_TRUE(served);
  EXPECT_EQ(*served, tree_.root() + "/disk/Quiz/HIGHSCORE.TXT");
  EXPECT_EQ(FilesBelow(tree_.root() + "/disk/Quiz").count("highscore.txt"), 0u);
  const std::string list = tree_.Read("disk/Quiz/HIGHSCORE.TXT");
  EXPECT_EQ(list.find("&n1=Bert&p1=9&"), 0u) << list;
  EXPECT_NE(list.find("&n2=Anna&p2=5&"), std::string::npos) << list;
}

// The mirror of an older version wrote "highscore.txt" beside the shipped "HIGHSCORE.TXT": the
// entries go on into that copy, and no third file appears.
TEST_F(ExecTest, AMirrorsCopyOfAnotherCaseStaysTheOneCopy) {
  tree_.Write("disk/Quiz/HIGHSCORE.TXT", ListWithAnna());
  tree_.Write("data/Quiz/highscore.txt", ListWithAnna());
  settings_.places.mirror_root = tree_.root() + "/data";
  ASSERT_EQ(Exec("swfhelper.exe\ths_eintrag\t\\HIGHSCORE.TXT\tBert\t9").exit_code, 0);
  EXPECT_EQ(FilesBelow(tree_.root() + "/data/Quiz"), std::set<std::string>{"highscore.txt"});
  EXPECT_EQ(tree_.Read("data/Quiz/highscore.txt").find("&n1=Bert"), 0u);
  EXPECT_EQ(tree_.Read("disk/Quiz/HIGHSCORE.TXT"), ListWithAnna());
}

// A settings file shipped beside the folder in capitals: the copy in the mirror starts from it and
// is what the movie then loads by the name the helper gives it.
TEST_F(ExecTest, ASettingsFileBesideTheFolderInAnotherCase) {
  fs::remove(tree_.root() + "/disk/Quizconfig.dat");
  tree_.Write("disk/QUIZCONFIG.DAT", "&alt=1");
  settings_.places.mirror_root = tree_.root() + "/data";
  fs::create_directories(tree_.root() + "/data/Quiz");
  ASSERT_EQ(Exec("swfhelper.exe\tconfig\tneu\t2").exit_code, 0);
  ASSERT_EQ(Exec("swfhelper.exe\tconfig\tton\t3").exit_code, 0);
  const std::optional<std::string> served = FileForUrl(settings_.places, "Quizconfig.dat");
  ASSERT_TRUE(served);
  EXPECT_EQ(served->substr(0, (tree_.root() + "/data/").size()), tree_.root() + "/data/");
  const std::string config = tree_.Read(served->substr(tree_.root().size() + 1));
  for (const std::string pair : {"&alt=1", "&neu=2", "&ton=3"}) {
    EXPECT_NE(config.find(pair), std::string::npos) << pair << " in " << config;
  }
  EXPECT_EQ(FilesBelow(tree_.root() + "/data").size(), 1u);
  EXPECT_EQ(tree_.Read("disk/QUIZCONFIG.DAT"), "&alt=1");
}

// A movie in flash/ below a served root writes where the helper's rule puts it: in its own
// folder and beside it, or in the mirror of both.
TEST_F(ExecTest, BelowAServedRootWritesStayByTheMoviesFolder) {
  tree_.Write("CD/flash/quiz.swf", "FWS\x05 the movie");
  tree_.Write("CD/daten/fragen.txt", "&f=1");
  settings_.places.parent = tree_.root();
  settings_.places.folder_name = "CD";
  settings_.places.movie_below = "flash";
  for (const bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored ? "mirror" : "in place");
    settings_.places.mirror_root = mirrored ? tree_.root() + "/data" : "";
    settings_.places.mirror_name = mirrored ? "Filmordner" : "";
    if (mirrored) fs::create_directories(tree_.root() + "/data/Filmordner");
    EXPECT_EQ(Exec("swfhelper.exe\ths_reset\t\\highscore.txt").exit_code, 0);
    EXPECT_EQ(Exec("swfhelper.exe\tconfig\tton\t1").exit_code, 0);
    const PlayExecAnswer up = Exec("swfhelper.exe\ths_reset\t\\..\\daten\\fragen.txt");
    ASSERT_TRUE(up.box);
    EXPECT_EQ(up.box->text, "Ung\xC3\xBCltiger Dateiname.");
    const std::string folder = mirrored ? "data/Filmordner" : "CD/flash";
    EXPECT_EQ(tree_.Read(folder + "/highscore.txt").substr(0, 4), "&n1=");
    EXPECT_NE(tree_.Read(folder + "config.dat").find("ton=1"), std::string::npos);
    EXPECT_EQ(FileForUrl(settings_.places, "CD/flash/highscore.txt"),
              tree_.root() + "/" + folder + "/highscore.txt");
    EXPECT_EQ(FileForUrl(settings_.places, "CD/flashconfig.dat"),
              tree_.root() + "/" + folder + "config.dat");
  }
  EXPECT_EQ(tree_.Read("CD/daten/fragen.txt"), "&f=1");
}

TEST_F(ExecTest, AnotherProgramsNameGetsTheOptionThatWouldRunIt) {
  const struct {
    std::string line;
    std::optional<std::string> hint;
  } cases[] = {
      {"HSTOOL.EXE\ths_reset\t\\neu.txt",
       "Der Film ruft das Programm \xE2\x80\x9EHSTOOL.EXE\xE2\x80\x9C auf. Ist das swfhelper unter "
       "einem anderen Namen, swfhelper-play mit --helper-name HSTOOL.EXE starten."},
      {"C:\\CD\\Mein Tool.exe\ths_reset\t\\neu.txt",
       "Der Film ruft das Programm \xE2\x80\x9EMein Tool.exe\xE2\x80\x9C auf. Ist das swfhelper "
       "unter einem anderen Namen, swfhelper-play mit --helper-name 'Mein Tool.exe' starten."},
      {"swfhelper.exe\ths_reset\t\\neu.txt", std::nullopt},
      {"eintrag.bat\ths_reset\t\\neu.txt", std::nullopt},
  };
  for (const auto& c : cases) {
    const PlayExecAnswer answer = Exec(c.line);
    EXPECT_EQ(answer.terminal_hint, c.hint) << c.line;
  }
  EXPECT_EQ(HelperNameHint("Anna's.exe").substr(HelperNameHint("Anna's.exe").find("--")),
            "--helper-name 'Anna'\\''s.exe' starten.");
  settings_.helper_names = {"HSTOOL.EXE"};
  const PlayExecAnswer answer = Exec("HSTOOL.EXE\ths_reset\t\\neu.txt");
  EXPECT_TRUE(answer.ran);
  EXPECT_EQ(answer.exit_code, 0);
  EXPECT_EQ(answer.terminal_hint, std::nullopt);
}

}  // namespace
}  // namespace swf::play
