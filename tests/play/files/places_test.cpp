/*
 * Lays out small disk trees and checks which file answers a URL and which paths an exec may write,
 * in place and with a mirror. FileForUrl turns a URL into a path on disk, ExecWriteFor judges a
 * path about to be written, and both take the folders from a Places. The fixtures build the tree
 * and fill in the Places; a test that wants a mirror adds its files and sets mirror_root before it
 * asks. Served files are compared as paths below the temporary root, with 404 standing for no
 * file.
 */
#include "play/files/places.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "play/files/served_files.h"
#include "play/files/write_policy.h"
#include "support/temp_tree.h"

namespace fs = std::filesystem;

namespace swf::play {
namespace {

// A served folder Quiz with neighbours that must stay out of reach: other.txt, and Quiz2, whose
// name merely begins with Quiz. Quizconfig.dat is also a neighbour but belongs to the folder,
// because its name goes on directly from the folder's.
class ServedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.Write("disk/Quiz/quiz.swf", "movie");
    tree_.Write("disk/Quiz/a.txt", "&a=1");  // variable text: a mirror may stand in for it
    tree_.Write("disk/Quiz/sub/b.txt", "b");
    // Side files of the helper. The URL table expects 404 for both names, and a write to the lock
    // file is expected to be kOutside.
    tree_.Write("disk/Quiz/.a.txt.swfhelper-lock", "");
    tree_.Write("disk/Quiz/.a.txt.x1.swfhelper-tmp", "");
    tree_.Write("disk/Quizconfig.dat", "&k=v\r\n");
    tree_.Write("disk/other.txt", "secret");
    tree_.Write("disk/Quiz2/x.txt", "x");
    // This link and the next lead out of the folder, one as a file and one as a folder; in.txt is
    // the counterpart that stays inside.
    fs::create_symlink(tree_.root() + "/disk/other.txt", tree_.root() + "/disk/Quiz/out.txt");
    fs::create_symlink(tree_.root() + "/disk", tree_.root() + "/disk/Quiz/up");
    fs::create_symlink("a.txt", tree_.root() + "/disk/Quiz/in.txt");
    // Beside the folder by its name, and its target even lies inside Quiz, yet it is turned down
    // for reading and for writing because it is a link.
    fs::create_symlink("Quiz/a.txt", tree_.root() + "/disk/Quizlink.txt");
    places_.parent = tree_.root() + "/disk";
    places_.folder_name = "Quiz";
  }

  // Cuts the temporary root and the slash after it from the answer, so the result starts with
  // disk/ or data/ and shows whether the shipped file or the mirror's copy was chosen. This relies
  // on FileForUrl building its paths from the root as given, with links unresolved.
  std::string Served(const std::string& url) {
    const std::optional<std::string> path = FileForUrl(places_, url);
    if (!path) return "404";
    return path->substr(tree_.root().size() + 1);
  }

  TempTree tree_;
  Places places_;
};

// Names are decoded but not tidied up. %61 becomes a and finds a.txt, while an encoded separator
// is refused even where the file exists, as in Quiz/sub%2Fb.txt. A dot segment, a doubled slash or
// an incomplete escape gives 404 too, although Quiz/a.txt is there.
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
      {"Quiz/.hidden", "404"},
      {"Quiz/%2Ehidden", "404"},
      {"Quiz/.git/config", "404"},
      {"Quiz/sub/.hidden", "404"},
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
  // No copy of this one was written to the mirror, so the shipped file answers.
  EXPECT_EQ(Served("Quiz/sub/b.txt"), "disk/Quiz/sub/b.txt");
  EXPECT_EQ(Served("Quiz/.a.txt.swfhelper-lock"), "404");
  EXPECT_EQ(places_.OriginalOf(tree_.root() + "/data/Quiz/a.txt"),
            tree_.root() + "/disk/Quiz/a.txt");
  // datax only begins with the letters of data, so comparing the text of the mirror root without
  // its separator would not be enough.
  EXPECT_EQ(places_.OriginalOf(tree_.root() + "/datax/a.txt"), std::nullopt);
}

