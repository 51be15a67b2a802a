// The server on the loopback interface: what it refuses, what it writes, and that it keeps
// serving. Each test starts its own server on a free port in this process.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "play/server.h"
#include "play/setup.h"
#include "temp_tree.h"
#include "test_movie.h"

namespace swf::play {
namespace {

using Json = nlohmann::json;
// A ceiling for waits that normally end much sooner: it limits a client's read and the wait for
// the server's thread, so a hang becomes a failure.
constexpr auto kBound = std::chrono::seconds(30);

// Each test gets a fresh folder tree, and Start runs a server over it on a second thread while the
// test talks to it over HTTP. Most tests leave the stopping to TearDown. A test that sees the
// server end by itself, or wants a second one, must first wait for the end and then clear server_.
class PlayServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // disk/Quiz is the movie's folder. other.txt lies one level above it and stands for everything
    // that must stay out of reach.
    tree_.Write("disk/Quiz/quiz.swf", MovieBytes({5, false, 550, 400, 12.0}));
    tree_.Write("disk/other.txt", "secret");
    tree_.Write("runtime/ruffle.js", "// runtime" + std::string(4000, ' '));
    // The length is given because the bytes start with a NUL. Built from the bare literal, the
    // string would be empty.
    tree_.Write("runtime/core.wasm", std::string("\0asm\1\0\0\0", 8));
    // Quiz/up leads back to disk, so Quiz/up/other.txt reaches the secret file without any ".." in
    // its path.
    symlink((tree_.root() + "/disk").c_str(), (tree_.root() + "/disk/Quiz/up").c_str());
  }

  // server_ is empty when the test never started a server or has already cleared it, and then
  // there is nothing to stop.
  void TearDown() override {
    if (server_) Stop();
  }

  // The movie file is written again so that its version matches the settings. Up to version 5 the
  // helper's text is set to Windows-1252, from 6 on it is not. A failed ASSERT in here leaves only
  // Start, not the test that called it.
  void Start(int swf_version = 5, const std::string& mirror = "") {
    tree_.Write("disk/Quiz/quiz.swf", MovieBytes({swf_version, swf_version >= 6, 550, 400, 12}));
    ServerSettings settings;
    settings.exec.places.parent = tree_.root() + "/disk";
    settings.exec.places.folder_name = "Quiz";
    settings.exec.places.mirror_root = mirror;
    settings.exec.windows_1252 = swf_version <= 5;
    settings.exec.helper_names = {"quiz.exe"};
    settings.movie_name = "quiz.swf";
    settings.header = {swf_version, swf_version >= 6, 550, 400, 12};
    settings.runtime_dir = tree_.root() + "/runtime";
    settings.token = std::string(32, 'a');
    settings.heartbeat_timeout = heartbeat_timeout_;
    system_ = MakeSystemPlatform(0, nullptr);
    server_ = std::make_unique<PlayServer>(settings, *system_);
    // Port 0 lets the system pick a free one. Bind comes before the thread starts, because Origin,
    // Client and the Host headers all need the real number.
    port_ = server_->Bind(0);
    ASSERT_GT(port_, 0);
    running_ = std::async(std::launch::async, [this] { server_->Run(); });
  }

  // Waits (bounded) for the server to end by itself.
  bool Ended() { return running_.wait_for(kBound) == std::future_status::ready; }

  // The server may be destroyed only after Run has returned. If the wait fails, ASSERT leaves
  // before the reset, so the object is not pulled away from under the running thread.
  void Stop() {
    server_->Stop("");
    ASSERT_TRUE(Ended());
    server_.reset();
  }

