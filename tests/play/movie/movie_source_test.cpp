/*
 * Checks how a path given by the user becomes a playable movie, from the text of an autorun.inf up
 * to whole folders on disk. The first tests feed plain strings to AutorunCommand, which picks the
 * command to start, and to StartFileCandidates, which lists the file names that command may mean.
 * The later ones write small trees of movies, projectors and other programs and let
 * FindMovieSource search them. Two movies with different contents show which file was really read.
 * Failures are compared as complete German messages, so a change of wording has to be made here
 * too.
 */
#include "play/movie/movie_source.h"

#include <gtest/gtest.h>

#include "support/lzma_movie.h"
#include "support/temp_tree.h"
#include "support/test_movie.h"
#include "support/test_projector.h"

namespace swf::play {
namespace {

// This movie and kOtherMovie differ in their bytes, so comparing the movie found shows which of
// two files was taken.
const std::string kMovie = MovieBytes({5, false, 550, 400, 12.0});
const std::string kOtherMovie = MovieBytes({8, true, 800, 600, 24.0});
const std::string kPlayer = "MZ\x90\x00 a player program " + std::string(200, '\x01');
const std::string kProjector = ProjectorBytes(kPlayer, kMovie);
// A program that is no projector: the helper a CD ships, an installer.
const std::string kProgram = "MZ\x90\x00 another program " + std::string(200, '\x02');

// Section and key names match without regard to case, and blanks around names and values are
// dropped. The first open line wins over later ones and over a shellexecute before it;
// shellexecute counts when open is missing or empty. Quotes and arguments stay in the command, for
// StartFileCandidates to take apart.
TEST(AutorunCommand, ReadsTheOpenLineOfTheAutorunSection) {
  const struct {
    std::string text;
    // Holds nullopt where no command is expected: open in another section or before any section, a
    // key that merely begins with "open", or an empty text.
    std::optional<std::string> command;
  } cases[] = {
      {"[autorun]\r\nopen=QUIZ.EXE\r\nicon=QUIZ.ICO\r\n", "QUIZ.EXE"},
      {"[AutoRun]\nOpen = quiz.exe /vollbild \n", "quiz.exe /vollbild"},
      {"[AUTORUN]\nOPEN=\"Mein Quiz.exe\" -x", "\"Mein Quiz.exe\" -x"},
      {"\xEF\xBB\xBF[autorun]\r\nopen=start\\quiz.exe\r\n", "start\\quiz.exe"},
      {"  [autorun]  \n\topen\t=\tQUIZ.EXE\t\n", "QUIZ.EXE"},
      {"; CD\n[autorun]\n;open=ALT.EXE\nopen=QUIZ.EXE\nopen=ZWEI.EXE\n", "QUIZ.EXE"},
      {"[autorun]\nshellexecute=quiz.swf\nopen=QUIZ.EXE\n", "QUIZ.EXE"},
      {"[autorun]\nshellexecute=quiz.swf\n", "quiz.swf"},
      {"[autorun]\nopen=\nshellexecute=quiz.swf\n", "quiz.swf"},
      {"[autorun]\nopen=SPA\xDF.EXE\n", "SPAß.EXE"},  // Windows-1252
      {"[Setup]\nopen=SETUP.EXE\n[autorun]\nicon=a.ico\n", std::nullopt},
      {"[autorun.amd64]\nopen=QUIZ64.EXE\n[autorun]\nopen=QUIZ.EXE\n", "QUIZ.EXE"},
      {"open=QUIZ.EXE\n", std::nullopt},
      {"[autorun]\nopened=QUIZ.EXE\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(AutorunCommand(c.text), c.command) << c.text;
}

// `text` in UTF-16 with its byte order mark, as Windows' editors save "Unicode" text.
std::string Utf16(std::u16string_view text, bool little_endian) {
  // The mark comes first and tells the reader the byte order: FF FE for little endian, FE FF for
  // big endian.
  std::string bytes = little_endian ? "\xFF\xFE" : "\xFE\xFF";
  // Works on code units, not characters: a character beyond U+FFFF arrives as two surrogates, and
  // each has its own two bytes swapped or not.
  for (const char16_t unit : text) {
    // For U+00DF high is 00 and low is DF, written as DF 00 in little endian and 00 DF in big
    // endian.
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += little_endian ? low : high;
    bytes += little_endian ? high : low;
  }
  return bytes;
}

TEST(AutorunCommand, ReadsAutorunInfInUtf16) {
  // Holds one character of a single unit and one that needs a surrogate pair: U+1F600 is stored as
  // D83D DE00 and has to come back as the four UTF-8 bytes F0 9F 98 80.
  const std::u16string text = u"[autorun]\r\nopen=Spa\u00DF\\\U0001F600quiz.exe /x\r\n";
  const std::string command = "Spa\xC3\x9F\\\xF0\x9F\x98\x80quiz.exe /x";
  for (const bool little_endian : {true, false}) {
    SCOPED_TRACE(little_endian ? "little endian" : "big endian");
    EXPECT_EQ(AutorunCommand(Utf16(text, little_endian)), command);
    // A lone surrogate, and an odd byte at the end, are no characters.
    EXPECT_EQ(AutorunCommand(Utf16(u"[autorun]\nopen=a\xD800"
                                   u"b.exe\n",
                                   little_endian) +
                             "x"),
              "a\xEF\xBF\xBD"
              "b.exe");
    // The section rule holds after decoding too: an open line under another section gives no
    // command.
    EXPECT_EQ(AutorunCommand(Utf16(u"[other]\nopen=a.exe\n", little_endian)), std::nullopt);
  }
}

// Without quotes a space may belong to the name or start the arguments, so the command is cut at
// its spaces, shortest name first. A name whose last part has no dot is also tried with .exe; a
// dot in a folder does not count, so v1.0\quiz still gets v1.0\quiz.exe. With quotes just the text
// between them is the name, and empty quotes leave nothing to try.
TEST(StartFileCandidates, TriesTheNamesWindowsWouldTry) {
  using Names = std::vector<std::string>;
  const struct {
    const char* command;
    Names names;
  } cases[] = {
      {"QUIZ.EXE", {"QUIZ.EXE"}},
      {"QUIZ", {"QUIZ", "QUIZ.exe"}},
      {"QUIZ.EXE /vollbild", {"QUIZ.EXE", "QUIZ.EXE /vollbild", "QUIZ.EXE /vollbild.exe"}},
      {"Mein Quiz.exe -x", {"Mein", "Mein.exe", "Mein Quiz.exe", "Mein Quiz.exe -x"}},
      {"\"Mein Quiz.exe\" -x", {"Mein Quiz.exe"}},
      {"\"Mein Quiz\"", {"Mein Quiz", "Mein Quiz.exe"}},
      {"start\\quiz", {"start\\quiz", "start\\quiz.exe"}},
      {"v1.0\\quiz", {"v1.0\\quiz", "v1.0\\quiz.exe"}},
      {"\"\"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(StartFileCandidates(c.command), c.names) << c.command;
}

// What a search should give. Both path and folder are written relative to the temporary tree;
// ExpectFound puts the root before them. The last field has a default so that cases which give a
// file can leave it out.
struct Expected {
  std::string movie, path, folder, served_name;
  bool from_projector;
  bool start_folder = false;  // the folder given is the start folder
};

// GoogleTest builds a new fixture for each test, so the files one test writes in tree_ are not
// seen by the next.
class FindMovieSourceTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& relative) const { return tree_.root() + "/" + relative; }

  void ExpectFound(const std::string& given, const Expected& expected) const {
    std::string error;
    const std::optional<MovieSource> source = FindMovieSource(Path(given), error);
    // Must stop here on failure, because the lines below dereference source. An ASSERT returns
    // from the function, which is why ExpectFound is void.
    ASSERT_TRUE(source) << given << ": " << error;
    // A successful search leaves the error text empty.
    EXPECT_EQ(error, "");
    EXPECT_EQ(source->movie, expected.movie) << given;
    EXPECT_EQ(source->path, Path(expected.path)) << given;
    EXPECT_EQ(source->folder, Path(expected.folder)) << given;
    EXPECT_EQ(source->served_name, expected.served_name) << given;
    EXPECT_EQ(source->from_projector, expected.from_projector) << given;
    // For a folder the start folder is the path that was given; for a file it stays empty.
    EXPECT_EQ(source->start_folder, expected.start_folder ? Path(given) : "") << given;
  }

  std::string ErrorFor(const std::string& given) const {
    std::string error;
    // EXPECT rather than ASSERT, since an ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_FALSE(FindMovieSource(Path(given), error)) << given;
    return error;
  }

  TempTree tree_;
};

// The contents decide, not the extension: film.dat is taken as a movie and Quiz.Bin as a
// projector.
TEST_F(FindMovieSourceTest, TakesAMovieOrAProjectorGivenAsAFile) {
  tree_.Write("cd/flash/quiz.swf", kMovie);
  tree_.Write("cd/QUIZ.EXE", kProjector);
  tree_.Write("cd/Quiz.Bin", ProjectorBytes(kPlayer, kOtherMovie));
  tree_.Write("cd/film.dat", kOtherMovie);
  // An LZMA-compressed movie is handed on with the same bytes as on disk, not unpacked.
  tree_.Write("cd/neu.swf", LzmaMovieBytes({13, true, 10, 10, 10}));
  ExpectFound("cd/flash/quiz.swf", {kMovie, "cd/flash/quiz.swf", "cd/flash", "quiz.swf", false});
  // The ".." is resolved in the resulting path. A projector's movie is served under a .swf name:
  // .EXE is replaced, as in QUIZ.swf, while another extension is kept, as in Quiz.Bin.swf below.
  ExpectFound("cd/flash/../QUIZ.EXE", {kMovie, "cd/QUIZ.EXE", "cd", "QUIZ.swf", true});
  ExpectFound("cd/Quiz.Bin", {kOtherMovie, "cd/Quiz.Bin", "cd", "Quiz.Bin.swf", true});
  ExpectFound("cd/film.dat", {kOtherMovie, "cd/film.dat", "cd", "film.dat", false});
  ExpectFound("cd/neu.swf",
              {LzmaMovieBytes({13, true, 10, 10, 10}), "cd/neu.swf", "cd", "neu.swf", false});
}

// The page's title: what the user gave, not the movie read from it.
TEST_F(FindMovieSourceTest, NamesWhatTheUserOpened) {
  tree_.Write("Mein Quiz/QUIZ.EXE", kProjector);
  tree_.Write("filme/quiz.swf", kMovie);
  // A projector goes by its own file name, not by the QUIZ.swf it is served as, and a slash after
  // a folder does not change the folder's name.
  const struct {
    std::string given, name;
  } cases[] = {
      {"Mein Quiz/QUIZ.EXE", "QUIZ.EXE"},
      {"Mein Quiz", "Mein Quiz"},
      {"Mein Quiz/", "Mein Quiz"},
      {"filme/quiz.swf", "quiz.swf"},
  };
  for (const auto& c : cases) {
    std::string error;
    const std::optional<MovieSource> source = FindMovieSource(Path(c.given), error);
    ASSERT_TRUE(source) << c.given << ": " << error;
    EXPECT_EQ(OpenedName(*source), c.name) << c.given;
  }
}

TEST_F(FindMovieSourceTest, SaysWhatAFileIsNot) {
  tree_.Write("HSTOOL.EXE", kProgram);
  // Cutting 20 bytes removes the 8-byte footer with mark and length, and the end of the movie
  // before it. The start of the file still looks like a whole projector.
  tree_.Write("kurz.exe", kProjector.substr(0, kProjector.size() - 20));
  tree_.Write("bild.swf", "GIF89a and a picture");
  tree_.Write("leer.swf", "");
  const std::string not_a_movie =
      " ist kein Flash-Film: erwartet wird ein Film (.swf, er beginnt mit FWS, CWS oder ZWS), "
      "ein Flash-Projektor (.exe mit angehängtem Film) oder ein Ordner mit einem davon.";
  // Expected for both programs: one that never carried a movie and one cut short cannot be told
  // apart, so the message offers advice for either case.
  const std::string no_footer =
      " enthält keinen Flash-Film: an ihrem Ende fehlt die Kennung eines Flash-Projektors (ein "
      "Projektor trägt den Film hinter dem Programm, gefolgt von 8 Bytes mit Kennung und Länge). "
      "Ist die Datei unvollständig kopiert, hilft eine neue Kopie; sonst den Film (.swf) selbst "
      "angeben.";
  const struct {
    std::string given, error;
  } cases[] = {
      {"HSTOOL.EXE", "Die Datei " + Path("HSTOOL.EXE") + no_footer},
      {"kurz.exe", "Die Datei " + Path("kurz.exe") + no_footer},
      {"bild.swf", "Die Datei " + Path("bild.swf") + not_a_movie},
      {"leer.swf", "Die Datei " + Path("leer.swf") + not_a_movie},
      {"fehlt.swf", "Der Film " + Path("fehlt.swf") + " ist nicht zu finden."},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorFor(c.given), c.error);
}

// The command may differ in case from the file on disk, lack .exe, hold an unquoted space, or use
// backslashes and a leading ".\". The result has to carry the spelling on disk:
// START\FLASH\QUIZ.SWF is found as start/flash/quiz.swf.
TEST_F(FindMovieSourceTest, StartsWhatTheAutorunInfOfAFolderNames) {
  const struct {
    const char* inf_name;
    std::string inf, started, movie, served_name;
    bool from_projector;
  } cases[] = {
      {"autorun.inf", "[autorun]\r\nopen=QUIZ.EXE\r\n", "QUIZ.EXE", kMovie, "QUIZ.swf", true},
      {"AUTORUN.INF", "[AutoRun]\r\nOPEN=quiz.exe\r\n", "QUIZ.EXE", kMovie, "QUIZ.swf", true},
      {"Autorun.Inf", "[autorun]\nopen=Quiz.Exe /vollbild\n", "QUIZ.EXE", kMovie, "QUIZ.swf", true},
      {"autorun.inf", "[autorun]\nopen=quiz\n", "QUIZ.EXE", kMovie, "QUIZ.swf", true},
      {"autorun.inf", "[autorun]\nopen=\"Mein Quiz.exe\" /x\n", "Mein Quiz.exe", kOtherMovie,
       "Mein Quiz.swf", true},
      {"autorun.inf", "[autorun]\nopen=Mein Quiz.exe /x\n", "Mein Quiz.exe", kOtherMovie,
       "Mein Quiz.swf", true},
      {"autorun.inf", "[autorun]\nopen=START\\FLASH\\QUIZ.SWF\n", "start/flash/quiz.swf",
       kOtherMovie, "quiz.swf", false},
      {"autorun.inf", "[autorun]\nshellexecute=.\\start\\flash\\quiz.swf\n", "start/flash/quiz.swf",
       kOtherMovie, "quiz.swf", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inf);
    // A new tree for each case: on a case-sensitive file system autorun.inf and AUTORUN.INF would
    // otherwise lie side by side, and an earlier case could answer for a later one.
    TempTree tree;
    tree.Write("CD/QUIZ.EXE", kProjector);
    // With two projectors at the top of the folder, a search that ignored the autorun.inf would
    // end in the error for several movies, so a movie found here proves that the file was used.
    tree.Write("CD/Mein Quiz.exe", ProjectorBytes(kPlayer, kOtherMovie));
    tree.Write("CD/start/flash/quiz.swf", kOtherMovie);
    tree.Write("CD/HSTOOL.EXE", kProgram);
    tree.Write(std::string("CD/") + c.inf_name, c.inf);
    std::string error;
    const std::optional<MovieSource> source = FindMovieSource(tree.root() + "/CD", error);
    ASSERT_TRUE(source) << error;
    const std::string started = tree.root() + "/CD/" + c.started;
    EXPECT_EQ(source->path, started);
    // The folder is that of the started file, such as CD/start/flash, while start_folder below
    // stays the CD folder that was given.
    EXPECT_EQ(source->folder, started.substr(0, started.rfind('/')));
    EXPECT_EQ(source->movie, c.movie);
    EXPECT_EQ(source->served_name, c.served_name);
    EXPECT_EQ(source->from_projector, c.from_projector);
    EXPECT_EQ(source->start_folder, tree.root() + "/CD");
  }
}

// An autorun.inf saved as UTF-16 names its file in Windows' characters: the folder on disk is
// found whether its name is UTF-8 or, as a Windows CD copied by an old tool, Windows-1252.
TEST_F(FindMovieSourceTest, StartsWhatAUtf16AutorunInfNames) {
  // The name is in capitals here and in mixed case on disk, so the folder is matched without
  // regard to case as well as across encodings.
  const std::u16string text = u"[autorun]\r\nopen=SPA\u00DF\\QUIZ.SWF\r\n";
  const struct {
    std::string folder;
    bool little_endian;
  } cases[] = {{"Spa\xC3\x9F", true}, {"Spa\xC3\x9F", false}, {"Spa\xDF", true}};
  // The third name holds the single byte DF, which is ß in Windows-1252 but not valid UTF-8. The
  // other two hold the same letter as C3 9F.
  for (const auto& c : cases) {
    TempTree tree;
    tree.Write("CD/" + c.folder + "/quiz.swf", kMovie);
    tree.Write("CD/zweit.swf", kOtherMovie);  // the folder's only movie, were the file not read
    tree.Write("CD/AUTORUN.INF", Utf16(text, c.little_endian));
    std::string error;
    const std::optional<MovieSource> source = FindMovieSource(tree.root() + "/CD", error);
    ASSERT_TRUE(source) << error;
    // The path keeps the bytes of the name on disk, since a name converted to UTF-8 would not open
    // the Windows-1252 folder.
    EXPECT_EQ(source->path, tree.root() + "/CD/" + c.folder + "/quiz.swf");
    EXPECT_EQ(source->movie, kMovie);
  }
}

// Without a usable autorun.inf, the folder's only movie or projector; other programs and hidden
// files do not count.
TEST_F(FindMovieSourceTest, TakesTheOnlyMovieOrProjectorOfAFolder) {
  tree_.Write("a/QUIZ.EXE", kProjector);
  tree_.Write("a/HSTOOL.EXE", kProgram);
  tree_.Write("a/.quiz.swf", kOtherMovie);
  // Movies in subfolders do not count either: the search without autorun.inf looks at the top of
  // the folder.
  tree_.Write("a/daten/fragen.swf", kOtherMovie);
  tree_.Write("a/liesmich.txt", "Viel Spaß");
  tree_.Write("b/Quiz.SWF", kMovie);
  tree_.Write("b/SETUP.EXE", kProgram);
  // Names a program that exists but carries no movie. The search then goes on to the folder's
  // movie instead of failing.
  tree_.Write("b/autorun.inf", "[autorun]\nopen=SETUP.EXE\n");
  tree_.Write("c/quiz.swf", kMovie);
  // A command whose file is missing falls back in the same way, as does the autorun.inf of d,
  // which has no command at all.
  tree_.Write("c/autorun.inf", "[autorun]\nopen=FEHLT.EXE\n");
  tree_.Write("d/quiz.swf", kMovie);
  tree_.Write("d/autorun.inf", "[autorun]\nicon=quiz.ico\n");
  // The last value says that the given folder is expected as start folder, also where no
  // autorun.inf led to the movie.
  ExpectFound("a", {kMovie, "a/QUIZ.EXE", "a", "QUIZ.swf", true, true});
  ExpectFound("b", {kMovie, "b/Quiz.SWF", "b", "Quiz.SWF", false, true});
  ExpectFound("c", {kMovie, "c/quiz.swf", "c", "quiz.swf", false, true});
  ExpectFound("d", {kMovie, "d/quiz.swf", "d", "quiz.swf", false, true});
}

TEST_F(FindMovieSourceTest, SaysWhatToDoWithAFolderOfNoneOrSeveral) {
  tree_.Write("leer/liesmich.txt", "");
  tree_.Write("leer/HSTOOL.EXE", kProgram);
  tree_.Write("zwei/quiz.swf", kMovie);
  tree_.Write("zwei/QUIZ.EXE", kProjector);
  // A program without a movie is left out of the list in the message, which names two files here,
  // not three.
  tree_.Write("zwei/HSTOOL.EXE", kProgram);
  // Written as b before a to show that the message sorts the names. Capitals come first, so C.exe
  // leads a.swf and b.swf, and the first name also serves as the example to give.
  tree_.Write("drei/b.swf", kMovie);
  tree_.Write("drei/a.swf", kMovie);
  tree_.Write("drei/C.exe", kProjector);
  // An autorun.inf that did not help is explained in the message, with a different reason for a
  // file that is missing, as here, than for one that is no movie, as in setup.
  tree_.Write("drei/autorun.inf", "[autorun]\nopen=FEHLT.EXE\n");
  tree_.Write("setup/SETUP.EXE", kProgram);
  // The message repeats the command as written here, setup.exe, although the file on disk is
  // SETUP.EXE.
  tree_.Write("setup/AUTORUN.INF", "[autorun]\nopen=setup.exe\n");
  const std::string none =
      " ist kein Flash-Film zu finden: weder ein Film (.swf) noch ein Flash-Projektor (.exe mit "
      "angehängtem Film).";
  const struct {
    std::string given, error;
  } cases[] = {
      {"leer", "Im Ordner " + Path("leer") + none +
                   " Bitte den Film oder den Projektor selbst "
                   "angeben."},
      {"zwei", "Im Ordner " + Path("zwei") +
                   " liegen mehrere Flash-Filme: QUIZ.EXE, quiz.swf. "
                   "Bitte einen davon angeben, z. B. " +
                   Path("zwei/QUIZ.EXE") + "."},
      {"drei",
       "Im Ordner " + Path("drei") +
           " liegen mehrere Flash-Filme: C.exe, a.swf, b.swf. "
           "Die autorun.inf startet FEHLT.EXE, das es im Ordner nicht gibt. Bitte einen davon "
           "angeben, z. B. " +
           Path("drei/C.exe") + "."},
      {"setup",
       "Im Ordner " + Path("setup") + none +
           " Die autorun.inf startet setup.exe, das "
           "ist weder ein Flash-Film noch ein vollständiger Flash-Projektor. Bitte den Film "
           "oder den Projektor selbst angeben."},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorFor(c.given), c.error);
}

}  // namespace
}  // namespace swf::play