// What an older version (or another user, in a shared data folder) left in the mirror is served
// only where an exec could have written it.
TEST_F(ServedFiles, TheMirrorNeverStandsInForTheMovieOrWhatTheHelperMayNotWrite) {
  tree_.Write("disk/Quiz/bild.png", "\x89PNG");
  tree_.Write("disk/Quiz/leer.txt", "");
  // Each name gets the same variable text in the mirror, so the different results below come from
  // the name and from the shipped file, not from what the copy holds.
  for (const std::string name : {"Quiz/quiz.swf", "Quiz/QUIZ.SWF", "Quiz/seite.html",
                                 "Quiz/bild.png", "Quiz/leer.txt", "Quiz/neu.txt", "Quiz/neu.js"}) {
    tree_.Write("data/" + name, "&n1=from the mirror");
  }
  places_.mirror_root = tree_.root() + "/data";
  // leer.txt comes from the mirror because its original is empty, and neu.txt because it has none.
  // bild.png keeps its original, which is no variable text. seite.html and neu.js have names no
  // exec may write and no original to fall back on, hence 404.
  const struct {
    std::string url;
    std::string served;
  } cases[] = {
      {"Quiz/quiz.swf", "disk/Quiz/quiz.swf"},
      {"Quiz/QUIZ.SWF", "disk/Quiz/quiz.swf"},  // the movie, as Windows finds it
      {"Quiz/seite.html", "404"},
      {"Quiz/bild.png", "disk/Quiz/bild.png"},
      {"Quiz/leer.txt", "data/Quiz/leer.txt"},
      {"Quiz/neu.txt", "data/Quiz/neu.txt"},
      {"Quiz/neu.js", "404"},
  };
  for (const auto& c : cases) EXPECT_EQ(Served(c.url), c.served) << c.url;
}

// A movie that lies directly in the home folder (played with --allow-home) or in a hidden folder.
TEST(FileForUrl, NoHiddenFileOrFolderButTheMoviesOwnFolder) {
  TempTree tree;
  tree.Write("anna/quiz.swf", "movie");
  tree.Write("anna/.ssh/id_ed25519", "key");
  tree.Write("anna/.bash_history", "history");
  tree.Write(".spiel/quiz.swf", "movie");
  tree.Write(".spiel/.hidden", "");
  tree.Write(".spielconfig.dat", "&k=v");
  const struct {
    std::string folder, url;
    // The rule on hidden names applies to what follows the movie's folder: .spiel passes as the
    // folder itself, .spiel/.hidden does not. Escapes are decoded before the check, so %2Essh is
    // refused just as .ssh is.
    bool served;
  } cases[] = {
      {"anna", "anna/quiz.swf", true},           {"anna", "anna/.ssh/id_ed25519", false},
      {"anna", "anna/%2Essh/id_ed25519", false}, {"anna", "anna/.bash_history", false},
      {".spiel", ".spiel/quiz.swf", true},       {".spiel", ".spiel/.hidden", false},
      {".spiel", ".spielconfig.dat", false},  // beside, a hidden file of the parent
  };
  for (const auto& c : cases) {
    Places places;
    places.parent = tree.root();
    places.folder_name = c.folder;
    EXPECT_EQ(FileForUrl(places, c.url).has_value(), c.served) << c.url;
  }
}