  std::string Origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The 32 letters repeat the token given in Start. If one changes, the other must too, or each
  // request built here is refused.
  std::string Path(const std::string& rest) const {
    return "/" + std::string(32, 'a') + "/" + rest;
  }

  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", port_);
    // Paths go out exactly as written. With encoding on, the client could rewrite cases such as
    // "%2e%2e%2f" and the server would be asked something else.
    client.set_url_encode(false);
    client.set_read_timeout(kBound);
    return client;
  }

  httplib::Result Get(const std::string& rest) { return Client().Get(Path(rest).c_str()); }

  // Sends a command line as the page would, with its Origin, and returns the parsed answer. The
  // form encoding carries tabs and umlauts through, so callers write the line plainly.
  Json Exec(const std::string& line) {
    httplib::Params form = {{"line", line}};
    const httplib::Result result =
        Client().Post(Path("exec").c_str(), {{"Origin", Origin()}}, form);
    EXPECT_TRUE(result);
    // A function that returns a value cannot use ASSERT, so a lost connection is recorded above
    // and an empty Json goes back.
    if (!result) return Json();
    EXPECT_EQ(result->status, 200) << result->body;
    EXPECT_EQ(result->get_header_value("Cache-Control"), "no-store");
    return Json::parse(result->body);
  }

  TempTree tree_;
  // Start copies this into the settings, so a test that wants another value must set it before
  // calling Start.
  std::chrono::milliseconds heartbeat_timeout_{30000};
  // Declared before server_ and so destroyed after it, since the server is handed a reference to
  // it.
  std::unique_ptr<Platform> system_;
  std::unique_ptr<PlayServer> server_;
  // Comes from std::async, so destroying or replacing it blocks until Run has returned.
  std::future<void> running_;
  int port_ = 0;
};

// Runs the helper program itself on the list, as a shell would.
int RunHelper(const std::string& folder, const std::vector<std::string>& args) {
  // The child leaves only through execv or _exit. A plain exit or return would run the test
  // program's own cleanup, or its remaining tests, a second time.
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    const int null = open("/dev/null", O_WRONLY);
    // Both standard output and standard error are dropped, so only the exit code tells the caller
    // what happened.
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    std::string exe = SWFHELPER_EXE;
    argv.push_back(exe.data());
    // execv wants writable char pointers, which the const arguments cannot give. The copies are
    // complete before the first pointer is taken and do not change afterwards, so the pointers
    // stay valid.
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // The folder has already changed here, so a relative path to the helper would be looked up
    // from the new one. execv returns only on failure, which then shows as 127.
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A helper killed by a signal has no exit code and gives -1, so comparing with 0 catches that
  // too.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(PlayServerTest, ServesTheSessionTheRuntimeAndTheFolder) {
  Start();
  // Written after the server has started, so it has to look on the disk when asked. Quizconfig.dat
  // lies beside the folder, not in it, and is served all the same, while its neighbour other.txt
  // is not.
  tree_.Write("disk/Quiz/liste.txt", "&n1=x\r\n");
  tree_.Write("disk/Quizconfig.dat", "&k=v\r\n");
  const httplib::Result session = Get("session");
  ASSERT_TRUE(session);
  EXPECT_EQ(session->status, 200);
  // Both sides are parsed, so the order of the keys and the spacing do not matter.
  EXPECT_EQ(Json::parse(session->body),
            Json::parse(R"({"movie": "files/Quiz/quiz.swf", "base": "files/Quiz/",
                            "title": "quiz.swf", "swfVersion": 5, "width": 550, "height": 400,
                            "frameRate": 12.0})"));
  // The refused paths try to leave by plain dots, by encoded dots, through the link and by naming
  // the neighbour file directly. Body and type are compared only for status 200, so they stay
  // empty for the others.
  const struct {
    std::string rest;
    int status;
    std::string body;
    std::string type;
  } cases[] = {
      {"files/Quiz/liste.txt", 200, "&n1=x\r\n", "text/plain"},
      {"files/Quizconfig.dat", 200, "&k=v\r\n", "application/octet-stream"},
      {"files/Quiz/quiz.swf", 200, tree_.Read("disk/Quiz/quiz.swf"),
       "application/x-shockwave-flash"},
      {"ruffle/ruffle.js", 200, "// runtime" + std::string(4000, ' '),
       "text/javascript; charset=utf-8"},
      {"ruffle/core.wasm", 200, tree_.Read("runtime/core.wasm"), "application/wasm"},
      {"ruffle/../disk/other.txt", 404, "", ""},
      {"ruffle/.hidden", 404, "", ""},
      {"files/Quiz/", 404, "", ""},
      {"files/Quiz/%2e%2e%2fother.txt", 404, "", ""},
      {"files/Quiz/../other.txt", 404, "", ""},
      {"files/Quiz/up/other.txt", 404, "", ""},
      {"files/other.txt", 404, "", ""},
      {"nothing", 404, "", ""},
  };
  for (const auto& c : cases) {
    // As a browser asks; on the loopback interface compressing costs time and saves nothing.
    const httplib::Result result =
        Client().Get(Path(c.rest).c_str(), {{"Accept-Encoding", "gzip, deflate, br"}});
    ASSERT_TRUE(result) << c.rest;
    EXPECT_EQ(result->get_header_value("Content-Encoding"), "") << c.rest;
    EXPECT_EQ(result->status, c.status) << c.rest;
    EXPECT_EQ(result->get_header_value("Cache-Control"), "no-store") << c.rest;
    if (c.status == 200) {
      EXPECT_EQ(result->body, c.body) << c.rest;
      EXPECT_EQ(result->get_header_value("Content-Type"), c.type) << c.rest;
    }
  }
}

