// A real CD image (genisoimage), mounted read-only at two places (fuseiso): its layout is served
// from the mount point, and its scores stay in one data folder for the game, wherever it is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "play/exec/exec.h"
#include "play/files/game_key.h"
#include "play/files/served_files.h"
#include "play/movie/movie_source.h"
#include "play/start/setup.h"
#include "support/temp_tree.h"
#include "support/test_movie.h"

namespace fs = std::filesystem;

namespace swf::play {
namespace {

// Runs `args` (a program found on PATH) with its output dropped; its exit status, or -1.
int RunProgram(std::vector<std::string> args) {
  // The child works on its own copy of args after the fork, so the pointers put into argv stay
  // valid until execvp replaces the process.
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    // Standard output and error both go to /dev/null, which keeps the tools' messages out of the
    // test log.
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    // execvp finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached when execvp could not start the program. _exit ends the child without flushing stdio
    // buffers or running exit handlers copied from the test process.
    _exit(127);
  }
  int status = 0;
  // A failed fork, a failed wait and a child ended by a signal give -1, so a caller that compares
  // with 0 does not take them for success.
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool OnPath(const std::string& program) {
  // `command -v` is built into the shell, hence sh. The name is pasted in unquoted, so it has to
  // be a plain word.
  return RunProgram({"sh", "-c", "command -v " + program}) == 0;
}

bool Mounted(const std::string& point) {
  std::ifstream in("/proc/self/mountinfo");
  std::ostringstream text;
  text << in.rdbuf();
  // The spaces on both sides make the point match as a whole field: /mnt/eins is not found in a
  // line for /mnt/eins2.
  return text.str().find(" " + point + " ") != std::string::npos;
}

// The image mounted at `point` for one scope (fuseiso returns once the mount is there).
class ImageMount {
 public:
  ImageMount(const std::string& image, const std::string& point) : point_(point) {
    fs::create_directories(point);
    // The exit status alone is not enough: the point must also appear in the mount table, or the
    // files read later would come from an empty folder.
    mounted_ = RunProgram({"fuseiso", image, point}) == 0 && Mounted(point);
  }
  ~ImageMount() {
    if (mounted_) RunProgram({"fusermount", "-u", point_});
  }
  // A copy would unmount the same point a second time in its destructor.
  ImageMount(const ImageMount&) = delete;
  ImageMount& operator=(const ImageMount&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string point_;
  bool mounted_ = false;
};

std::string ListWith(const std::string& name, int points) {
  // Place 1 is taken and places 2 to 100 stay empty with 0 points, so an entry of 800 points has
  // room behind one of 900.
  std::string list = "&n1=" + name + "&p1=" + std::to_string(points) + "&d1=1.1.2004\r\n";
  for (int i = 2; i <= 100; ++i) {
    const std::string n = std::to_string(i);
    list += "&n" + n + "=&p" + n + "=0&d" + n + "=\r\n";
  }
  return list;
}

TEST(CdImage, TheSameImageAtTwoMountPointsFindsItsScoresAndServesItsLayout) {
  if (!OnPath("genisoimage") || !OnPath("fuseiso") || !OnPath("fusermount") ||
      access("/dev/fuse", R_OK | W_OK) != 0) {
    GTEST_SKIP() << "needs genisoimage, fuseiso and /dev/fuse (scripts/deps.sh play)";
  }
  TempTree tree;
  tree.Write("src/flash/quiz.swf", MovieBytes({5, false, 550, 400, 12.0}));
  tree.Write("src/flash/HIGHSCORE.TXT", ListWith("Erste", 900));
  tree.Write("src/DATEN/FRAGEN.TXT", "&frage1=Wer?");
  // The options -J and -r add Joliet and Rock Ridge names, which keep the case and length of names
  // such as flash/quiz.swf.
  ASSERT_EQ(RunProgram({"genisoimage", "-quiet", "-J", "-r", "-o", tree.root() + "/cd.iso",
                        tree.root() + "/src"}),
            0);
  const char* old_xdg = getenv("XDG_DATA_HOME");
  // The value is copied because setenv may invalidate the pointer from getenv. Later old_xdg is
  // just tested for null, which tells an unset variable from an empty one.
  const std::string saved_xdg = old_xdg ? old_xdg : "";
  setenv("XDG_DATA_HOME", (tree.root() + "/share").c_str(), 1);
  // Built from the movie's name and bytes without the mount point, so both passes expect the same
  // folder.
  const std::string game =
      tree.root() + "/share/swfhelper/" + GameKey("quiz.swf", tree.Read("src/flash/quiz.swf"));
  std::unique_ptr<Platform> system = MakeSystemPlatform(0, nullptr);

  const struct {
    std::string point;
    // The second mount enters nothing: it has to find the entry made through the first.
    std::string enters;
  } mounts[] = {{tree.root() + "/mnt/eins", "Zweite\t800"}, {tree.root() + "/media/zwei", ""}};
  for (const auto& m : mounts) {
    SCOPED_TRACE(m.point);
    const ImageMount mount(tree.root() + "/cd.iso", m.point);
    ASSERT_TRUE(mount.mounted());
    std::string error;
    const std::optional<MovieSource> source = FindMovieSource(m.point + "/flash/quiz.swf", error);
    ASSERT_TRUE(source) << error;
    const std::optional<Places> places = PlacesFor(*source, {}, error);
    ASSERT_TRUE(places) << error;
    EXPECT_EQ(places->Folder(), m.point);  // the mount point is the served root
    EXPECT_EQ(places->movie_below, "flash");
    EXPECT_EQ(places->mirror_root, game);
    // The last part of the mount point, such as "eins", opens the URL path of a served file.
    const std::string name = m.point.substr(m.point.rfind('/') + 1);
    EXPECT_EQ(FileForUrl(*places, name + "/daten/fragen.txt"), m.point + "/DATEN/FRAGEN.TXT");
    if (!m.enters.empty()) {
      PlayExecSettings settings;
      settings.places = *places;
      const ExecAnswer answer =
          RunExec("swfhelper.exe\ths_eintrag\t\\highscore.txt\t" + m.enters, settings, *system);
      EXPECT_EQ(answer.exit_code, 0) << (answer.box ? answer.box->text : "");
    }
    const std::optional<std::string> list = FileForUrl(*places, name + "/flash/highscore.txt");
    // The list comes from the data folder, although the image holds one under flash as well.
    EXPECT_EQ(list, game + "/Filmordner/HIGHSCORE.TXT");
    // tree.Read takes a path below the root, so the root and its slash are cut off.
    const std::string entries = tree.Read(list.value_or("").substr(tree.root().size() + 1));
    EXPECT_EQ(entries.find("&n1=Erste&p1=900&"), 0u) << entries;
    // 800 points rank behind the 900 shipped on the image, and the line break before &n2 shows
    // that the entry starts its own line.
    EXPECT_NE(entries.find("\r\n&n2=Zweite&p2=800&"), std::string::npos) << entries;
  }
  if (old_xdg) {
    setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
}

}  // namespace
}  // namespace swf::play