TEST_F(ServedFiles, ExecWritesOnlyNewEmptyOrVariableTextFilesWithWritableNames) {
  tree_.Write("disk/Quiz/liste.txt", "&n1=Anna&p1=5&d1=1.1.2004\r\n");
  tree_.Write("disk/Quiz/leer.txt", "");
  tree_.Write("disk/Quiz/bild.png", "\x89PNG");
  tree_.Write("disk/Quizbinary", "MZ");
  // This link has a writable name but leads to the movie; the next leads to a writable list but is
  // named as a movie. Either fault alone is enough for a refusal.
  fs::create_symlink("quiz.swf", tree_.root() + "/disk/Quiz/notes.txt");
  fs::create_symlink("liste.txt", tree_.root() + "/disk/Quiz/kurz.swf");
  // Opening a pipe for reading normally waits for a writer, and none comes here, so a check that
  // simply opened it to look at its text would hang instead of refusing.
  ASSERT_EQ(mkfifo((tree_.root() + "/disk/Quiz/pipe.txt").c_str(), 0600), 0);
  // Without a slash at the end, so that adding config.dat gives Quizconfig.dat beside the folder,
  // while adding /neu.txt gives a file in it.
  const std::string folder = tree_.root() + "/disk/Quiz";
  const struct {
    std::string path;
    // There are two ways to say no. kRefused is for a path in or beside the folder whose name,
    // kind or content forbids the write; kOutside is for one that leaves the folder, directly or
    // through a link, or that names a hidden side file.
    ExecWrite write;
  } cases[] = {
      {folder + "/neu.txt", ExecWrite::kAllowed},
      {folder + "/liste.txt", ExecWrite::kAllowed},
      {folder + "/leer.txt", ExecWrite::kAllowed},
      {folder + "/a.txt", ExecWrite::kAllowed},
      {folder + "config.dat", ExecWrite::kAllowed},
      {folder + "/sub/neu.txt", ExecWrite::kAllowed},
      {folder + "/quiz.swf", ExecWrite::kRefused},
      {folder + "/QUIZ.SWF", ExecWrite::kRefused},
      {folder + "/neu.html", ExecWrite::kRefused},
      {folder + "/neu.htm", ExecWrite::kRefused},
      {folder + "/neu.js", ExecWrite::kRefused},
      {folder + "/neu.exe", ExecWrite::kRefused},
      {folder + "/x.wasm", ExecWrite::kRefused},
      {folder + "/swfhelper-sw.js", ExecWrite::kRefused},
      {folder + "quiz.swf", ExecWrite::kRefused},  // beside the folder
      {folder + "binary", ExecWrite::kRefused},    // beside, an existing file of another kind
      {folder + "/bild.png", ExecWrite::kRefused},
      {folder + "/notes.txt", ExecWrite::kRefused},  // a link to the movie
      {folder + "/kurz.swf", ExecWrite::kRefused},   // a link named as a movie
      {folder + "/pipe.txt", ExecWrite::kRefused},
      {folder + "/sub", ExecWrite::kRefused},
      {folder + "/../other.txt", ExecWrite::kOutside},
      {folder + "/out.txt", ExecWrite::kOutside},
      {folder + "/.a.txt.swfhelper-lock", ExecWrite::kOutside},
      {tree_.root() + "/disk/other.txt", ExecWrite::kOutside},
  };
  for (const auto& c : cases) {
    // Compared as int so that a mismatch prints plain numbers.
    EXPECT_EQ(static_cast<int>(ExecWriteFor(places_, c.path)), static_cast<int>(c.write)) << c.path;
  }
}