TEST_F(PlayServerTest, RefusesRequestsFromAnyoneButItsPageAndWritesNothing) {
  Start();
  const auto before = tree_.Snapshot();
  // Already form-encoded, because this test sends raw bodies: %09 is a tab and %2F a slash. It is
  // a complete, valid command, so it would write a list if any check let it through.
  const std::string line = "line=swfhelper.exe%09hs_eintrag%09%2Fliste.txt%09Anna%095";
  const std::string token_path = Path("exec");
  // Right length and wrong only in the last character, so comparing just the start of the token
  // would not be enough to refuse it.
  const std::string wrong = "/" + std::string(31, 'a') + "b/exec";
  const std::string own_host = "127.0.0.1:" + std::to_string(port_);
  const struct {
    std::string what;
    std::string method;
    std::string path;
    httplib::Headers headers;
    std::string body;
    int status;
  } cases[] = {
      {"no token", "POST", "/exec", {{"Origin", Origin()}}, line, 403},
      {"no token, root", "GET", "/", {}, "", 403},
      {"wrong token", "POST", wrong, {{"Origin", Origin()}}, line, 403},
      {"token as a query",
       "POST",
       "/exec?" + std::string(32, 'a'),
       {{"Origin", Origin()}},
       line,
       403},
      {"foreign Host",
       "POST",
       token_path,
       {{"Origin", Origin()}, {"Host", "evil.example:" + std::to_string(port_)}},
       line,
       403},
      {"Host without port", "GET", Path("session"), {{"Host", "127.0.0.1"}}, "", 403},
      {"localhost Host",
       "GET",
       Path("session"),
       {{"Host", "localhost:" + std::to_string(port_)}},
       "",
       403},
      {"foreign Origin", "POST", token_path, {{"Origin", "http://evil.example"}}, line, 403},
      {"foreign Origin, GET", "GET", Path("session"), {{"Origin", "null"}}, "", 403},
      {"Origin of another port", "POST", token_path, {{"Origin", "http://127.0.0.1:1"}}, line, 403},
      {"POST without Origin", "POST", token_path, {}, line, 403},
      {"oversized body",
       "POST",
       token_path,
       {{"Origin", Origin()}},
       line + "&pad=" + std::string(70000, 'x'),
       413},
      {"PUT", "PUT", token_path, {{"Origin", Origin()}}, line, 405},
      {"DELETE", "DELETE", Path("files/Quiz/quiz.swf"), {}, "", 405},
      {"GET of exec", "GET", token_path + "?" + line, {}, "", 405},
      {"POST to a file", "POST", Path("files/Quiz/liste.txt"), {{"Origin", Origin()}}, line, 405},
      {"exec without its field", "POST", token_path, {{"Origin", Origin()}}, "lines=x", 400},
  };
  for (const auto& c : cases) {
    // Built by hand because the cases need odd methods and missing or false headers. Where a case
    // gives no Host, the client fills in the correct one.
    httplib::Request request;
    request.method = c.method;
    request.path = c.path;
    request.headers = c.headers;
    request.body = c.body;
    if (!c.body.empty()) request.set_header("Content-Type", "application/x-www-form-urlencoded");
    httplib::Client client = Client();
    const httplib::Result result = client.send(request);
    ASSERT_TRUE(result) << c.what;
    EXPECT_EQ(result->status, c.status) << c.what;
  }
  EXPECT_EQ(tree_.Snapshot(), before);
  // The same request with the token and its Origin does write.
  EXPECT_EQ(Exec("swfhelper.exe\ths_eintrag\t/liste.txt\tAnna\t5")["exitCode"], 0);
  // Shows that the command really changes the tree. Without this, the comparison above would also
  // pass if the line did nothing at all.
  EXPECT_NE(tree_.Snapshot(), before);
}

