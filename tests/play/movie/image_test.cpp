// Disc images and archives played in place: built here with genisoimage, 7z and Python's zipfile
// (a raw MODE1/2352 track is written from an ISO), then found, read and written through as a
// folder is.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "play/exec/exec.h"
#include "play/files/served_files.h"
#include "play/files/windows_names.h"
#include "play/movie/image/image_files.h"
#include "play/movie/movie_source.h"
#include "play/start/setup.h"
#include "support/temp_tree.h"
#include "support/test_movie.h"
#include "support/test_projector.h"

namespace swf::play {
namespace {

void RunShell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Writes a Python program to a file and runs it with `args`.
void RunPython(const TempTree& tree, const std::string& program, const std::string& args) {
  tree.Write("script.py", program);
  RunShell("python3 " + Quoted(tree.root() + "/script.py") + " " + args);
}

// A raw copy of a data CD: each 2048-byte sector of `iso` in a MODE1/2352 sector (sync, header,
// data, EDC/ECC left zero), optionally an audio track after it, and its .cue sheet.
constexpr char kRawTrack[] = R"(
import sys
iso, bin_path, cue_path, audio = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == "1"
def bcd(n): return bytes([(n // 10) * 16 + n % 10])
data = open(iso, "rb").read()
with open(bin_path, "wb") as out:
    for lba in range(len(data) // 2048):
        m, s, f = (lba + 150) // 4500, (lba + 150) // 75 % 60, (lba + 150) % 75
        out.write(b"\x00" + b"\xff" * 10 + b"\x00" + bcd(m) + bcd(s) + bcd(f) + b"\x01")
        out.write(data[lba * 2048:(lba + 1) * 2048] + b"\x00" * 288)
    if audio: out.write(b"\x11" * 2352 * 300)
frames = len(data) // 2048
cue = 'FILE "%s" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n' % bin_path.split("/")[-1]
if audio:
    cue += "  TRACK 02 AUDIO\n    INDEX 01 %02d:%02d:%02d\n" % (frames // 4500, frames // 75 % 60, frames % 75)
open(cue_path, "w").write(cue)
)";

constexpr char kZip[] = R"(
import os, sys, zipfile
folder, out = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    for root, dirs, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            z.write(path, os.path.relpath(path, folder))
)";

// A simple list as the helper writes it, with Anna first.
std::string ListWithAnna() {
  std::string list = "&n1=Anna&p1=5&d1=1.1.2004\r\n";
  for (int i = 2; i <= 100; ++i) {
    const std::string n = std::to_string(i);
    list += "&n" + n + "=&p" + n + "=0&d" + n + "=\r\n";
  }
  return list + "&ok=1\r\n";
}

std::string QuizMovie() { return MovieBytes({8, false, 550, 400, 12}); }

// The game every image holds: a movie started by AUTORUN.INF, a shipped list, a data folder.
void WriteGame(const TempTree& tree, const std::string& folder) {
  tree.Write(folder + "/QUIZ.SWF", QuizMovie());
  tree.Write(folder + "/AUTORUN.INF", "[AutoRun]\r\nOPEN=QUIZ.SWF /vollbild\r\n");
  tree.Write(folder + "/ANDERER.SWF", MovieBytes({6, false, 100, 100, 12}));
  tree.Write(folder + "/LISTE.TXT", ListWithAnna());
  tree.Write(folder + "/DATEN/FRAGEN.TXT", "&frage=Wer%3F&");
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Form {
  const char* name;
  const char* image;       // the file given to play, below the temporary folder
  const char* movie_name;  // as the image spells it
};

class ImageTest : public ::testing::TestWithParam<Form> {
 protected:
  static void SetUpTestSuite() {
    tree_ = new TempTree();
    const TempTree& tree = *tree_;
    const std::string root = tree.root();
    WriteGame(tree, "game");
    RunShell("genisoimage -quiet -J -r -o " + Quoted(root + "/joliet.iso") + " " +
             Quoted(root + "/game"));
    RunShell("genisoimage -quiet -o " + Quoted(root + "/level1.iso") + " " +
             Quoted(root + "/game"));
    RunPython(tree, kRawTrack,
              Quoted(root + "/joliet.iso") + " " + Quoted(root + "/raw.bin") + " " +
                  Quoted(root + "/raw.cue") + " 0");
    RunPython(tree, kRawTrack,
              Quoted(root + "/level1.iso") + " " + Quoted(root + "/Mixed.bin") + " " +
                  Quoted(root + "/Mixed.cue") + " 1");
    RunShell("cp " + Quoted(root + "/joliet.iso") + " " + Quoted(root + "/cooked.bin"));
    tree.Write("cooked.cue",
               "FILE \"cooked.bin\" BINARY\n  TRACK 01 MODE1/2048\n"
               "    INDEX 01 00:00:00\n");
    RunPython(tree, kZip, Quoted(root + "/game") + " " + Quoted(root + "/quiz.zip"));
    RunShell("cd " + Quoted(root + "/game") + " && 7z a -bd -y " + Quoted(root + "/quiz.7z") +
             " . >/dev/null");
  }
  static void TearDownTestSuite() {
    delete tree_;
    tree_ = nullptr;
  }

  std::string Given() const { return tree_->root() + "/" + GetParam().image; }

  static TempTree* tree_;
};

TempTree* ImageTest::tree_ = nullptr;

// Every form: the movie autorun.inf starts (in another case than it names it) is found, with the
// image as the served root; names are found without regard to case; files read back whole.
TEST_P(ImageTest, FindsTheMovieAndItsFilesAsInAFolder) {
  std::string error;
  const std::optional<MovieSource> source = FindMovieSource(Given(), error);
  ASSERT_TRUE(source) << error;
  EXPECT_EQ(source->movie, QuizMovie());
  const std::string root = Given();
  EXPECT_EQ(source->start_folder, root);
  EXPECT_EQ(source->path, root + "/" + GetParam().movie_name);

  const std::optional<std::string> found = FindWindowsName(root, "daten\\Fragen.txt");
  ASSERT_TRUE(found);
  const std::optional<ImagePlace> place = InImage(root + "/" + *found);
  ASSERT_TRUE(place);
  std::string read_error;
  EXPECT_EQ(ImageReadFile(*place, read_error).value_or(""), "&frage=Wer%3F&");
  EXPECT_FALSE(FindWindowsName(root, "daten/../LISTE.TXT"));
  EXPECT_FALSE(FindWindowsName(root, "nicht.txt"));
}

// An exec in an image writes in the game's data folder, starting from the shipped list; the
// image is not touched; the same game as a read-only folder shares that data folder.
TEST_P(ImageTest, AnExecWritesInTheDataFolderFromTheShippedList) {
  TempTree data;
  setenv("XDG_DATA_HOME", data.root().c_str(), 1);
  std::string error;
  const std::optional<MovieSource> source = FindMovieSource(Given(), error);
  ASSERT_TRUE(source) << error;
  const std::string image_before = FileText(Given());
  const std::optional<Places> places = PlacesFor(*source, {}, error);
  ASSERT_TRUE(places) << error;
  EXPECT_EQ(places->Folder(), Given());
  PlayExecSettings settings;
  settings.places = *places;
  const std::unique_ptr<Platform> system = MakeSystemPlatform(0, nullptr);
  const ExecAnswer answer =
      RunExec("swfhelper.exe\ths_eintrag\t\\liste.txt\tBob\t9", settings, *system);
  ASSERT_EQ(answer.exit_code, 0) << (answer.box ? answer.box->text : "");
  unsetenv("XDG_DATA_HOME");

  const std::string game =
      data.root() + "/swfhelper/" + places->mirror_root.substr(places->mirror_root.rfind('/') + 1);
  const std::string list = FileText(game + "/Filmordner/LISTE.TXT");
  EXPECT_NE(list.find("Bob"), std::string::npos) << list;
  EXPECT_NE(list.find("Anna"), std::string::npos) << list;
  EXPECT_EQ(FileText(Given()), image_before);

  // The list is then served from the data folder.
  const std::optional<std::string> served =
      FileForUrl(*places, PercentEncode(places->folder_name) + "/liste.txt");
  ASSERT_TRUE(served);
  EXPECT_EQ(*served, game + "/Filmordner/LISTE.TXT");
  EXPECT_TRUE(FileForUrl(*places, PercentEncode(places->folder_name) + "/daten/fragen.txt"));
}

INSTANTIATE_TEST_SUITE_P(Forms, ImageTest,
                         ::testing::Values(Form{"joliet", "joliet.iso", "QUIZ.SWF"},
                                           Form{"level1", "level1.iso", "QUIZ.SWF"},
                                           Form{"bin/cue 2352", "raw.cue", "QUIZ.SWF"},
                                           Form{"bin given, cue beside", "raw.bin", "QUIZ.SWF"},
                                           Form{"mixed-mode bin/cue", "Mixed.cue", "QUIZ.SWF"},
                                           Form{"bin/cue 2048", "cooked.cue", "QUIZ.SWF"},
                                           Form{"zip", "quiz.zip", "QUIZ.SWF"},
                                           Form{"7z", "quiz.7z", "QUIZ.SWF"}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name) {
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// Without autorun.inf, an image's only movie or projector is started, as in a folder: a projector
// in a level-1 ISO and in a 7z, its movie read from behind the player; two movies are listed.
TEST(ImageLookup, TheOnlyProjectorOrMovieWithoutAutorun) {
  TempTree tree;
  const std::string movie = QuizMovie();
  tree.Write("one/QUIZ.EXE", ProjectorBytes(std::string(300000, 'P'), movie));
  tree.Write("one/DATEN/FRAGEN.TXT", "&frage=1&");
  tree.Write("two/a.swf", movie);
  tree.Write("two/B.SWF", movie);
  RunShell("genisoimage -quiet -o " + Quoted(tree.root() + "/one.iso") + " " +
           Quoted(tree.root() + "/one"));
  RunShell("cd " + Quoted(tree.root() + "/one") + " && 7z a -bd -y " +
           Quoted(tree.root() + "/one.7z") + " . >/dev/null");
  RunPython(tree, kZip, Quoted(tree.root() + "/two") + " " + Quoted(tree.root() + "/two.zip"));
  for (const char* image : {"one.iso", "one.7z"}) {
    std::string error;
    const std::optional<MovieSource> source = FindMovieSource(tree.root() + "/" + image, error);
    ASSERT_TRUE(source) << error;
    EXPECT_TRUE(source->from_projector) << image;
    EXPECT_EQ(source->movie, movie) << image;
    EXPECT_EQ(source->served_name, "QUIZ.swf") << image;
  }
  std::string error;
  EXPECT_FALSE(FindMovieSource(tree.root() + "/two.zip", error));
  EXPECT_NE(error.find("mehrere Flash-Filme: B.SWF, a.swf"), std::string::npos) << error;
}

// A 7z whose solid block holds a file of zeros before the movie: libarchive 3.6 loses its place
// when it skips such an entry ("Truncated 7-Zip file body"), so the entries before a file are read
// through instead.
TEST(ImageLookup, A7zFileAfterAnEntryOfZerosInOneSolidBlock) {
  TempTree tree;
  tree.Write("game/QUIZ.SWF", QuizMovie());
  tree.Write("game/A_INTRO.DAT", std::string(1 << 20, '\0'));
  RunShell("cd " + Quoted(tree.root() + "/game") + " && 7z a -bd -y -mx1 " +
           Quoted(tree.root() + "/quiz.7z") + " . >/dev/null");
  std::string error;
  const std::optional<MovieSource> source = FindMovieSource(tree.root() + "/quiz.7z", error);
  ASSERT_TRUE(source) << error;
  EXPECT_EQ(source->movie, QuizMovie());
}

// A read-only folder of the same game, its ISO and its zip keep their scores in one data folder.
TEST(ImageDataFolder, AReadOnlyFolderAnIsoAndAZipShareOneDataFolder) {
  TempTree tree;
  WriteGame(tree, "cd/Quiz");
  RunShell("genisoimage -quiet -J -r -o " + Quoted(tree.root() + "/Quiz 2003.iso") + " " +
           Quoted(tree.root() + "/cd/Quiz"));
  RunPython(tree, kZip, Quoted(tree.root() + "/cd/Quiz") + " " + Quoted(tree.root() + "/q.zip"));
  RunShell("chmod -R a-w " + Quoted(tree.root() + "/cd"));
  TempTree data;
  setenv("XDG_DATA_HOME", data.root().c_str(), 1);
  std::vector<std::string> mirrors;
  for (const std::string given : {"/cd/Quiz", "/Quiz 2003.iso", "/q.zip"}) {
    std::string error;
    const std::optional<MovieSource> source = FindMovieSource(tree.root() + given, error);
    ASSERT_TRUE(source) << error;
    const std::optional<Places> places = PlacesFor(*source, {}, error);
    ASSERT_TRUE(places) << error;
    mirrors.push_back(places->MirrorFolder());
  }
  unsetenv("XDG_DATA_HOME");
  RunShell("chmod -R u+w " + Quoted(tree.root() + "/cd"));
  EXPECT_EQ(mirrors[0], mirrors[1]);
  EXPECT_EQ(mirrors[0], mirrors[2]);
  EXPECT_TRUE(mirrors[0].starts_with(data.root() + "/swfhelper/QUIZ-")) << mirrors[0];
}

// Entries that could lead out of the archive or are no plain files are never listed or served,
// and nothing is written anywhere when the archive is opened.
TEST(ImageHostile, EntriesThatLeadOutOrAreNoFilesAreLeftOut) {
  TempTree tree;
  tree.Write("movie.swf", QuizMovie());
  RunPython(tree, R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.write(sys.argv[2], "quiz.swf")
    for name in ["../x.txt", "/abs.txt", "C:\\win.txt", "a/../../up.txt", "ctl\x01.txt", "dir/./dot.txt", "trail.txt.", "d:rive.txt", "..\\back.txt"]:
        z.writestr(name, "&bad=1&")
    for name, mode in [("link.txt", 0o120777), ("dev.txt", 0o020666), ("disk.txt", 0o060666),
                       ("socket.txt", 0o140666)]:
        info = zipfile.ZipInfo(name)
        info.create_system = 3
        info.external_attr = mode << 16
        z.writestr(info, "/etc/passwd")
    z.writestr("ok/good.txt", "&good=1&")
)",
            Quoted(tree.root() + "/evil.zip") + " " + Quoted(tree.root() + "/movie.swf"));
  const auto before = tree.Snapshot();
  std::string error;
  const std::optional<MovieSource> source = FindMovieSource(tree.root() + "/evil.zip", error);
  ASSERT_TRUE(source) << error;
  const std::optional<ImagePlace> root = InImage(tree.root() + "/evil.zip");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->tree->List(""), (std::vector<std::string>{"ok", "quiz.swf"}));
  EXPECT_EQ(root->tree->List("ok"), (std::vector<std::string>{"good.txt"}));
  Places places;
  places.parent = tree.root();
  places.folder_name = "evil.zip";
  for (const char* url :
       {"evil.zip/..%2Fx.txt", "evil.zip/../x.txt", "evil.zip/link.txt", "evil.zip/dev.txt",
        "evil.zip/socket.txt", "evil.zip/C%3A%5Cwin.txt", "evil.zip/a/up.txt"}) {
    EXPECT_FALSE(FileForUrl(places, url)) << url;
  }
  EXPECT_TRUE(FileForUrl(places, "evil.zip/OK/Good.txt"));
  EXPECT_EQ(tree.Snapshot(), before);
}

// An ISO's Rock Ridge links (to a file outside, to a folder above) and its special files are never
// listed or served; with Joliet names beside them as well.
TEST(ImageHostile, AnIsosLinksAndSpecialFilesAreLeftOut) {
  TempTree tree;
  WriteGame(tree, "game");
  RunShell("cd " + Quoted(tree.root() + "/game") +
           " && ln -s /etc/passwd PASSWD.TXT && ln -s .. OBEN && ln -s QUIZ.SWF FILM.SWF && "
           "mkfifo ROHR.TXT");
  for (const char* options : {"-r", "-J -r"}) {
    const std::string image =
        tree.root() + "/links" + (options[1] == 'J' ? "-joliet" : "") + ".iso";
    RunShell(std::string("genisoimage -quiet ") + options + " -o " + Quoted(image) + " " +
             Quoted(tree.root() + "/game") + " 2>/dev/null");
    std::string error;
    ASSERT_TRUE(FindMovieSource(image, error)) << error;
    const std::optional<ImagePlace> root = InImage(image);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->tree->List(""), (std::vector<std::string>{"ANDERER.SWF", "AUTORUN.INF", "DATEN",
                                                              "LISTE.TXT", "QUIZ.SWF"}))
        << options;
    Places places;
    places.parent = tree.root();
    places.folder_name = BaseName(image);
    for (const char* name : {"/PASSWD.TXT", "/OBEN/game/QUIZ.SWF", "/FILM.SWF", "/ROHR.TXT"}) {
      EXPECT_FALSE(FileForUrl(places, places.folder_name + name)) << options << name;
    }
  }
}

// A damaged image or archive: one German line naming the file and what is wrong; nothing written.
TEST(ImageDamaged, SaysWhichFileAndWhatIsWrong) {
  TempTree tree;
  WriteGame(tree, "game");
  RunShell("genisoimage -quiet -J -r -o " + Quoted(tree.root() + "/good.iso") + " " +
           Quoted(tree.root() + "/game"));
  RunPython(tree, kZip, Quoted(tree.root() + "/game") + " " + Quoted(tree.root() + "/good.zip"));
  RunShell("head -c 36000 " + Quoted(tree.root() + "/good.iso") + " > " +
           Quoted(tree.root() + "/cut.iso"));
  RunShell("head -c 300 " + Quoted(tree.root() + "/good.zip") + " > " +
           Quoted(tree.root() + "/cut.zip"));
  tree.Write("text.iso", std::string(100000, 'x'));
  tree.Write("text.7z", "not an archive");
  tree.Write("lonely.bin", std::string(2352 * 20, '\0'));
  tree.Write("broken.cue",
             "FILE \"missing.bin\" BINARY\n  TRACK 01 MODE1/2352\n"
             "    INDEX 01 00:00:00\n");
  const struct {
    const char* file;
    const char* says;
  } cases[] = {
      {"cut.iso", "beschädigt"},    {"text.iso", "kein lesbares CD-Dateisystem"},
      {"cut.zip", "beschädigt"},    {"text.7z", "beschädigt oder kein zip- oder 7z-Archiv"},
      {"lonely.bin", ".cue-Datei"}, {"broken.cue", ".bin-Datei fehlt"},
  };
  rmdir((tree.root() + "/game/DATEN").c_str());
  const auto before = tree.Snapshot();
  for (const auto& c : cases) {
    std::string error;
    const std::string path = tree.root() + "/" + c.file;
    EXPECT_FALSE(FindMovieSource(path, error)) << c.file;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  EXPECT_EQ(tree.Snapshot(), before);
}

// An entry that claims more than may be held, or holds more than it claims, is refused when read:
// never decompressed into memory without a bound.
TEST(ImageHuge, AnEntryTooLargeOrLongerThanItClaimsIsRefused) {
  TempTree tree;
  tree.Write("movie.swf", QuizMovie());
  RunPython(tree, R"(
import struct, sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.write(sys.argv[2], "quiz.swf")
    with z.open("big.txt", "w") as big:
        for _ in range(64):
            big.write(b"\0" * (1 << 20))
    z.writestr("liar.txt", "&" + "a" * 5000)
data = bytearray(open(sys.argv[1], "rb").read())
# liar.txt says it holds 10 bytes, in its local header and in the central directory.
for signature, name_length_at, name_at, size_at in [(b"PK\x03\x04", 26, 30, 22),
                                                    (b"PK\x01\x02", 28, 46, 24)]:
    at = data.find(signature)
    while at >= 0:
        length = struct.unpack_from("<H", data, at + name_length_at)[0]
        if data[at + name_at:at + name_at + length] == b"liar.txt":
            struct.pack_into("<I", data, at + size_at, 10)
        at = data.find(signature, at + 4)
open(sys.argv[1], "wb").write(data)
)",
            Quoted(tree.root() + "/bomb.zip") + " " + Quoted(tree.root() + "/movie.swf"));
  struct stat info {};
  ASSERT_EQ(stat((tree.root() + "/bomb.zip").c_str(), &info), 0);
  EXPECT_LT(info.st_size, 1 << 20);
  std::string error;
  ASSERT_TRUE(FindMovieSource(tree.root() + "/bomb.zip", error)) << error;
  const std::optional<ImagePlace> big = InImage(tree.root() + "/bomb.zip/big.txt");
  ASSERT_TRUE(big);
  EXPECT_FALSE(ImageReadFile(*big, error));
  EXPECT_NE(error.find("zu groß"), std::string::npos) << error;
  const std::optional<ImagePlace> liar = InImage(tree.root() + "/bomb.zip/liar.txt");
  ASSERT_TRUE(liar);
  EXPECT_EQ(liar->tree->Stat(liar->inside)->size, 10u);
  error.clear();
  EXPECT_FALSE(ImageReadFile(*liar, error));
  EXPECT_NE(error.find("beschädigt"), std::string::npos) << error;
}

}  // namespace
}  // namespace swf::play