// In a mirror, a file not written there yet is the movie's own copy: that is what gets replaced.
TEST_F(ServedFiles, ExecWritesInTheMirrorByTheMoviesOwnCopy) {
  tree_.Write("disk/Quiz/liste.txt", "&n1=Anna");
  tree_.Write("disk/Quiz/bild.png", "\x89PNG");
  fs::create_symlink("quiz.swf", tree_.root() + "/disk/Quiz/notes.txt");
  tree_.Write("disk/Quizbinary", "MZ");
  // This copy already holds variable text and has no original, so it may be written again in spite
  // of its ending. bild.png has no copy yet and is refused by its original.
  tree_.Write("data/Quiz/bild2.png", "&written=by an exec");
  places_.mirror_root = tree_.root() + "/data";
  // With a mirror set, writes belong here. The same kind of path under disk/Quiz is then kOutside,
  // which keeps the shipped folder unchanged.
  const std::string work = tree_.root() + "/data/Quiz";
  const struct {
    std::string path;
    ExecWrite write;
  } cases[] = {
      {work + "/liste.txt", ExecWrite::kAllowed},
      {work + "/neu.txt", ExecWrite::kAllowed},
      {work + "/bild2.png", ExecWrite::kAllowed},
      {work + "config.dat", ExecWrite::kAllowed},
      {work + "/quiz.swf", ExecWrite::kRefused},
      {work + "/bild.png", ExecWrite::kRefused},
      {work + "/notes.txt", ExecWrite::kRefused},
      {work + "binary", ExecWrite::kRefused},
      {tree_.root() + "/disk/Quiz/neu.txt", ExecWrite::kOutside},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<int>(ExecWriteFor(places_, c.path)), static_cast<int>(c.write)) << c.path;
  }
}