TEST_F(PlayServerTest, ListNamesLeavingTheFolderAreRefusedAndNothingIsWritten) {
  Start();
  const auto before = tree_.Snapshot();
  // Parent folders, a drive letter, the link, a subfolder and the helper's own hidden lock file
  // are tried with both kinds of slash. The link is tried with an existing and with a new file, so
  // refusal cannot depend on the target being there.
  for (const std::string name : {"\\..\\x.txt", "/../other.txt", "C:\\x.txt", "\\up\\other.txt",
                                 "\\up\\new.txt", "sub\\x.txt", "\\.quiz.swf.swfhelper-lock"}) {
    for (const std::string command : {"hs_eintrag", "hs_reset", "hs2_eintrag", "hs_check"}) {
      const Json answer = Exec("swfhelper.exe\t" + command + "\t" + name + "\tAnna\t5");
      // The helper counts as run here and fails with its own message box. A foreign program
      // instead gives ran false and a notice.
      EXPECT_EQ(answer["ran"], true) << name;
      EXPECT_EQ(answer["exitCode"], 1) << name;
      EXPECT_EQ(answer["box"]["text"], "Ung\xC3\xBCltiger Dateiname.") << name;
      EXPECT_EQ(answer["box"]["icon"], "error") << name;
    }
  }
  EXPECT_EQ(tree_.Snapshot(), before);
}

TEST_F(PlayServerTest, CarriesOutTheHelpersCommandsInTheMoviesBytes) {
  const std::string juergen = "J\xC3\xBCrgen Maria";
  // Both passes use the same tree, so the second finds the first one's files. hs_reset empties the
  // list, and setting farbe again has to replace the old value, because the settings file is
  // compared as a whole.
  for (const int version : {5, 8}) {
    SCOPED_TRACE(version);
    Start(version);
    EXPECT_EQ(Exec("swfhelper.exe\ths_reset\t\\liste.txt")["exitCode"], 0);
    // The program is recognised despite its folder and its capitals. The next two lines reach the
    // same helper by its alias from the settings, with spaces and quotes instead of tabs, and by
    // its name without ".exe".
    EXPECT_EQ(Exec("C:\\Quiz\\SWFHELPER.EXE\ths_eintrag\t\\liste.txt\t" + juergen + "\t420"),
              Json::parse(R"({"ran": true, "exitCode": 0, "box": null, "notice": null})"));
    EXPECT_EQ(Exec("quiz.exe hs_eintrag \\liste.txt \"Anna Maria\" 5")["exitCode"], 0);
    EXPECT_EQ(Exec("swfhelper config farbe gr\xC3\xBCn")["exitCode"], 0);
    // The request is UTF-8 in both passes, but the file must hold what the movie reads: ü is the
    // single byte FC for version 5 and the pair C3 BC for version 8.
    const std::string name = version <= 5 ? "J\xFCrgen Maria" : juergen;
    const std::string green = version <= 5 ? "gr\xFCn" : "gr\xC3\xBCn";
    const std::string list = tree_.Read("disk/Quiz/liste.txt");
    // Position 0 means the file opens with this entry, so 420 points hold place 1 and the 5 points
    // below come second.
    EXPECT_EQ(list.find("&n1=" + name + "&p1=420&"), 0u) << list;
    EXPECT_NE(list.find("\r\n&n2=Anna Maria&p2=5&"), std::string::npos) << list;
    EXPECT_EQ(tree_.Read("disk/Quizconfig.dat"), "&farbe=" + green);
    const httplib::Result served = Get("files/Quiz/liste.txt");
    ASSERT_TRUE(served);
    EXPECT_EQ(served->body, list);

    // A bad number: the helper's German message, with the text as typed, nothing changed.
    const Json bad = Exec("swfhelper.exe\ths_eintrag\t\\liste.txt\tX\tgr\xC3\xBCn");
    EXPECT_EQ(bad["exitCode"], 1);
    EXPECT_EQ(bad["box"]["text"], "'gr\xC3\xBCn' ist kein g\xC3\xBCltiger Integerwert.");
    EXPECT_EQ(bad["box"]["title"], "swfhelper");
    EXPECT_EQ(tree_.Read("disk/Quiz/liste.txt"), list);
    // Needed inside the loop: the next Start assigns a new server to server_, which would destroy
    // one that is still running.
    Stop();
  }
}

