// The program itself, started as a user starts it: what it prints, and how it ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "play/files/game_key.h"
#include "play/files/places.h"
#include "support/http_client.h"
#include "support/temp_tree.h"
#include "support/test_movie.h"
#include "support/test_projector.h"

namespace fs = std::filesystem;

namespace swf::play {
namespace {

struct Child {
  pid_t pid = -1;
  int out = -1;
};

// How a test starts the program besides its arguments.
struct StartAs {
  bool ignore_interrupt = false;  // SIGINT ignored, as a shell starts a background job
  // Environment variables to set (a value) or remove (nullptr) in the child.
  std::vector<std::pair<std::string, const char*>> env;
  uid_t user = 0;   // not 0: as this user and group, without other groups (setpriv)
  std::string exe;  // another copy of the program (one that user may run)
};

// Starts swfhelper-play with `args`, its output in a pipe.
Child Start(const std::vector<std::string>& args, const StartAs& as) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    if (as.ignore_interrupt) signal(SIGINT, SIG_IGN);
    for (const auto& [name, value] : as.env) {
      if (value != nullptr) {
        setenv(name.c_str(), value, 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    dup2(pipe_fds[1], 1);
    dup2(pipe_fds[1], 2);
    close(pipe_fds[0]);
    std::vector<std::string> copies;
    if (as.user != 0) {
      const std::string id = std::to_string(as.user);
      copies = {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"};
    }
    copies.push_back(as.exe.empty() ? SWFHELPER_PLAY_EXE : as.exe);
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  return {pid, pipe_fds[0]};
}

Child Start(const std::vector<std::string>& args, bool ignore_interrupt) {
  StartAs as;
  as.ignore_interrupt = ignore_interrupt;
  return Start(args, as);
}

// Reads the child's output until `text` has come (true) or the output ended (false).
bool ReadUntil(int fd, const std::string& text, std::string& output) {
  char buffer[1024];
  while (output.find(text) == std::string::npos) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return false;
    output.append(buffer, static_cast<size_t>(got));
  }
  return true;
}

void ReadToEnd(int fd, std::string& output) {
  ReadUntil(fd, std::string(1, '\0'), output);  // the program prints no zero byte
}

// Whether a program that must refuse to start did start, and how it ended: a started one is
// ended, so a test of a refusal cannot hang.
struct Outcome {
  bool started = false;
  int status = -1;
  std::string output;
  long max_rss_kib = -1;  // the most memory the program held (wait4's ru_maxrss)
};

Outcome RunToRefusal(const Child& child) {
  Outcome outcome;
  outcome.started = ReadUntil(child.out, "Beenden mit Strg+C\n", outcome.output);
  if (outcome.started) kill(child.pid, SIGTERM);
  ReadToEnd(child.out, outcome.output);
  close(child.out);
  int status = 0;
  rusage usage{};
  if (wait4(child.pid, &status, 0, &usage) == child.pid && WIFEXITED(status)) {
    outcome.status = WEXITSTATUS(status);
    outcome.max_rss_kib = usage.ru_maxrss;
  }
  return outcome;
}

TEST(Program, PrintsWhereItIsAndEndsOnInterruptOrTerminate) {
  TempTree tree;
  tree.Write("Quiz/quiz.swf", MovieBytes({5, false, 550, 400, 12.0}));
  tree.Write("runtime/ruffle.js", "");
  for (const int signal_number : {SIGINT, SIGTERM}) {
    for (const bool ignored : {false, true}) {
      SCOPED_TRACE(std::to_string(signal_number) + (ignored ? " ignored" : ""));
      const Child child = Start(
          {"--no-browser", "--runtime", tree.root() + "/runtime", tree.root() + "/Quiz/quiz.swf"},
          ignored);
      ASSERT_GT(child.pid, 0);
      std::string output;
      ASSERT_TRUE(ReadUntil(child.out, "Beenden mit Strg+C\n", output)) << output;
      EXPECT_NE(output.find("Adresse: http://127.0.0.1:"), std::string::npos) << output;
      EXPECT_NE(output.find("in seinen Ordner " + tree.root() + "/Quiz/"), std::string::npos)
          << output;
      EXPECT_NE(output.find("Das Programm endet, wenn die Seite des Films geschlossen wird.\n"),
                std::string::npos)
          << output;
      kill(child.pid, signal_number);
      ReadToEnd(child.out, output);
      close(child.out);
      int status = 0;
      ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << output;
      EXPECT_NE(output.find("Beendet."), std::string::npos) << output;
    }
  }
}

TEST(Program, RefusesWhatItCannotPlay) {
  TempTree tree;
  tree.Write("Quiz/quiz.swf", MovieBytes({5, false, 550, 400, 12.0}));
  tree.Write("Quiz/bild.png", "\x89PNG");
  tree.Write("runtime/ruffle.js", "");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string says;
  } cases[] = {
      {{}, 2, "Kein Film angegeben."},
      {{"--port", "x", "q.swf"}, 2, "Ungültiger Port: x"},
      {{"--runtime", tree.root() + "/runtime", tree.root() + "/fehlt.swf"}, 1, "nicht zu finden"},
      {{"--runtime", tree.root() + "/runtime", tree.root() + "/Quiz/bild.png"},
       1,
       "kein Flash-Film"},
      {{"--runtime", tree.root() + "/Quiz", tree.root() + "/Quiz/quiz.swf"},
       1,
       "Flash-Laufzeit (Ruffle) ist nicht zu finden; gesucht wurde ruffle.js in:\n  " +
           tree.root() + "/Quiz\n"},
      {{"--runtime", tree.root() + "/runtime", "--root", tree.root() + "/runtime",
        tree.root() + "/Quiz/quiz.swf"},
       1,
       "(--root) enth\xC3\xA4lt den Film nicht"},
      {{"--root"}, 2, "Die Option --root braucht einen Wert."},
  };
  for (const auto& c : cases) {
    const Child child = Start(c.args, false);
    ASSERT_GT(child.pid, 0);
    std::string output;
    ReadToEnd(child.out, output);
    close(child.out);
    int status = 0;
    ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << status << output;
    EXPECT_NE(output.find(c.says), std::string::npos) << output;
  }
}

// A CD's folder given: its autorun.inf starts the movie in flash/, and every file of the CD may
// be loaded; the movie is keyed by the game when the CD cannot be written.
TEST(Program, ACdFolderServesItsWholeLayout) {
  TempTree tree;
  tree.Write("CD/flash/quiz.swf", MovieBytes({5, false, 550, 400, 12.0}));
  tree.Write("CD/DATEN/FRAGEN.TXT", "&f=1");
  tree.Write("CD/AUTORUN.INF", "[autorun]\r\nopen=flash\\quiz.swf\r\n");
  tree.Write("runtime/ruffle.js", "");
  for (const std::string given : {"CD", "CD/flash/quiz.swf --root CD"}) {
    SCOPED_TRACE(given);
    std::vector<std::string> args = {"--no-browser", "--runtime", tree.root() + "/runtime"};
    if (given == "CD") {
      args.push_back(tree.root() + "/CD");
    } else {
      args.insert(args.end(), {"--root", tree.root() + "/CD", tree.root() + "/CD/flash/quiz.swf"});
    }
    const Outcome outcome = RunToRefusal(Start(args, StartAs{}));
    EXPECT_TRUE(outcome.started) << outcome.output;
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_NE(
        outcome.output.find("Der Film darf alle Dateien unter " + tree.root() + "/CD/ laden."),
        std::string::npos)
        << outcome.output;
    EXPECT_NE(outcome.output.find("in seinen Ordner " + tree.root() + "/CD/flash/"),
              std::string::npos)
        << outcome.output;
  }
}

TEST(Program, AMovieDirectlyInTheHomeFolderOnlyWithAllowHome) {
  TempTree tree;
  tree.Write("anna/quiz.swf", MovieBytes({5, false, 550, 400, 12.0}));
  tree.Write("anna/.ssh/id_ed25519", "key");
  tree.Write("runtime/ruffle.js", "");
  const std::string home = tree.root() + "/anna";
  StartAs as;
  as.env = {{"HOME", home.c_str()}};
  const std::vector<std::string> args = {"--no-browser", "--runtime", tree.root() + "/runtime",
                                         tree.root() + "/anna/quiz.swf"};
  const Outcome refused = RunToRefusal(Start(args, as));
  EXPECT_FALSE(refused.started) << refused.output;
  EXPECT_EQ(refused.status, 1) << refused.output;
  EXPECT_NE(refused.output.find("pers\xC3\xB6nlichen Ordner " + tree.root() + "/anna"),
            std::string::npos)
      << refused.output;
  EXPECT_NE(refused.output.find("--allow-home"), std::string::npos) << refused.output;

  std::vector<std::string> allowed_args = args;
  allowed_args.insert(allowed_args.begin(), "--allow-home");
  const Outcome allowed = RunToRefusal(Start(allowed_args, as));
  EXPECT_TRUE(allowed.started) << allowed.output;
  EXPECT_EQ(allowed.status, 0) << allowed.output;
}

// The victim (another user than the one who made the folders the attack prepares) plays a movie
// from a folder it cannot write, so its writes go to a data folder.
class DataFolderOfAnotherUser : public ::testing::Test {
 protected:
  static constexpr uid_t kAttacker = 2001;
  static constexpr uid_t kVictim = 2002;

  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to play two other users";
    // The victim may reach the tree and run a copy of the program from it (a build tree may lie
    // where other users cannot go).
    fs::permissions(tree_.root(), fs::perms(0755));
    tree_.Write("disk/Quiz/quiz.swf", MovieBytes({5, false, 550, 400, 12.0}));
    tree_.Write("runtime/ruffle.js", "");
    fs::create_directories(tree_.root() + "/bin");
    exe_ = tree_.root() + "/bin/swfhelper-play";
    fs::copy_file(SWFHELPER_PLAY_EXE, exe_);
    fs::permissions(exe_, fs::perms(0755));
    mangled_ = MangleFolder(tree_.root() + "/disk/Quiz");
  }

  // The attacker's own movie in the mirror of the victim's movie folder under `data_home`: the
  // attacker made the folders from `made_from` down (mode `mode`) and the movie.
  void PrepareAttack(const std::string& data_home, const std::string& made_from, mode_t mode,
                     const std::string& mirror = "") const {
    const std::string movie =
        data_home + "/swfhelper/" + (mirror.empty() ? mangled_ + "/Quiz" : mirror) + "/quiz.swf";
    fs::create_directories(fs::path(movie).parent_path());
    std::ofstream(movie, std::ios::binary) << MovieBytes({8, false, 1, 1, 1.0});
    for (fs::path path = movie; path.string().size() >= made_from.size();
         path = path.parent_path()) {
      ASSERT_EQ(chown(path.c_str(), kAttacker, kAttacker), 0) << path;
      if (fs::is_directory(path)) {
        ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
      }
    }
  }

  Outcome Play(const char* xdg_data_home, const char* home) const {
    StartAs as;
    as.user = kVictim;
    as.exe = exe_;
    as.env = {{"XDG_DATA_HOME", xdg_data_home}, {"HOME", home}};
    return RunToRefusal(Start({"--no-browser", "--runtime", tree_.root() + "/runtime",
                               tree_.root() + "/disk/Quiz/quiz.swf"},
                              as));
  }

  TempTree tree_;
  std::string exe_;
  std::string mangled_;
};

TEST_F(DataFolderOfAnotherUser, NeverUnderTmpWithoutAHome) {
  if (getpwuid(kVictim) != nullptr) GTEST_SKIP() << "the victim has a home in /etc/passwd here";
  // Once the data folder without XDG_DATA_HOME and HOME: another user can make it first.
  // (Only when this test makes it: one that is there already is left alone.)
  const std::string shared = "/tmp/swfhelper";
  const bool made_shared = mkdir(shared.c_str(), 0777) == 0;
  if (made_shared) PrepareAttack("/tmp", shared, 0777);
  const Outcome outcome = Play(nullptr, nullptr);
  EXPECT_FALSE(outcome.started) << outcome.output;
  EXPECT_EQ(outcome.status, 1) << outcome.output;
  EXPECT_NE(outcome.output.find("keinen Ordner f\xC3\xBCr die Daten"), std::string::npos)
      << outcome.output;
  EXPECT_NE(outcome.output.find("--data"), std::string::npos) << outcome.output;
  if (made_shared) {
    EXPECT_EQ(fs::remove_all(shared), 4u);  // the attacker's folders and movie, and nothing more
  }
}

TEST_F(DataFolderOfAnotherUser, AForeignOrSharedDataFolderIsRefused) {
  const struct {
    std::string what;
    uid_t owner;
    mode_t mode;
    std::string says;
  } cases[] = {
      {"the attacker's data folder, open to all", kAttacker, 0777, "einem anderen Benutzer"},
      {"the attacker's data folder, closed", kAttacker, 0755, "einem anderen Benutzer"},
      {"the victim's own, open to all", kVictim, 0777, "auch andere Benutzer beschreiben"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string data_home = tree_.root() + "/share-" + std::to_string(&c - cases);
    PrepareAttack(data_home, data_home, c.mode);
    ASSERT_EQ(chown(data_home.c_str(), c.owner, c.owner), 0);
    const Outcome outcome = Play(data_home.c_str(), "/nonexistent");
    EXPECT_FALSE(outcome.started) << outcome.output;
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    EXPECT_NE(outcome.output.find(c.says), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find(data_home), std::string::npos) << outcome.output;
  }
}

// The game's key is known to anyone who has the movie: a folder made under it by another user
// is refused as any other.
TEST_F(DataFolderOfAnotherUser, AForeignFolderUnderTheGamesKeyIsRefused) {
  const std::string data_home = tree_.root() + "/victim-share";
  const std::string game = GameKey("quiz.swf", tree_.Read("disk/Quiz/quiz.swf"));
  PrepareAttack(data_home, data_home + "/swfhelper/" + game, 0755, game + "/Filmordner");
  for (const std::string& dir : {data_home, data_home + "/swfhelper"}) {
    ASSERT_EQ(chown(dir.c_str(), kVictim, kVictim), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
  }
  const Outcome outcome = Play(data_home.c_str(), "/nonexistent");
  EXPECT_FALSE(outcome.started) << outcome.output;
  EXPECT_EQ(outcome.status, 1) << outcome.output;
  EXPECT_NE(outcome.output.find(data_home + "/swfhelper/" + game + " geh\xC3\xB6rt einem anderen"),
            std::string::npos)
      << outcome.output;
}

// The port in the program's "Adresse: http://127.0.0.1:PORT/..." line.
int PortIn(const std::string& output) {
  const std::string before = "Adresse: http://127.0.0.1:";
  const size_t at = output.find(before);
  return at == std::string::npos ? -1 : std::atoi(output.c_str() + at + before.size());
}

// Ends a child that a failed assertion left running (a test that returns early).
struct KillOnExit {
  pid_t pid;
  ~KillOnExit() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
};

int Finish(const Child& child, std::string& output) {
  ReadToEnd(child.out, output);
  close(child.out);
  int status = 0;
  if (waitpid(child.pid, &status, 0) != child.pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Program, APortAlreadyTakenIsSaid) {
  TempTree tree;
  tree.Write("Quiz/quiz.swf", MovieBytes({5, false, 550, 400, 12.0}));
  tree.Write("runtime/ruffle.js", "");
  const std::vector<std::string> args = {"--no-browser", "--runtime", tree.root() + "/runtime"};
  std::vector<std::string> first_args = args;
  first_args.push_back(tree.root() + "/Quiz/quiz.swf");
  const Child first = Start(first_args, false);
  KillOnExit first_guard{first.pid};
  std::string output;
  ASSERT_TRUE(ReadUntil(first.out, "Beenden mit Strg+C\n", output)) << output;
  const int port = PortIn(output);
  ASSERT_GT(port, 0) << output;
  std::vector<std::string> second_args = args;
  second_args.insert(second_args.end(),
                     {"--port", std::to_string(port), tree.root() + "/Quiz/quiz.swf"});
  const Child second = Start(second_args, false);
  KillOnExit second_guard{second.pid};
  std::string second_output;
  EXPECT_EQ(Finish(second, second_output), 1) << second_output;
  second_guard.pid = -1;
  EXPECT_EQ(second_output, "swfhelper-play: Port " + std::to_string(port) + " ist belegt.\n");
  kill(first.pid, SIGTERM);
  EXPECT_EQ(Finish(first, output), 0) << output;
  first_guard.pid = -1;
}

// Another user of the machine watches every process's command line and environment while the
// program starts and opens the browser, reads every file named there that it may, and tries
// whatever looks like a secret or an address: nothing it finds signs it in.
TEST(Program, AnotherUserWatchingEveryProcessFindsNothingThatSignsIn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to watch as another user";
  TempTree tree;
  chmod(tree.root().c_str(), 0755);
  tree.Write("Quiz/quiz.swf", MovieBytes({5, false, 550, 400, 12.0}));
  tree.Write("runtime/ruffle.js", "");
  tree.Write("home/.keep", "");
  chmod((tree.root() + "/home").c_str(), 0755);
  // The opener stays (as a slow desktop's does) until the watcher is done.
  tree.Write("bin/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > \"" + tree.root() +
                                 "/opened\"\n"
                                 "i=0\nwhile [ ! -e \"" +
                                 tree.root() +
                                 "/done\" ] && [ $i -lt 1200 ]; do\n"
                                 "  sleep 0.05; i=$((i+1))\ndone\n");
  chmod((tree.root() + "/bin/xdg-open").c_str(), 0755);
  const std::string home = tree.root() + "/home";
  const std::string path = tree.root() + "/bin:/usr/bin:/bin";
  StartAs as;
  as.env = {{"HOME", home.c_str()}, {"PATH", path.c_str()}};
  const Child program =
      Start({"--runtime", tree.root() + "/runtime", tree.root() + "/Quiz/quiz.swf"}, as);
  KillOnExit program_guard{program.pid};
  std::string output;
  ASSERT_TRUE(ReadUntil(program.out, "Beenden mit Strg+C\n", output)) << output;
  const int port = PortIn(output);
  ASSERT_GT(port, 0) << output;

  const std::string watcher = R"py(
import glob, json, os, re, socket, stat, sys, time
port = int(sys.argv[1])
seen, opener = set(), False
deadline = time.monotonic() + 60
while not opener and time.monotonic() < deadline:
    for proc in glob.glob("/proc/[0-9]*"):
        for name in ("cmdline", "environ"):
            try:
                data = open(proc + "/" + name, "rb").read()
            except OSError:
                continue
            for part in data.split(b"\0"):
                seen.add(part.decode("latin-1"))
                opener = opener or part.endswith(b"/xdg-open")
texts = set(seen)
for text in seen:
    for path in re.findall(r"/[^\s=:]+", text):
        try:
            info = os.stat(path)
            if stat.S_ISREG(info.st_mode) and info.st_size < 1000000:
                texts.add(open(path, encoding="latin-1").read())
        except (OSError, ValueError):
            pass
everything = "\n".join(texts)
secrets = set(re.findall(r"[0-9a-f]{32}", everything))
paths = set(re.findall(r"http://127\.0\.0\.1:%d(/[^\s\"'<>]*)" % port, everything))
def ask(method, path, secret=None):
    s = socket.create_connection(("127.0.0.1", port), timeout=30)
    head = "%s %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nOrigin: http://127.0.0.1:%d\r\nConnection: close\r\n" % (method, path, port, port)
    if secret:
        head += "X-Swfhelper-Session: %s\r\nCookie: swfhelper-%d=%s\r\n" % (secret, port, secret)
    if method == "POST":
        head += "Content-Length: 0\r\n"
    s.sendall((head + "\r\n").encode())
    answer = b""
    while True:
        got = s.recv(65536)
        if not got:
            break
        answer += got
    s.close()
    return answer.decode("latin-1")
granted = []
for secret in secrets:
    for method, path, given in (("GET", "/" + secret + "/", None), ("GET", "/" + secret + "/session", None),
                                ("GET", "/session", secret), ("GET", "/" + secret + "/files/Quiz/quiz.swf", None)):
        answer = ask(method, path, given)
        if answer.startswith("HTTP/1.1 2") and ("Set-Cookie" in answer or "swfVersion" in answer or "FWS" in answer):
            granted.append(path + " " + str(given))
for path in paths:
    answer = ask("GET", path)
    if "Set-Cookie" in answer or "swfVersion" in answer:
        granted.append(path)
print(json.dumps({"opener": opener, "secrets": len(secrets), "granted": granted}))
)py";
  int from_watcher[2];
  ASSERT_EQ(pipe(from_watcher), 0);
  const std::string port_text = std::to_string(port);
  const pid_t watcher_pid = fork();
  if (watcher_pid == 0) {
    dup2(from_watcher[1], 1);
    close(from_watcher[0]);
    execlp("setpriv", "setpriv", "--reuid=2001", "--regid=2001", "--clear-groups",
           "/usr/bin/python3", "-c", watcher.c_str(), port_text.c_str(), nullptr);
    _exit(127);
  }
  close(from_watcher[1]);
  std::string report;
  ReadToEnd(from_watcher[0], report);
  close(from_watcher[0]);
  int status = 0;
  ASSERT_EQ(waitpid(watcher_pid, &status, 0), watcher_pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;
  const nlohmann::json seen = nlohmann::json::parse(report);
  EXPECT_EQ(seen["opener"], true) << report;
  EXPECT_EQ(seen["granted"], nlohmann::json::array()) << report;

  // What the opener got: a page of the user's own, readable by nobody else, that leads on to the
  // address the terminal shows (whose token does sign in).
  const std::string opened = tree.Read("opened");
  EXPECT_EQ(opened.rfind(tree.root() + "/home/swfhelper-play/", 0), 0u) << opened;
  struct stat info {};
  ASSERT_EQ(stat(opened.c_str(), &info), 0) << opened;
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const size_t at = output.find("Adresse: ") + 9;
  const std::string address = output.substr(at, output.find('\n', at) - at);
  std::ifstream page(opened);
  const std::string page_text((std::istreambuf_iterator<char>(page)),
                              std::istreambuf_iterator<char>());
  EXPECT_NE(page_text.find("url=" + address + "\""), std::string::npos) << page_text;
  ASSERT_EQ(address.rfind("http://127.0.0.1:" + std::to_string(port) + "/#", 0), 0u) << address;
  const HttpAnswer signed_in = HttpRequest(
      port, "GET", "/session", {{"X-Swfhelper-Session", address.substr(address.size() - 32)}});
  EXPECT_EQ(signed_in.status, 200) << signed_in.body;
  tree.Write("done", "");
  // Still running (the watcher's tries ended nothing), and the page is gone with the program.
  kill(program.pid, SIGTERM);
  EXPECT_EQ(Finish(program, output), 0) << output;
  program_guard.pid = -1;
  EXPECT_NE(output.find("Beendet."), std::string::npos) << output;
  EXPECT_NE(stat(opened.c_str(), &info), 0) << opened;
}

// The signed-in page's view of a running program: its port and token, from the address it shows.
struct SignedInPage {
  int port = -1;
  std::string token;

  explicit SignedInPage(const std::string& output) {
    port = PortIn(output);
    const size_t at = output.find("Adresse: ");
    if (at == std::string::npos) return;
    const size_t end = output.find('\n', at);
    const std::string address = output.substr(at, end - at);
    token = address.substr(address.size() - 32);
  }
  HttpAnswer Get(const std::string& path) const {
    return HttpRequest(port, "GET", path, {{"X-Swfhelper-Session", token}});
  }
  HttpAnswer Exec(const std::string& line) const {
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    return HttpRequest(port, "POST", "/exec",
                       {{"Origin", origin},
                        {"X-Swfhelper-Session", token},
                        {"Content-Type", "application/x-www-form-urlencoded"}},
                       FormBody({{"line", line}}));
  }
};

// The victim's data folder is made at the game's first write, not before, and for it alone.
TEST_F(DataFolderOfAnotherUser, TheVictimsOwnDataFolderIsMadeForItAloneAtItsFirstWrite) {
  const std::string data_home = tree_.root() + "/victim/.local/share";
  fs::create_directories(data_home);
  ASSERT_EQ(chown((tree_.root() + "/victim").c_str(), kVictim, kVictim), 0);
  ASSERT_EQ(chown((tree_.root() + "/victim/.local").c_str(), kVictim, kVictim), 0);
  ASSERT_EQ(chown(data_home.c_str(), kVictim, kVictim), 0);
  const std::string home = tree_.root() + "/victim";
  StartAs as;
  as.user = kVictim;
  as.exe = exe_;
  as.env = {{"XDG_DATA_HOME", nullptr}, {"HOME", home.c_str()}};
  const Child child = Start({"--no-browser", "--runtime", tree_.root() + "/runtime",
                             tree_.root() + "/disk/Quiz/quiz.swf"},
                            as);
  ASSERT_GT(child.pid, 0);
  KillOnExit guard{child.pid};
  std::string output;
  ASSERT_TRUE(ReadUntil(child.out, "Beenden mit Strg+C\n", output)) << output;
  const std::string game =
      data_home + "/swfhelper/" + GameKey("quiz.swf", tree_.Read("disk/Quiz/quiz.swf"));
  EXPECT_NE(output.find("liegen in " + game + "/"), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(data_home + "/swfhelper")) << "made before the game wrote";

  const HttpAnswer entry =
      SignedInPage(output).Exec("swfhelper.exe\ths_eintrag\t\\liste.txt\tAnna\t5");
  EXPECT_EQ(entry.status, 200) << entry.body;
  for (const std::string& dir : {data_home + "/swfhelper", game, game + "/Filmordner"}) {
    struct stat info {};
    ASSERT_EQ(stat(dir.c_str(), &info), 0) << dir;
    EXPECT_EQ(info.st_uid, kVictim) << dir;
    EXPECT_EQ(info.st_mode & 0777, 0700u) << dir;
  }
  EXPECT_TRUE(fs::exists(game + "/Filmordner/liste.txt"));
  kill(child.pid, SIGTERM);
  EXPECT_EQ(Finish(child, output), 0) << output;
  guard.pid = -1;
}

// A CD's projector, given itself or as the program its folder's autorun.inf starts: the movie
// inside it plays (from memory, whatever lies beside it), and the lists land in its folder.
// A projector cut short says what is wrong with it.
TEST(Program, AProjectorPlaysTheMovieInsideIt) {
  TempTree tree;
  const std::string movie = MovieBytes({6, true, 640, 480, 25.0});
  tree.Write("CD/QUIZ.EXE", ProjectorBytes(std::string(3000, 'P'), movie));
  tree.Write("CD/AUTORUN.INF", "[AutoRun]\r\nOPEN=QUIZ.EXE /vollbild\r\n");
  tree.Write("CD/quiz.swf", "a file standing in for the movie");
  tree.Write("runtime/ruffle.js", "");
  for (const std::string given : {"CD/QUIZ.EXE", "CD"}) {
    SCOPED_TRACE(given);
    const Child child =
        Start({"--no-browser", "--runtime", tree.root() + "/runtime", tree.root() + "/" + given},
              StartAs{});
    KillOnExit guard{child.pid};
    std::string output;
    ASSERT_TRUE(ReadUntil(child.out, "Beenden mit Strg+C\n", output)) << output;
    EXPECT_NE(output.find("Film: " + tree.root() + "/CD/QUIZ.EXE (Flash 6"), std::string::npos)
        << output;
    const SignedInPage page(output);
    const nlohmann::json session = nlohmann::json::parse(page.Get("/session").body);
    EXPECT_EQ(session["movie"], "files/CD/QUIZ.swf") << session;
    EXPECT_EQ(page.Get("/files/CD/QUIZ.swf").body, movie);
    EXPECT_EQ(page.Exec("swfhelper.exe\ths_eintrag\t\\liste.txt\tAnna\t42").status, 200);
    kill(child.pid, SIGTERM);
    EXPECT_EQ(Finish(child, output), 0) << output;
    guard.pid = -1;
    EXPECT_EQ(tree.Read("CD/liste.txt").rfind("&n1=Anna&p1=42&d1=", 0), 0u);
    std::remove((tree.root() + "/CD/liste.txt").c_str());
  }

  const std::string whole = ProjectorBytes(std::string(3000, 'P'), movie);
  tree.Write("Kaputt/QUIZ.EXE", whole.substr(0, whole.size() - 100));
  // Its footer names the whole movie, but only half of it came along.
  const std::string small = ProjectorBytes("PP", movie);
  tree.Write("Kaputt/ZUKURZ.EXE",
             small.substr(0, 2 + movie.size() / 2) + small.substr(small.size() - 8));
  const struct {
    std::string file;
    std::string says;
  } broken[] = {
      {"Kaputt/QUIZ.EXE", "an ihrem Ende fehlt die Kennung eines Flash-Projektors"},
      {"Kaputt/ZUKURZ.EXE", "Ist die Datei unvollst\xC3\xA4ndig kopiert?"},
  };
  for (const auto& c : broken) {
    const Outcome outcome = RunToRefusal(
        Start({"--no-browser", "--runtime", tree.root() + "/runtime", tree.root() + "/" + c.file},
              StartAs{}));
    EXPECT_FALSE(outcome.started) << outcome.output;
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    EXPECT_NE(outcome.output.find(c.says), std::string::npos) << outcome.output;
  }
}

// Runs `program` with `args` and waits for it; true when it exited 0.
bool RunProgram(const std::vector<std::string>& words) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<std::string> copies = words;
    std::vector<char*> argv;
    for (std::string& word : copies) argv.push_back(word.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// A sparse file of 1 GiB that starts with `start`: it costs no disk, but a program that reads it
// whole holds a gigabyte.
void WriteHugeFile(const std::string& path, const std::string& start) {
  std::ofstream(path, std::ios::binary) << start;
  ASSERT_EQ(truncate(path.c_str(), 1L << 30), 0) << path;
}

// The user's movie in vicgame/, in a folder whose autorun.inf starts it, with a file of the
// user's beside vicgame/ that nobody else may read. As the user (another one than root), the
// autorun.inf makes that folder the served root only when nobody but the user and root could
// have put it there, or when it lies on a CD; otherwise the start-up lines say why it was not
// followed, and the file beside stays out of reach.
TEST(Program, AnAutorunInfOthersCouldHavePutThereWidensNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to play two other users";
  constexpr uid_t kUser = 2001;
  constexpr uid_t kOther = 2002;
  const bool can_mount = RunProgram({"sh", "-c",
                                     "command -v genisoimage && command -v fuseiso && "
                                     "command -v fusermount && test -c /dev/fuse"});
  TempTree tree;
  fs::permissions(tree.root(), fs::perms(0755));
  tree.Write("runtime/ruffle.js", "");
  fs::create_directories(tree.root() + "/bin");
  const std::string exe = tree.root() + "/bin/swfhelper-play";
  fs::copy_file(SWFHELPER_PLAY_EXE, exe);
  fs::permissions(exe, fs::perms(0755));
  const std::string data_home = tree.root() + "/share";
  fs::create_directories(data_home);
  ASSERT_EQ(chown(data_home.c_str(), kUser, kUser), 0);
  ASSERT_EQ(chmod(data_home.c_str(), 0700), 0);
  const std::string movie = MovieBytes({5, false, 550, 400, 12.0});

  const struct {
    std::string what;
    uid_t folder_owner;
    mode_t folder_mode;
    uid_t inf_owner;
    bool on_cd;
    std::string why_not;  // empty: it counts
  } cases[] = {
      {"another user's, in a folder everyone may write", 0, 01777, kOther, false,
       "sie geh\xC3\xB6rt einem anderen Benutzer"},
      {"the user's own, in a folder everyone may write", 0, 01777, kUser, false,
       "den Ordner %F d\xC3\xBCrfen auch andere Benutzer beschreiben"},
      {"another user's, in his folder", kOther, 0755, kOther, false,
       "sie geh\xC3\xB6rt einem anderen Benutzer"},
      {"the user's own, in his folder", kUser, 0755, kUser, false, ""},
      {"root's, in root's folder", 0, 0755, 0, false, ""},
      {"another user's, on a CD", kOther, 0755, kOther, true, ""},
  };
  for (const auto& c : cases) {
    if (c.on_cd && !can_mount) continue;
    const std::string at = "case" + std::to_string(&c - cases);
    const std::string shared = tree.root() + "/" + at + "/shared";
    // The layout, made in place or in the image of a CD mounted there.
    const std::string made = c.on_cd ? tree.root() + "/" + at + "/image" : shared;
    fs::create_directories(made + "/vicgame");
    std::ofstream(made + "/vicgame/quiz.swf", std::ios::binary) << movie;
    std::ofstream(made + "/geheim.txt") << "geheim";
    std::ofstream(made + "/autorun.inf") << "[autorun]\r\nopen=vicgame\\quiz.swf\r\n";
    for (const std::string name : {"/vicgame", "/vicgame/quiz.swf", "/geheim.txt"}) {
      ASSERT_EQ(chown((made + name).c_str(), kUser, kUser), 0);
    }
    ASSERT_EQ(chmod((made + "/geheim.txt").c_str(), 0600), 0);
    ASSERT_EQ(chown((made + "/autorun.inf").c_str(), c.inf_owner, c.inf_owner), 0);
    ASSERT_EQ(chown(made.c_str(), c.folder_owner, c.folder_owner), 0);
    ASSERT_EQ(chmod(made.c_str(), c.folder_mode), 0);
    struct Unmount {
      std::string point;
      ~Unmount() {
        if (!point.empty()) RunProgram({"fusermount", "-u", point});
      }
    } unmount;
    if (c.on_cd) {
      const std::string image = tree.root() + "/" + at + "/cd.iso";
      ASSERT_TRUE(RunProgram({"genisoimage", "-quiet", "-R", "-J", "-o", image, made}));
      fs::create_directories(shared);
      ASSERT_TRUE(RunProgram({"fuseiso", image, shared, "-o", "allow_other"}));
      unmount.point = shared;
    }
    std::string why = c.why_not;
    if (const size_t folder = why.find("%F"); folder != std::string::npos) {
      why.replace(folder, 2, shared);
    }
    const std::string ignored = "Die Datei " + shared + "/autorun.inf bleibt unbeachtet: " + why;
    for (const bool folder_given : {false, true}) {
      SCOPED_TRACE(c.what + (folder_given ? ", the folder given" : ", the movie given"));
      StartAs as;
      as.user = kUser;
      as.exe = exe;
      as.env = {{"XDG_DATA_HOME", data_home.c_str()}, {"HOME", "/nonexistent"}};
      const Child child = Start({"--no-browser", "--runtime", tree.root() + "/runtime",
                                 folder_given ? shared : shared + "/vicgame/quiz.swf"},
                                as);
      KillOnExit guard{child.pid};
      std::string output;
      const bool started = ReadUntil(child.out, "Beenden mit Strg+C\n", output);
      if (started) {
        const SignedInPage page(output);
        const HttpAnswer secret = page.Get("/files/shared/geheim.txt");
        EXPECT_EQ(secret.status == 200 && secret.body == "geheim", why.empty())
            << secret.status << output;
        kill(child.pid, SIGTERM);
      }
      Finish(child, output);
      guard.pid = -1;
      const bool widened = output.find("Der Film darf alle Dateien unter " + shared + "/ laden.") !=
                           std::string::npos;
      if (why.empty()) {
        EXPECT_TRUE(started) << output;
        EXPECT_TRUE(widened) << output;
        EXPECT_EQ(output.find("bleibt unbeachtet"), std::string::npos) << output;
      } else {
        EXPECT_NE(output.find(ignored), std::string::npos) << output;
        // The folder given is the root the user chose, but the movie is not the autorun.inf's
        // choice: there is none left to play.
        EXPECT_EQ(started, !folder_given) << output;
        EXPECT_FALSE(widened) << output;
        if (folder_given) {
          EXPECT_NE(output.find("kein Flash-Film zu finden"), std::string::npos) << output;
        }
      }
    }
  }
}

// An autorun.inf, or a data folder's record, of a gigabyte (sparse: no disk needed to make it)
// is read no further than its first 64 KiB; the start-up lines say that one was too large.
TEST(Program, HugeSmallFilesAreReadInBounds) {
  TempTree tree;
  const std::string movie = MovieBytes({5, false, 550, 400, 12.0});
  tree.Write("runtime/ruffle.js", "");
  tree.Write("CD/quiz.swf", movie);
  WriteHugeFile(tree.root() + "/CD/AUTORUN.INF", "[autorun]\r\nopen=quiz.swf\r\n");
  tree.Write("Kopie/flash/quiz.swf", movie);
  WriteHugeFile(tree.root() + "/Kopie/autorun.inf", "[autorun]\r\nopen=flash\\quiz.swf\r\n");
  tree.Write("RO/Quiz/quiz.swf", movie);
  ASSERT_EQ(chmod((tree.root() + "/RO/Quiz").c_str(), 0555), 0);
  const std::string game = tree.root() + "/share/swfhelper/" + GameKey("quiz.swf", movie);
  fs::create_directories(game);
  WriteHugeFile(game + "/.swfhelper-film", MovieSha256(movie) + "\n");
  const std::string data_home = tree.root() + "/share";
  const struct {
    std::string given;
    bool starts;
    std::string says;
  } cases[] = {
      {"CD", true,
       tree.root() + "/CD/AUTORUN.INF ist gr\xC3\xB6\xC3\x9F"
                     "er als 64 KiB"},
      {"Kopie/flash/quiz.swf", true,
       tree.root() + "/Kopie/autorun.inf ist gr\xC3\xB6\xC3\x9F"
                     "er als 64 KiB"},
      {"RO/Quiz/quiz.swf", false, game + " geh\xC3\xB6rt zu einem anderen Film"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    // The record's folder is the one game in that data home.
    const std::string home = c.starts ? tree.root() + "/other-share" : data_home;
    StartAs as;
    as.env = {{"XDG_DATA_HOME", home.c_str()}};
    const Outcome outcome = RunToRefusal(Start(
        {"--no-browser", "--runtime", tree.root() + "/runtime", tree.root() + "/" + c.given}, as));
    EXPECT_EQ(outcome.started, c.starts) << outcome.output;
    EXPECT_NE(outcome.output.find(c.says), std::string::npos) << outcome.output;
    ASSERT_GT(outcome.max_rss_kib, 0);
    EXPECT_LT(outcome.max_rss_kib, 128 * 1024) << "KiB";
  }
}

// A large movie (sparse: no disk needed to make it) is held in memory once: a movie file is read
// into one string of its size and let go once its header and key are taken, a projector's movie
// is read from behind the player and handed to the server without a copy.
TEST(Program, ALargeMovieIsHeldOnce) {
  constexpr uint32_t kSize = 128u << 20;
  TempTree tree;
  tree.Write("runtime/ruffle.js", "");
  const std::string header = MovieBytes({5, false, 550, 400, 12.0});
  const std::string player = "MZ a player program";
  const auto write_sparse = [&](const std::string& relative, const std::string& before,
                                const std::string& after) {
    const std::string path = tree.root() + "/" + relative;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << before << header;
    fs::resize_file(path, before.size() + kSize);
    std::ofstream(path, std::ios::binary | std::ios::app) << after;
  };
  write_sparse("Film/quiz.swf", "", "");
  std::string footer = "\x56\x34\x12\xFA";
  for (int i = 0; i < 4; ++i) footer += static_cast<char>(kSize >> (8 * i) & 0xFF);
  write_sparse("CD/QUIZ.EXE", player, footer);
  tree.Write("Klein/quiz.swf", header);
  const auto peak_kib = [&](const std::string& given) {
    const Outcome outcome = RunToRefusal(
        Start({"--no-browser", "--runtime", tree.root() + "/runtime", tree.root() + "/" + given},
              StartAs{}));
    EXPECT_TRUE(outcome.started) << outcome.output;
    EXPECT_GT(outcome.max_rss_kib, 0);
    return outcome.max_rss_kib;
  };
  // What the same start takes with a small movie: the program itself (and, in a sanitizer build,
  // the sanitizer's own), which the large movie's bound is counted above.
  const long base_kib = peak_kib("Klein/quiz.swf");
  for (const std::string given : {"Film/quiz.swf", "CD/QUIZ.EXE"}) {
    SCOPED_TRACE(given);
    const long kib = peak_kib(given);
    EXPECT_LT(kib - base_kib, static_cast<long>(kSize / 1024 * 3 / 2)) << "KiB above " << base_kib;
  }
}

// A movie that calls the helper under its own name: the terminal names the program and the
// option that would run it, once per name however often the movie calls it.
TEST(Program, TheTerminalSaysOnceWhichProgramTheMovieCalled) {
  TempTree tree;
  tree.Write("Quiz/quiz.swf", MovieBytes({5, false, 550, 400, 12.0}));
  tree.Write("runtime/ruffle.js", "");
  const Child child =
      Start({"--no-browser", "--runtime", tree.root() + "/runtime", tree.root() + "/Quiz/quiz.swf"},
            StartAs{});
  KillOnExit guard{child.pid};
  std::string output;
  ASSERT_TRUE(ReadUntil(child.out, "Beenden mit Strg+C\n", output)) << output;
  const SignedInPage page(output);
  for (const std::string line :
       {"HSTOOL.EXE\ths_eintrag\t\\liste.txt\tAnna\t1", "HSTOOL.EXE\ths_reset\t\\liste.txt",
        "Mein Tool.exe\tx", "HSTOOL.EXE\tconfig\ta\tb"}) {
    const HttpAnswer answer = page.Exec(line);
    EXPECT_EQ(answer.status, 200) << line;
    EXPECT_EQ(nlohmann::json::parse(answer.body)["ran"], false) << answer.body;
  }
  // The last hint is in once its exec was answered; the output is read until it is there.
  const std::string other = "--helper-name 'Mein Tool.exe' starten.\n";
  ASSERT_TRUE(ReadUntil(child.out, other, output)) << output;
  kill(child.pid, SIGTERM);
  EXPECT_EQ(Finish(child, output), 0) << output;
  guard.pid = -1;
  const std::string hint =
      "Der Film ruft das Programm \xE2\x80\x9EHSTOOL.EXE\xE2\x80\x9C auf. Ist das swfhelper unter "
      "einem anderen Namen, swfhelper-play mit --helper-name HSTOOL.EXE starten.\n";
  const size_t first = output.find(hint);
  ASSERT_NE(first, std::string::npos) << output;
  EXPECT_EQ(output.find(hint, first + 1), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(tree.root() + "/Quiz/liste.txt"));
}

// Started from the file manager (the desktop file's --desktop), a failure before the page opens
// goes to the browser as a page of its own, or, when no browser opens, to a desktop notification;
// stderr still has it.
TEST(Program, AStartFromTheDesktopShowsItsFailureInTheBrowser) {
  TempTree tree;
  tree.Write("home/.keep", "");
  tree.Write("runtime/ruffle.js", "");
  tree.Write("Quiz/bild.png", "\x89PNG");
  const std::string record = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                             tree.root() + "/$(basename \"$0\").args\"\n";
  const std::string home = tree.root() + "/home";
  const std::string path = tree.root() + "/bin:/usr/bin:/bin";
  const struct {
    std::string opener_exit;  // how the browser opener ends
    bool page;                // the failure is shown as a page (else as a notification)
  } cases[] = {{"exit 0", true}, {"exit 3", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opener_exit);
    tree.Write("bin/xdg-open", record + c.opener_exit + "\n");
    tree.Write("bin/notify-send", record);
    chmod((tree.root() + "/bin/xdg-open").c_str(), 0755);
    chmod((tree.root() + "/bin/notify-send").c_str(), 0755);
    StartAs as;
    as.env = {{"HOME", home.c_str()}, {"PATH", path.c_str()}};
    const Outcome outcome = RunToRefusal(Start(
        {"--desktop", "--runtime", tree.root() + "/runtime", tree.root() + "/Quiz/bild.png"}, as));
    EXPECT_FALSE(outcome.started) << outcome.output;
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    EXPECT_NE(outcome.output.find("kein Flash-Film"), std::string::npos) << outcome.output;
    ASSERT_TRUE(fs::exists(tree.root() + "/xdg-open.args"));
    const std::string opened = tree.Read("xdg-open.args");
    EXPECT_EQ(opened.rfind(home + "/swfhelper-play/fehler-", 0), 0u) << opened;
    const std::string page_file = opened.substr(0, opened.size() - 1);
    EXPECT_EQ(fs::exists(tree.root() + "/notify-send.args"), !c.page);
    if (!c.page) {
      EXPECT_NE(tree.Read("notify-send.args").find("kein Flash-Film"), std::string::npos);
      EXPECT_FALSE(fs::exists(page_file)) << "a page nobody was shown is removed at once";
    } else {
      // The browser reads the page after the program has ended; then it goes.
      struct stat info {};
      ASSERT_EQ(stat(page_file.c_str(), &info), 0) << page_file;
      EXPECT_EQ(info.st_mode & 0777, 0600u);
      EXPECT_NE(tree.Read(page_file.substr(tree.root().size() + 1)).find("kein Flash-Film"),
                std::string::npos);
      bool gone = false;
      for (int i = 0; i < 600 && !gone; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gone = !fs::exists(page_file);
      }
      EXPECT_TRUE(gone) << page_file << " stays after the browser read it";
    }
    fs::remove(tree.root() + "/xdg-open.args");
    fs::remove(tree.root() + "/notify-send.args");
  }
  // Without --desktop the terminal is where the user is: no page, no notification.
  StartAs as;
  as.env = {{"HOME", home.c_str()}, {"PATH", path.c_str()}};
  const Outcome plain = RunToRefusal(
      Start({"--runtime", tree.root() + "/runtime", tree.root() + "/Quiz/bild.png"}, as));
  EXPECT_EQ(plain.status, 1) << plain.output;
  EXPECT_FALSE(fs::exists(tree.root() + "/xdg-open.args"));
  EXPECT_FALSE(fs::exists(tree.root() + "/notify-send.args"));
}

}  // namespace
}  // namespace swf::play