TEST_F(ServedFiles, WritesThroughLinksLeadingOutAreRefused) {
  const std::string folder = tree_.root() + "/disk/Quiz";
  const struct {
    std::string path;
    // Says where the path leads, not whether the write can succeed: missing/new.txt counts as
    // inside although its folder is absent, and up/other.txt as outside because up is a link to
    // the parent.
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

namespace swf::play {
namespace {

// A movie written for Windows asks for its files in any case: the one entry that matches
// without regard to case is served, folders on the way too.
TEST_F(ServedFiles, NamesOfAnotherCaseAsWindowsFindsThem) {
  tree_.Write("disk/Quiz/HIGHSCORE.TXT", "&n1=Anna");
  tree_.Write("disk/Quiz/DATEN/Fragen.TXT", "&f=1");
  // Together with the next file this needs a file system that keeps case apart. A request for
  // liste.txt matches neither name exactly, so byte order decides: the second letter I (0x49)
  // sorts before i (0x69), and LISTE.TXT is served.
  tree_.Write("disk/Quiz/LISTE.TXT", "upper");
  tree_.Write("disk/Quiz/Liste.txt", "mixed");
  tree_.Write("disk/Quiz/.Geheim", "hidden");
  // Stands next to the fixture's Quizconfig.dat. That spelling still finds its own file exactly,
  // while QuizCONFIG.DAT matches neither and gets this one, since C sorts before c.
  tree_.Write("disk/QuizConfig.dat", "&k=v");
  const struct {
    std::string url;
    std::string served;
  } cases[] = {
      {"Quiz/highscore.txt", "disk/Quiz/HIGHSCORE.TXT"},
      {"Quiz/HighScore.Txt", "disk/Quiz/HIGHSCORE.TXT"},
      {"Quiz/daten/fragen.txt", "disk/Quiz/DATEN/Fragen.TXT"},
      {"Quiz/QUIZ.SWF", "disk/Quiz/quiz.swf"},
      {"Quiz/SUB/B.TXT", "disk/Quiz/sub/b.txt"},
      {"Quiz/Liste.txt", "disk/Quiz/Liste.txt"},  // the exact name first
      {"Quiz/liste.txt", "disk/Quiz/LISTE.TXT"},  // else the first in byte order
      {"Quizconfig.dat", "disk/Quizconfig.dat"},
      {"QuizCONFIG.DAT", "disk/QuizConfig.dat"},
      {"Quiz/.geheim", "404"},
      {"Quiz/%2Egeheim", "404"},
      {"Quiz/OUT.TXT", "404"},  // still a link leading out
      {"Quiz/fehlt.txt", "404"},
  };
  for (const auto& c : cases) EXPECT_EQ(Served(c.url), c.served) << c.url;
}

TEST_F(ServedFiles, TheMirrorsCopyOfAnotherCaseIsTheOneFile) {
  tree_.Write("disk/Quiz/HIGHSCORE.TXT", "&n1=shipped");
  tree_.Write("data/Quiz/highscore.txt", "&n1=written");
  // The folder is DATEN in the mirror and daten on disk. Each side is searched by its own
  // spelling, so daten/NEU.TXT is found here and DATEN/X.TXT on disk.
  tree_.Write("data/Quiz/DATEN/neu.txt", "&n1=new");
  tree_.Write("disk/Quiz/daten/x.txt", "&x=1");
  places_.mirror_root = tree_.root() + "/data";
  // The mirror is searched in any case before the disk is considered, so even the exact shipped
  // spelling leads to the written copy.
  EXPECT_EQ(Served("Quiz/HIGHSCORE.TXT"), "data/Quiz/highscore.txt");
  EXPECT_EQ(Served("Quiz/Highscore.txt"), "data/Quiz/highscore.txt");
  EXPECT_EQ(Served("Quiz/daten/NEU.TXT"), "data/Quiz/DATEN/neu.txt");
  EXPECT_EQ(Served("Quiz/DATEN/X.TXT"), "disk/Quiz/daten/x.txt");
}

// A CD's own layout: the movie in flash/, its questions in daten/, all below the served root.
class ServedRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.Write("CD/flash/quiz.swf", "movie");
    tree_.Write("CD/DATEN/FRAGEN.TXT", "&frage1=Wer?");
    tree_.Write("CD/autorun.inf", "[autorun]\r\nopen=QUIZ.EXE\r\n");
    tree_.Write("CD/.git/config", "hidden");
    // Beside the movie's folder and at the same time below the served root; CDconfig.dat lies
    // beside the root itself.
    tree_.Write("CD/flashconfig.dat", "&k=v");
    tree_.Write("CDconfig.dat", "&beside=root");
    tree_.Write("other/secret.txt", "secret");
    places_.parent = tree_.root();
    places_.folder_name = "CD";
    // Moves the movie's folder, and with it the place of its beside files, down to CD/flash, while
    // URLs are still answered from the whole of CD.
    places_.movie_below = "flash";
  }

  std::string Served(const std::string& url) {
    const std::optional<std::string> path = FileForUrl(places_, url);
    return path ? path->substr(tree_.root().size() + 1) : "404";
  }

  TempTree tree_;
  Places places_;
};

TEST_F(ServedRoot, EveryFileBelowTheRootAndNothingElse) {
  EXPECT_EQ(places_.MovieFolder(), tree_.root() + "/CD/flash");
  // Without a mirror the work folder is the movie's own; the next test sets one, and it becomes
  // data/Filmordner.
  EXPECT_EQ(places_.WorkFolder(), tree_.root() + "/CD/flash");
  const struct {
    std::string url;
    std::string served;
  } cases[] = {
      {"CD/flash/quiz.swf", "CD/flash/quiz.swf"},
      {"CD/daten/fragen.txt", "CD/DATEN/FRAGEN.TXT"},  // "../daten/fragen.txt" from flash/
      {"CD/autorun.inf", "CD/autorun.inf"},
      {"CD/flashconfig.dat", "CD/flashconfig.dat"},  // beside the movie's folder
      {"CDconfig.dat", "CDconfig.dat"},              // beside the root, as today
      {"CD/.git/config", "404"},
      {"CD/flash/../../other/secret.txt", "404"},
      {"other/secret.txt", "404"},
  };
  for (const auto& c : cases) EXPECT_EQ(Served(c.url), c.served) << c.url;
}

TEST_F(ServedRoot, TheMirrorHoldsTheMoviesFolderAndItsBesideFiles) {
  tree_.Write("data/Filmordner/highscore.txt", "&n1=written");
  tree_.Write("data/Filmordnerconfig.dat", "&k=written");
  // Variable text under the movie's name: the URL of the movie must still lead to
  // CD/flash/quiz.swf.
  tree_.Write("data/Filmordner/quiz.swf", "&not=the movie");
  places_.mirror_root = tree_.root() + "/data";
  // This name replaces CD/flash in the mirror, and whatever follows the movie's folder is kept:
  // /a/b.txt stays below Filmordner, and config.dat makes CD/flashconfig.dat into
  // Filmordnerconfig.dat.
  places_.mirror_name = "Filmordner";
  EXPECT_EQ(places_.WorkFolder(), tree_.root() + "/data/Filmordner");
  EXPECT_EQ(places_.OriginalOf(tree_.root() + "/data/Filmordnerconfig.dat"),
            tree_.root() + "/CD/flashconfig.dat");
  EXPECT_EQ(places_.MirrorOf(tree_.root() + "/CD/flash/a/b.txt"),
            tree_.root() + "/data/Filmordner/a/b.txt");
  // daten is served, but it lies neither in the movie's folder nor beside it as a file whose name
  // goes on from flash, so it has no counterpart in the mirror.
  EXPECT_EQ(places_.MirrorOf(tree_.root() + "/CD/daten/x.txt"), std::nullopt);
  // Filmordner2 is a folder of its own. A name that goes on from Filmordner counts as beside it
  // only for a file directly there, not for one in a further folder.
  EXPECT_EQ(places_.OriginalOf(tree_.root() + "/data/Filmordner2/x.txt"), std::nullopt);
  const struct {
    std::string url;
    std::string served;
  } cases[] = {
      {"CD/flash/highscore.txt", "data/Filmordner/highscore.txt"},
      {"CD/FLASH/HIGHSCORE.TXT", "data/Filmordner/highscore.txt"},
      {"CD/flashconfig.dat", "data/Filmordnerconfig.dat"},
      {"CD/flash/quiz.swf", "CD/flash/quiz.swf"},
      {"CD/daten/fragen.txt", "CD/DATEN/FRAGEN.TXT"},
  };
  for (const auto& c : cases) EXPECT_EQ(Served(c.url), c.served) << c.url;
}

// The page's base and the movie's URL lead back to the movie, whatever its folders are called.
TEST(MovieFolderUrl, TheBaseOfTheMoviesRelativeUrls) {
  TempTree tree;
  const struct {
    // below may name several folders. Their slashes stay as separators while the names are
    // encoded: a space becomes %20, the two UTF-8 bytes of ä become %C3%A4, and the tilde stays as
    // it is.
    std::string root, below, url;
  } cases[] = {
      {"Quiz", "", "files/Quiz/"},
      {"CD", "flash", "files/CD/flash/"},
      {"Mein Spiel", "Fl\xC3\xA4sh/~alt", "files/Mein%20Spiel/Fl%C3%A4sh/~alt/"},
      {".spiel", ".film", "files/.spiel/.film/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // The slash is added only when there is a folder below the root; Quiz with an empty below
    // stays Quiz.
    const std::string folder = c.root + (c.below.empty() ? "" : "/" + c.below);
    tree.Write(folder + "/quiz 1.swf", "movie");
    Places places;
    places.parent = tree.root();
    places.folder_name = c.root;
    places.movie_below = c.below;
    EXPECT_EQ(MovieFolderUrl(places), c.url);
    const std::string movie = MovieFolderUrl(places) + PercentEncode("quiz 1.swf", "~");
    // Drops the six characters of files/, since FileForUrl expects the URL to begin with the
    // served folder: files/Quiz/quiz%201.swf is asked for as Quiz/quiz%201.swf. Getting the movie
    // back shows that encoding and decoding agree.
    EXPECT_EQ(FileForUrl(places, movie.substr(6)), tree.root() + "/" + folder + "/quiz 1.swf");
  }
}

}  // namespace
}  // namespace swf::play