TEST_F(PlayServerTest, OtherProgramsAndBatchFilesAreNotRun) {
  Start();
  const auto before = tree_.Snapshot();
  // Two of the names start a new literal after \x9E, because their first letters c and e are hex
  // digits and would be read as part of the escape. The batch file gets arguments the helper would
  // accept, so it is refused for what it is.
  const struct {
    std::string line;
    std::string notice;
  } cases[] = {
      {"notepad.exe\tliste.txt",
       "Das Programm \xE2\x80\x9Enotepad.exe\xE2\x80\x9C wird im Browser nicht gestartet."},
      {"C:\\Windows\\system32\\cmd.exe /c del *.*",
       "Das Programm \xE2\x80\x9E"
       "cmd.exe\xE2\x80\x9C wird im Browser nicht gestartet."},
      {"eintrag.bat\ths_eintrag\t/liste.txt\tA\t1",
       "Batch-Dateien (\xE2\x80\x9E"
       "eintrag.bat\xE2\x80\x9C) werden im Browser nicht "
       "ausgef\xC3\xBChrt."},
  };
  for (const auto& c : cases) {
    const Json answer = Exec(c.line);
    EXPECT_EQ(answer["ran"], false);
    EXPECT_EQ(answer["exitCode"], nullptr);
    EXPECT_EQ(answer["box"], nullptr);
    EXPECT_EQ(answer["notice"], c.notice);
  }
  EXPECT_EQ(tree_.Snapshot(), before);
}

TEST_F(PlayServerTest, AReadOnlyFolderWritesToTheDataFolderKeepingTheShippedList) {
  // A list and settings shipped with the movie, as the helper wrote them.
  const std::string folder = tree_.root() + "/disk/Quiz";
  // These runs come before the chmod, while the helper can still create files in the folder.
  ASSERT_EQ(RunHelper(folder, {"hs_reset", "/liste.txt"}), 0);
  ASSERT_EQ(RunHelper(folder, {"hs_eintrag", "/liste.txt", "Erste", "900"}), 0);
  ASSERT_EQ(RunHelper(folder, {"hs_eintrag", "/liste.txt", "Zweite", "800"}), 0);
  ASSERT_EQ(RunHelper(folder, {"config", "alt", "1"}), 0);
  chmod((tree_.root() + "/disk/Quiz").c_str(), 0555);
  // Taken before the data folder exists and before Start. Start writes the movie again, but with
  // the same version 5 bytes as SetUp, so the comparison at the end still holds.
  const auto disk_before = tree_.Snapshot();
  ASSERT_TRUE(MakeFolders(tree_.root() + "/data/Quiz"));
  Start(5, tree_.root() + "/data");
  EXPECT_EQ(Exec("swfhelper.exe\ths_eintrag\t/liste.txt\tDritte\t850"),
            Json::parse(R"({"ran": true, "exitCode": 0, "box": null, "notice": null})"));
  EXPECT_EQ(Exec("swfhelper.exe\tconfig\tneu\t2")["exitCode"], 0);
  const std::string list = tree_.Read("data/Quiz/liste.txt");
  // The new entry is merged into a copy of the shipped list: 850 goes between 900 and 800, so
  // Zweite moves from place 2 to place 3.
  EXPECT_EQ(list.find("&n1=Erste&p1=900&"), 0u) << list;
  EXPECT_NE(list.find("\r\n&n2=Dritte&p2=850&"), std::string::npos) << list;
  EXPECT_NE(list.find("\r\n&n3=Zweite&p3=800&"), std::string::npos) << list;
  const std::string config = tree_.Read("data/Quizconfig.dat");
  EXPECT_NE(config.find("&alt=1"), std::string::npos) << config;
  EXPECT_NE(config.find("&neu=2"), std::string::npos) << config;
  // The page must read back the data folder's copy. If it were served the shipped list, the new
  // result would seem lost.
  const httplib::Result served = Get("files/Quiz/liste.txt");
  ASSERT_TRUE(served);
  EXPECT_EQ(served->body, list);
  const httplib::Result served_config = Get("files/Quizconfig.dat");
  ASSERT_TRUE(served_config);
  EXPECT_EQ(served_config->body, config);
  // The movie's side is as it was.
  auto disk_after = tree_.Snapshot();
  // Drops the paths that begin with "data", which are meant to be new, and leaves the movie's side
  // to compare.
  std::erase_if(disk_after, [](const auto& entry) { return entry.first.rfind("data", 0) == 0; });
  EXPECT_EQ(disk_after, disk_before);
}

// Opens a connection to the server and sends `bytes` (maybe an unfinished request).
int SendRaw(int port, const std::string& bytes) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  // The server may already have closed the connection. Without MSG_NOSIGNAL, writing to it would
  // raise SIGPIPE and end the whole test program.
  if (!bytes.empty()) send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  return fd;
}

// What the server answers on `fd` until it closes it (bounded by the server's own timeouts).
std::string ReadAll(int fd) {
  std::string answer;
  char buffer[4096];
  // Ends when the server closes or on an error, and then closes fd, so the caller must not use it
  // again.
  for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, got);
  close(fd);
  return answer;
}

TEST_F(PlayServerTest, KeepsServingThroughMalformedAndSlowRequests) {
  Start();
  const auto before = tree_.Snapshot();
  const std::string token = std::string(32, 'a');
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  // Slow clients: fewer than the server's threads, each holding one with an unfinished request.
  std::vector<int> slow;
  // The blank line that ends the headers never comes, so the server goes on waiting for the rest.
  for (int i = 0; i < 5; ++i)
    slow.push_back(SendRaw(port_, "POST /" + token + "/exec HTTP/1.1\r\n"));
  // Broken request lines, oversized headers, impossible lengths, a bad chunk size and a bad
  // escape. The request with NULs needs its explicit length, or it would be cut off at the first
  // one.
  const std::string malformed[] = {
      "\r\n\r\n",
      "GARBAGE\r\n\r\n",
      "GET\r\n\r\n",
      "GET / HTTP/9.9\r\n\r\n",
      "GET /" + token + "/session HTTP/1.1\r\n" + std::string(20000, 'X') + "\r\n\r\n",
      "POST /" + token + "/exec HTTP/1.1\r\n" + host + "Content-Length: -5\r\n\r\n",
      "POST /" + token + "/exec HTTP/1.1\r\n" + host +
          "Transfer-Encoding: chunked\r\nOrigin: http://x\r\n\r\nzz\r\n",
      "POST /" + token + "/exec HTTP/1.1\r\n" + host + "Content-Length: 99999999999\r\n\r\n",
      std::string("GET /\0\0\0 HTTP/1.1\r\n\r\n", 22),
      "GET /" + token + "/files/Quiz/%zz HTTP/1.1\r\n" + host + "\r\n",
  };
  for (int round = 0; round < 4; ++round) {
    // All the connections of a round are opened before the first answer is read, so the server has
    // them at the same time.
    std::vector<int> fds;
    for (const std::string& bytes : malformed) {
      fds.push_back(SendRaw(port_, bytes));
      // Nothing more comes: the server answers what it has, then sees the end.
      shutdown(fds.back(), SHUT_WR);
    }
    for (int fd : fds) {
      ASSERT_GE(fd, 0);
      // Every one is answered with an error (or closed); none with a success.
      const std::string answer = ReadAll(fd);
      // Matches any 2xx status line. An empty answer passes as well, since closing without a word
      // is allowed.
      EXPECT_EQ(answer.find("HTTP/1.1 2"), std::string::npos) << answer;
    }
  }
  // While the slow ones still hold their connections, a good request is served.
  const httplib::Result session = Get("session");
  ASSERT_TRUE(session);
  EXPECT_EQ(session->status, 200);
  EXPECT_EQ(Exec("swfhelper.exe\ths_reset\t/liste.txt")["exitCode"], 0);
  for (int fd : slow) close(fd);
  // The hs_reset above created the list and left its lock file behind. With these two taken out,
  // the malformed requests must have changed nothing.
  auto after = tree_.Snapshot();
  after.erase("disk/Quiz/liste.txt");
  after.erase("disk/Quiz/.liste.txt.swfhelper-lock");
  EXPECT_EQ(after, before);
}

// The list keeps 100 places: two pages enter 45 results each and the helper run from a shell 10,
// all at once, every result with its own points, so that every one of them must be kept.
TEST_F(PlayServerTest, TwoPagesAndTheHelperAtOnceLoseNothing) {
  Start();
  const std::string folder = tree_.root() + "/disk/Quiz";
  constexpr int kPerPage = 45;
  constexpr int kShell = 10;
  // Each page has its own client and connection. Failures are counted and handed back through the
  // future, so the main thread does the checking.
  const auto page = [this](char who, int base) {
    httplib::Client client = Client();
    client.set_keep_alive(true);
    int failures = 0;
    for (int i = 0; i < kPerPage; ++i) {
      const httplib::Params form = {
          {"line", std::string("swfhelper.exe\ths_eintrag\t/liste.txt\t") + who +
                       std::to_string(i) + "\t" + std::to_string(base + i)}};
      const httplib::Result result =
          client.Post(Path("exec").c_str(), {{"Origin", Origin()}}, form);
      // The order matters: the body is parsed only once there is an answer with status 200, as
      // parsing anything else could throw.
      if (!result || result->status != 200 || Json::parse(result->body)["exitCode"] != 0) {
        ++failures;
      }
    }
    return failures;
  };
  // The points run from 1000 to 1044, 2000 to 2044 and 3000 to 3009, so no two results are alike.
  // Together they are exactly 100 and fill the list without pushing any out.
  auto first = std::async(std::launch::async, page, 'A', 1000);
  auto second = std::async(std::launch::async, page, 'B', 2000);
  auto shell = std::async(std::launch::async, [&] {
    int failures = 0;
    for (int i = 0; i < kShell; ++i) {
      // The comparison binds tighter than +=, so each failed run adds one, whatever its exit code.
      failures += RunHelper(folder, {"hs_eintrag", "/liste.txt", "S" + std::to_string(i),
                                     std::to_string(3000 + i)}) != 0;
    }
    return failures;
  });
  EXPECT_EQ(first.get(), 0);
  EXPECT_EQ(second.get(), 0);
  EXPECT_EQ(shell.get(), 0);
  const std::string list = tree_.Read("disk/Quiz/liste.txt");
  // "&nK=<name>&pK=<points>&" for some place K.
  const auto kept = [&](const std::string& name, int points) {
    // The "=" in front and "&p" behind make the name match whole, so A1 is not found in A10. In
    // "&n7=A1&p7=1001&" the next "=" leads to the points, and the five characters "1001&" are
    // compared, so a longer number does not match either.
    const size_t at = list.find("=" + name + "&p");
    if (at == std::string::npos) return false;
    const size_t value = list.find('=', at + 1) + 1;
    return list.substr(value, std::to_string(points).size() + 1) == std::to_string(points) + "&";
  };
  for (int i = 0; i < kPerPage; ++i) {
    EXPECT_TRUE(kept("A" + std::to_string(i), 1000 + i)) << "A" << i;
    EXPECT_TRUE(kept("B" + std::to_string(i), 2000 + i)) << "B" << i;
  }
  for (int i = 0; i < kShell; ++i) EXPECT_TRUE(kept("S" + std::to_string(i), 3000 + i)) << i;
}

TEST_F(PlayServerTest, EndsOnQuitAndWhenThePageIsGone) {
  Start();
  const httplib::Result quit = Client().Post(Path("quit").c_str(), {{"Origin", Origin()}}, "",
                                             "application/x-www-form-urlencoded");
  ASSERT_TRUE(quit);
  EXPECT_EQ(quit->status, 204);
  // EndReason is read only after Run has returned, when the reason is settled.
  ASSERT_TRUE(Ended());
  EXPECT_EQ(server_->EndReason(), "Der Film hat das Programm beendet.");
  // Makes room for the second server and keeps TearDown from stopping one that has already ended.
  server_.reset();

  // One heartbeat followed by silence now ends the server after about 300 milliseconds, well
  // within the 30 seconds that Ended waits.
  heartbeat_timeout_ = std::chrono::milliseconds(300);
  Start();
  const httplib::Result beat = Client().Post(Path("heartbeat").c_str(), {{"Origin", Origin()}}, "",
                                             "application/x-www-form-urlencoded");
  ASSERT_TRUE(beat);
  EXPECT_EQ(beat->status, 204);
  ASSERT_TRUE(Ended());
  EXPECT_EQ(server_->EndReason(), "Keine Seite mehr offen.");
  server_.reset();
}

}  // namespace
}  // namespace swf::play
