// The server on the loopback interface: what it refuses, what it writes, and that it keeps
// serving. Each test starts its own server on a free port in this process.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "play/http/server.h"
#include "play/start/setup.h"
#include "scores/list_layout.h"
#include "support/http_client.h"
#include "support/temp_tree.h"
#include "support/test_movie.h"

namespace swf::play {
namespace {

using Json = nlohmann::json;
constexpr auto kBound = std::chrono::seconds(30);

class PlayServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.Write("disk/Quiz/quiz.swf", MovieBytes({5, false, 550, 400, 12.0}));
    tree_.Write("disk/other.txt", "secret");
    tree_.Write("runtime/ruffle.js", "// runtime" + std::string(4000, ' '));
    tree_.Write("runtime/core.wasm", std::string("\0asm\1\0\0\0", 8));
    symlink((tree_.root() + "/disk").c_str(), (tree_.root() + "/disk/Quiz/up").c_str());
  }

  void TearDown() override {
    if (server_) Stop();
  }

  void Start(int swf_version = 5, const std::string& mirror = "", bool network = false) {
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
    settings.token = kToken;
    settings.network = network;
    if (adjust_) adjust_(settings);
    settings.silence = silence_;
    settings.after_close = after_close_;
    system_ = MakeSystemPlatform(0, nullptr);
    server_ = std::make_unique<PlayServer>(settings, *system_);
    BindError error = BindError::kOther;
    port_ = server_->Bind(0, error);
    ASSERT_GT(port_, 0);
    EXPECT_EQ(error, BindError::kNone);
    running_ = std::async(std::launch::async, [this] { EXPECT_TRUE(server_->Run()); });
  }

  // Waits (bounded) for the server to end by itself.
  bool Ended() { return running_.wait_for(kBound) == std::future_status::ready; }

  void Stop() {
    server_->Stop("");
    ASSERT_TRUE(Ended());
    server_.reset();
  }

  std::string Origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The header with which the signed-in page sends its session.
  static std::pair<std::string, std::string> Session(const std::string& token = kToken) {
    return {"X-Swfhelper-Session", token};
  }

  // A GET as the signed-in page makes it.
  HttpAnswer Get(const std::string& path, HttpHeaders headers = {}) {
    headers.push_back(Session());
    return HttpRequest(port_, "GET", path, headers);
  }

  // A POST as the signed-in page makes it (its Origin, its session).
  HttpAnswer Post(const std::string& path, const std::string& body) {
    return HttpRequest(
        port_, "POST", path,
        {{"Origin", Origin()}, Session(), {"Content-Type", "application/x-www-form-urlencoded"}},
        body);
  }

  Json Exec(const std::string& line) {
    const HttpAnswer answer = Post("/exec", FormBody({{"line", line}}));
    EXPECT_TRUE(answer.received);
    if (!answer.received) return Json();
    EXPECT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.Header("cache-control"), "no-store");
    return Json::parse(answer.body);
  }

  static inline const std::string kToken = std::string(31, 'a') + "b";
  TempTree tree_;
  std::function<void(ServerSettings&)> adjust_;  // changes to the settings Start() makes
  std::chrono::milliseconds silence_{std::chrono::minutes(5)};
  std::chrono::milliseconds after_close_{std::chrono::seconds(30)};
  std::unique_ptr<Platform> system_;
  std::unique_ptr<PlayServer> server_;
  std::future<void> running_;
  int port_ = 0;
};

// Runs the helper program itself on the list, as a shell would.
int RunHelper(const std::string& folder, const std::vector<std::string>& args) {
  // Everything the child needs is made before the fork: the server's threads may hold the
  // allocator's lock at that moment, and a child that allocates would wait for ever, holding
  // the copies of the server's open files (and their locks) it was forked with.
  std::string exe = SWFHELPER_EXE;
  std::vector<std::string> copies = args;
  std::vector<char*> argv = {exe.data()};
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(PlayServerTest, ServesTheSessionTheRuntimeAndTheFolder) {
  adjust_ = [](ServerSettings& settings) {
    settings.scores_folder = "/home/anna/Quiz/";
    settings.start_lines = "Film: /home/anna/Quiz/quiz.swf\n";
  };
  Start();
  tree_.Write("disk/Quiz/liste.txt", "&n1=x\r\n");
  tree_.Write("disk/Quizconfig.dat", "&k=v\r\n");
  tree_.Write("disk/Quiz/seite.html", "<script>fetch('/exec')</script>");
  const HttpAnswer session = Get("/session");
  EXPECT_EQ(session.status, 200);
  EXPECT_EQ(Json::parse(session.body),
            Json::parse(R"({"movie": "files/Quiz/quiz.swf", "base": "files/Quiz/",
                            "title": "quiz.swf", "swfVersion": 5, "width": 550, "height": 400,
                            "frameRate": 12.0, "network": false,
                            "scoresFolder": "/home/anna/Quiz/",
                            "startLines": "Film: /home/anna/Quiz/quiz.swf\n"})"));
  const std::string sandbox = "sandbox";
  const struct {
    std::string path;
    int status;
    std::string body;
    std::string type;
    std::string policy;  // Content-Security-Policy
  } cases[] = {
      {"/files/Quiz/liste.txt", 200, "&n1=x\r\n", "text/plain", sandbox},
      {"/files/Quizconfig.dat", 200, "&k=v\r\n", "application/octet-stream", sandbox},
      {"/files/Quiz/quiz.swf", 200, tree_.Read("disk/Quiz/quiz.swf"),
       "application/x-shockwave-flash", sandbox},
      // An HTML file of the folder never runs script under the server's origin.
      {"/files/Quiz/seite.html", 200, tree_.Read("disk/Quiz/seite.html"),
       "text/html; charset=utf-8", sandbox},
      {"/ruffle/ruffle.js", 200, "// runtime" + std::string(4000, ' '),
       "text/javascript; charset=utf-8", ""},
      {"/ruffle/core.wasm", 200, tree_.Read("runtime/core.wasm"), "application/wasm", ""},
      {"/page/heartbeat.js", 200, "", "text/javascript; charset=utf-8", ""},
      {"/ruffle/../disk/other.txt", 404, "", "", ""},
      {"/ruffle/.hidden", 404, "", "", ""},
      {"/files/Quiz/", 404, "", "", ""},
      {"/files/Quiz/%2e%2e%2fother.txt", 404, "", "", ""},
      {"/files/Quiz/../other.txt", 404, "", "", ""},
      {"/files/Quiz/up/other.txt", 404, "", "", ""},
      {"/files/other.txt", 404, "", "", ""},
      {"/page/index.html", 404, "", "", ""},
      {"/nothing", 404, "", "", ""},
      {"/" + kToken + "/session", 404, "", "", ""},
  };
  for (const auto& c : cases) {
    // As a browser asks; on the loopback interface compressing costs time and saves nothing.
    const HttpAnswer answer = Get(c.path, {{"Accept-Encoding", "gzip, deflate, br"}});
    ASSERT_TRUE(answer.received) << c.path;
    EXPECT_EQ(answer.Header("content-encoding"), "") << c.path;
    EXPECT_EQ(answer.status, c.status) << c.path << answer.body;
    EXPECT_EQ(answer.Header("cache-control"), "no-store") << c.path;
    EXPECT_EQ(answer.Header("x-content-type-options"), "nosniff") << c.path;
    EXPECT_EQ(answer.Header("referrer-policy"), "same-origin") << c.path;
    if (c.status == 200) {
      if (!c.body.empty()) {
        EXPECT_EQ(answer.body, c.body) << c.path;
      }
      EXPECT_EQ(answer.Header("content-type"), c.type) << c.path;
      EXPECT_EQ(answer.Header("content-security-policy"), c.policy) << c.path;
    } else {
      EXPECT_EQ(answer.body, "Nicht gefunden\n") << c.path;
    }
  }
}

// A projector's movie below a served root: the page's base is the movie's folder on the CD, so
// its relative URLs reach the rest of the CD, and the movie comes from memory, never from a file
// of its name in the folder.
TEST_F(PlayServerTest, AProjectorsMovieBelowTheRootComesFromMemory) {
  const std::string movie = MovieBytes({6, true, 640, 480, 25.0});
  adjust_ = [&](ServerSettings& settings) {
    settings.exec.places.movie_below = "flash dir";
    settings.movie_bytes = movie;
    settings.header = {6, true, 640, 480, 25};
  };
  tree_.Write("disk/Quiz/flash dir/quiz.swf", "a file standing in for the movie");
  tree_.Write("disk/Quiz/daten/fragen.txt", "&f1=Wer%3F");
  Start();
  const Json session = Json::parse(Get("/session").body);
  EXPECT_EQ(session["movie"], "files/Quiz/flash%20dir/quiz.swf");
  EXPECT_EQ(session["base"], "files/Quiz/flash%20dir/");
  const struct {
    std::string path;
    int status;
    std::string body;
  } cases[] = {
      {"/files/Quiz/flash%20dir/quiz.swf", 200, movie},
      {"/files/Quiz/daten/fragen.txt", 200, "&f1=Wer%3F"},
      {"/files/Quiz/flash%20dir/quiz.exe", 404, "Nicht gefunden\n"},
  };
  for (const auto& c : cases) {
    const HttpAnswer answer = Get(c.path);
    ASSERT_TRUE(answer.received) << c.path;
    EXPECT_EQ(answer.status, c.status) << c.path;
    EXPECT_EQ(answer.body, c.body) << c.path;
    if (c.status == 200) {
      EXPECT_EQ(answer.Header("content-security-policy"), "sandbox") << c.path;
      EXPECT_EQ(answer.Header("cache-control"), "no-store") << c.path;
    }
  }
  EXPECT_EQ(HttpRequest(port_, "GET", "/files/Quiz/flash%20dir/quiz.swf").status, 403);
}

// The page is served to anyone and sets no cookie; every request that reads or writes needs the
// session header with the token. Cookies count for nothing: another server on 127.0.0.1 is sent
// the host's cookies whatever its port, and may set its own (to sign the page out, or in as
// itself). The page carries its policies.
TEST_F(PlayServerTest, TheSessionHeaderSignsInAndCookiesCountForNothing) {
  Start();
  const HttpAnswer page = HttpRequest(port_, "GET", "/");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.Header("set-cookie"), "");
  EXPECT_EQ(page.Header("cross-origin-opener-policy"), "same-origin");
  EXPECT_NE(page.body.find("<script src=\"/page/play.js\""), std::string::npos);
  const std::string policy = page.Header("content-security-policy");
  for (const std::string part :
       {"default-src 'none'", "script-src 'self' 'wasm-unsafe-eval';", "connect-src 'self';",
        "frame-ancestors 'none'", "form-action 'none'"}) {
    EXPECT_NE(policy.find(part), std::string::npos) << part << " in " << policy;
  }
  EXPECT_EQ(policy.find("unsafe-eval'"), policy.find("wasm-unsafe-eval'") + 5) << policy;
  EXPECT_EQ(policy.find("http:"), std::string::npos) << policy;
  // The token in a path signs nothing in either.
  const HttpAnswer token_path = HttpRequest(port_, "GET", "/" + kToken + "/");
  EXPECT_EQ(token_path.status, 404);
  EXPECT_EQ(token_path.Header("set-cookie"), "");

  const auto before = tree_.Snapshot();
  const std::string port = std::to_string(port_);
  const std::string old_cookie = "swfhelper-" + port + "=" + kToken;
  const struct {
    std::string what;
    HttpHeaders headers;
    int status;
  } cases[] = {
      {"nothing", {}, 403},
      {"the token as the page's old cookie", {{"Cookie", old_cookie}}, 403},
      {"the token as cookies of every kind",
       {{"Cookie", "a=" + kToken + "; " + old_cookie + "; X-Swfhelper-Session=" + kToken}},
       403},
      {"a wrong token", {Session(std::string(32, 'a'))}, 403},
      {"a token of one letter less", {Session(kToken.substr(1))}, 403},
      {"the token and more", {Session(kToken + "a")}, 403},
      {"the token in another header", {{"X-Swfhelper-Token", kToken}}, 403},
      {"the cookie's line in the header", {Session(old_cookie)}, 403},
      {"the session", {Session()}, 200},
      // What another server set for 127.0.0.1 and the browser sends along changes nothing.
      {"the session beside a cookie signing out",
       {Session(), {"Cookie", "swfhelper-" + port + "=0; " + old_cookie}},
       200},
      {"the session beside cookies of every name", {{"Cookie", "a=b; c=d"}, Session()}, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(HttpRequest(port_, "GET", "/session", c.headers).status, c.status);
    EXPECT_EQ(HttpRequest(port_, "GET", "/files/Quiz/quiz.swf", c.headers).status, c.status);
    HttpHeaders post = c.headers;
    post.emplace_back("Origin", Origin());
    post.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    const HttpAnswer exec =
        HttpRequest(port_, "POST", "/exec", post,
                    FormBody({{"line", "swfhelper.exe\ths_eintrag\t/liste.txt\tAnna\t5"}}));
    EXPECT_EQ(exec.status, c.status) << exec.body;
    if (c.status != 200) {
      EXPECT_EQ(tree_.Snapshot(), before);
    }
  }
  const std::string list = tree_.Read("disk/Quiz/liste.txt");
  EXPECT_EQ(list.find("&n1=Anna&p1=5&"), 0u) << list;
}

// A movie's getURL of a file of its folder opens a tab of its own, whose navigation carries no
// session header: the page asks, with its session, for a ticket that opens that one file once,
// within a minute, and the tab opens "/open/<ticket>/<path>" without any header. The answer is the
// folder file's, with its policy.
TEST_F(PlayServerTest, ATicketOpensOneFileOnceInATabOfItsOwn) {
  std::atomic<int64_t> now_ms{0};
  adjust_ = [&](ServerSettings& settings) {
    settings.clock = [&] {
      return std::chrono::steady_clock::time_point(std::chrono::milliseconds(now_ms.load()));
    };
  };
  const std::string help = "<!doctype html><p>Hilfe</p><script>fetch('/exec')</script>";
  tree_.Write("disk/Quiz/hilfe.html", help);
  tree_.Write("disk/Quiz/teil 2/start.html", "zweiter Teil");
  tree_.Write("disk/Quiz/liste.txt", "&n1=x\r\n");
  Start();
  const auto ticket = [&](const std::string& path, HttpHeaders headers) {
    headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    return HttpRequest(port_, "POST", "/open", headers, FormBody({{"path", path}}));
  };
  const HttpHeaders page = {{"Origin", Origin()}, Session()};
  // The address the page opens; empty when no ticket was given.
  const auto issue = [&](const std::string& path) -> std::string {
    const HttpAnswer answer = ticket(path, page);
    EXPECT_EQ(answer.status, 200) << path << ": " << answer.body;
    if (answer.status != 200) return "";
    EXPECT_EQ(answer.Header("content-type"), "application/json");
    return Json::parse(answer.body)["url"].get<std::string>();
  };
  // A tab's navigation: no session, no Origin.
  const auto open = [&](const std::string& url) { return HttpRequest(port_, "GET", url); };

  const std::string url = issue("/files/Quiz/hilfe.html");
  ASSERT_EQ(url.size(), std::string("/open//Quiz/hilfe.html").size() + 32) << url;
  EXPECT_EQ(url.substr(0, 6), "/open/");
  EXPECT_EQ(url.substr(6, 32).find_first_not_of("0123456789abcdef"), std::string::npos) << url;
  EXPECT_EQ(url.substr(38), "/Quiz/hilfe.html");
  const std::string ticket_id = url.substr(6, 32);
  EXPECT_NE(ticket_id, kToken);
  // The ticket is no session.
  EXPECT_EQ(HttpRequest(port_, "GET", "/files/Quiz/hilfe.html", {Session(ticket_id)}).status, 403);
  now_ms += 59'000;
  const HttpAnswer first = open(url);
  EXPECT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.body, help);
  EXPECT_EQ(first.Header("content-type"), "text/html; charset=utf-8");
  EXPECT_EQ(first.Header("content-security-policy"), "sandbox");
  EXPECT_EQ(first.Header("cache-control"), "no-store");
  EXPECT_EQ(first.Header("x-content-type-options"), "nosniff");
  EXPECT_EQ(first.Header("cross-origin-resource-policy"), "same-origin");
  EXPECT_EQ(first.Header("set-cookie"), "");
  // Once only: a reload of the tab, or anyone who saw the address, gets nothing.
  const HttpAnswer second = open(url);
  EXPECT_EQ(second.status, 410);
  EXPECT_EQ(second.body.find("Hilfe"), std::string::npos) << second.body;
  EXPECT_EQ(open(url).status, 410);

  // A name with a blank, below a folder, with a query the tab keeps (the server reads none).
  const std::string part2 = issue("/files/Quiz/teil%202/start.html");
  EXPECT_EQ(part2.substr(38), "/Quiz/teil%202/start.html");
  EXPECT_EQ(open(part2 + "?seite=1").body, "zweiter Teil");

  const struct {
    std::string what;
    std::string asked;  // what the tab asks for; "*" stands for the ticket
    int64_t after_ms;
  } refused[] = {
      {"after its minute", "/open/*/Quiz/hilfe.html", 60'000},
      {"another file", "/open/*/Quiz/liste.txt", 0},
      {"the file in another spelling", "/open/*/Quiz/HILFE.html", 0},
      {"leaving the folder", "/open/*/Quiz/../other.txt", 0},
      {"the ticket without the path", "/open/*", 0},
      {"a ticket never issued", "/open/" + std::string(32, '0') + "/Quiz/hilfe.html", 0},
      {"the session's token as a ticket", "/open/" + kToken + "/Quiz/hilfe.html", 0},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    const std::string issued = issue("/files/Quiz/hilfe.html");
    ASSERT_FALSE(issued.empty());
    std::string asked = c.asked;
    if (const size_t star = asked.find('*'); star != std::string::npos) {
      asked.replace(star, 1, issued.substr(6, 32));
    }
    now_ms += c.after_ms;
    const HttpAnswer answer = open(asked);
    EXPECT_EQ(answer.status, 410) << answer.body;
    EXPECT_EQ(answer.body.find("Hilfe"), std::string::npos);
    EXPECT_EQ(answer.body.find("&n1"), std::string::npos);
    // A ticket that was asked for is spent, whatever the answer; one left alone still opens.
    const HttpAnswer afterwards = open(issued);
    if (asked.substr(6, 32) == issued.substr(6, 32)) {
      EXPECT_EQ(afterwards.status, 410);
    } else {
      EXPECT_EQ(afterwards.status, 200);
    }
  }

  // Only the signed-in page gets a ticket, and only for a file the page itself could load.
  const struct {
    std::string what;
    std::string path;
    HttpHeaders headers;
    int status;
  } asks[] = {
      {"no session", "/files/Quiz/hilfe.html", {{"Origin", Origin()}}, 403},
      {"a wrong session",
       "/files/Quiz/hilfe.html",
       {{"Origin", Origin()}, Session(std::string(32, 'a'))},
       403},
      {"no Origin", "/files/Quiz/hilfe.html", {Session()}, 403},
      {"a foreign Origin",
       "/files/Quiz/hilfe.html",
       {{"Origin", "http://127.0.0.1:1"}, Session()},
       403},
      {"a missing file", "/files/Quiz/fehlt.html", page, 404},
      {"a file outside the folder", "/files/other.txt", page, 404},
      {"leaving the folder", "/files/Quiz/../other.txt", page, 404},
      {"no file of the folder", "/session", page, 400},
      {"with a query", "/files/Quiz/hilfe.html?x=1", page, 400},
      {"with a fragment", "/files/Quiz/hilfe.html#oben", page, 400},
  };
  for (const auto& c : asks) {
    SCOPED_TRACE(c.what);
    const HttpAnswer answer = ticket(c.path, c.headers);
    EXPECT_EQ(answer.status, c.status) << answer.body;
    EXPECT_EQ(answer.body.find("/open/"), std::string::npos) << answer.body;
  }
  EXPECT_EQ(HttpRequest(port_, "GET", "/open", {Session()}).status, 405);
  EXPECT_EQ(ticket("", page).status, 400);

  // Tickets never used stay bounded: the oldest of many is dropped.
  const std::string oldest = issue("/files/Quiz/hilfe.html");
  std::string newest;
  for (int i = 0; i < 100; ++i) newest = issue("/files/Quiz/liste.txt");
  EXPECT_EQ(open(oldest).status, 410);
  EXPECT_EQ(open(newest).body, "&n1=x\r\n");
}

// --network lets the page load pictures, sounds and data from other hosts; script still comes only
// from the server. The session tells the page, which then asks before it opens a movie's link.
TEST_F(PlayServerTest, NetworkWidensWhatThePageMayLoadButNotItsScript) {
  Start(5, "", true);
  EXPECT_EQ(Json::parse(Get("/session").body)["network"], true);
  const std::string policy = HttpRequest(port_, "GET", "/").Header("content-security-policy");
  for (const std::string part :
       {"connect-src 'self' http: https:", "img-src 'self' data: blob: http: https:",
        "media-src 'self' data: blob: http: https:", "script-src 'self' 'wasm-unsafe-eval';",
        "frame-ancestors 'none'"}) {
    EXPECT_NE(policy.find(part), std::string::npos) << part << " in " << policy;
  }
}

TEST_F(PlayServerTest, RefusesRequestsFromAnyoneButItsPageAndWritesNothing) {
  Start();
  const auto before = tree_.Snapshot();
  const std::string line = "line=swfhelper.exe%09hs_eintrag%09%2Fliste.txt%09Anna%095";
  const std::pair<std::string, std::string> session = Session();
  const std::string port = std::to_string(port_);
  const struct {
    std::string what;
    std::string method;
    std::string path;
    HttpHeaders headers;
    std::string body;
    int status;
  } cases[] = {
      {"no session", "POST", "/exec", {{"Origin", Origin()}}, line, 403},
      {"token in the path", "POST", "/" + kToken + "/exec", {{"Origin", Origin()}}, line, 404},
      {"token as a query", "POST", "/exec?" + kToken, {{"Origin", Origin()}}, line, 403},
      {"wrong session",
       "POST",
       "/exec",
       {{"Origin", Origin()}, Session(std::string(32, 'a'))},
       line,
       403},
      {"foreign Host",
       "POST",
       "/exec",
       {{"Origin", Origin()}, session, {"Host", "evil.example:" + port}},
       line,
       403},
      {"Host without port", "GET", "/session", {session, {"Host", "127.0.0.1"}}, "", 403},
      {"localhost Host", "GET", "/session", {session, {"Host", "localhost:" + port}}, "", 403},
      {"foreign Origin", "POST", "/exec", {{"Origin", "http://evil.example"}, session}, line, 403},
      {"foreign Origin, GET", "GET", "/session", {{"Origin", "null"}, session}, "", 403},
      {"Origin of another port",
       "POST",
       "/exec",
       {{"Origin", "http://127.0.0.1:1"}, session},
       line,
       403},
      {"POST without Origin", "POST", "/exec", {session}, line, 403},
      {"oversized body",
       "POST",
       "/exec",
       {{"Origin", Origin()}, session},
       line + "&pad=" + std::string(70000, 'x'),
       413},
      {"PUT", "PUT", "/exec", {{"Origin", Origin()}, session}, line, 405},
      {"DELETE", "DELETE", "/files/Quiz/quiz.swf", {session}, "", 405},
      {"GET of exec", "GET", "/exec?" + line, {session}, "", 405},
      {"POST to a file",
       "POST",
       "/files/Quiz/liste.txt",
       {{"Origin", Origin()}, session},
       line,
       405},
      {"exec without its field", "POST", "/exec", {{"Origin", Origin()}, session}, "lines=x", 400},
  };
  for (const auto& c : cases) {
    HttpHeaders headers = c.headers;
    if (!c.body.empty()) headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    const HttpAnswer answer = HttpRequest(port_, c.method, c.path, headers, c.body);
    EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body;
  }
  EXPECT_EQ(tree_.Snapshot(), before);
  // The same request with the session and its Origin does write.
  EXPECT_EQ(Exec("swfhelper.exe\ths_eintrag\t/liste.txt\tAnna\t5")["exitCode"], 0);
  EXPECT_NE(tree_.Snapshot(), before);
}

TEST_F(PlayServerTest, BackupRoutesAreGuardedAsExecAndWriteNothingWhenRefused) {
  Start();
  const auto before = tree_.Snapshot();
  const std::string backup = FormBody(
      {{"backup", R"({"format": "swfhelper-backup", "version": 2, "folder": "", "files": [)"
                  R"({"name": "/liste.txt", "codepage": "utf-8", "lines": ["&a=1"]}]})"}});
  const std::pair<std::string, std::string> session = Session();
  const struct {
    std::string what;
    std::string method;
    std::string path;
    HttpHeaders headers;
    std::string body;
    int status;
  } cases[] = {
      {"restore without session", "POST", "/restore", {{"Origin", Origin()}}, backup, 403},
      {"restore, wrong session",
       "POST",
       "/restore",
       {{"Origin", Origin()}, Session(std::string(32, 'a'))},
       backup,
       403},
      {"restore, foreign Origin",
       "POST",
       "/restore",
       {{"Origin", "http://evil.example"}, session},
       backup,
       403},
      {"restore without Origin", "POST", "/restore", {session}, backup, 403},
      {"restore, oversized",
       "POST",
       "/restore",
       {{"Origin", Origin()}, session},
       backup + "&pad=" + std::string(70000, 'x'),
       413},
      {"GET of restore", "GET", "/restore", {session}, "", 405},
      {"restore without its field",
       "POST",
       "/restore",
       {{"Origin", Origin()}, session},
       "x=1",
       400},
      {"restore of no backup",
       "POST",
       "/restore",
       {{"Origin", Origin()}, session},
       FormBody({{"backup", "&n1=Anna"}}),
       400},
      {"backup without session", "GET", "/backup", {}, "", 403},
      {"backup, foreign Origin", "GET", "/backup", {{"Origin", "null"}, session}, "", 403},
      {"POST to backup", "POST", "/backup", {{"Origin", Origin()}, session}, backup, 405},
  };
  for (const auto& c : cases) {
    HttpHeaders headers = c.headers;
    if (!c.body.empty()) headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    const HttpAnswer answer = HttpRequest(port_, c.method, c.path, headers, c.body);
    EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body;
    EXPECT_EQ(answer.body.find("&a=1"), std::string::npos) << c.what;
  }
  EXPECT_EQ(Json::parse(Post("/restore", FormBody({{"backup", "kein Backup"}})).body)["error"],
            "Die Datei ist keine Sicherung von swfhelper.");
  EXPECT_EQ(tree_.Snapshot(), before);
  // The same request with the session and its Origin does write.
  EXPECT_EQ(Post("/restore", backup).status, 200);
  EXPECT_EQ(tree_.Read("disk/Quiz/liste.txt"), "&a=1");
}

TEST_F(PlayServerTest, SavesTheGamesListsAndMergesABackupBackAsExecsWrite) {
  Start(8);
  tree_.Write("disk/Quiz/fragen.txt", "&frage1=Wer?");  // variable text, but no list
  tree_.Write("disk/Quiz/.versteckt.txt", "&a=1");
  tree_.Write("disk/Quiz/daten/bild.gif", "GIF89a");
  EXPECT_EQ(Exec("swfhelper.exe\ths_eintrag\t\\liste.txt\tAnna\t420")["exitCode"], 0);
  EXPECT_EQ(Exec("swfhelper.exe\ths2_eintrag\t\\daten\\zeit.txt\tBen\t3\t95")["exitCode"], 0);
  EXPECT_EQ(Exec("swfhelper.exe\tconfig\tton\tan")["exitCode"], 0);
  EXPECT_EQ(Exec("swfhelper.exe\tconfig\tstufe\t2")["exitCode"], 0);
  const HttpAnswer saved = Get("/backup");
  ASSERT_EQ(saved.status, 200);
  EXPECT_EQ(saved.Header("cache-control"), "no-store");
  const Json backup = Json::parse(saved.body);
  EXPECT_EQ(backup["format"], "swfhelper-backup");
  EXPECT_EQ(backup["from"], "swfhelper-play");
  std::vector<std::string> names;
  for (const Json& file : backup["files"]) names.push_back(file["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"config.dat", "/daten/zeit.txt", "/liste.txt"}));
  const std::string list = tree_.Read("disk/Quiz/liste.txt");

  // Meanwhile another result and another setting; then the backup is loaded back, with files
  // the helper never writes and a note that differs.
  EXPECT_EQ(Exec("swfhelper.exe\ths_reset\t\\liste.txt")["exitCode"], 0);
  EXPECT_EQ(Exec("swfhelper.exe\ths_eintrag\t\\liste.txt\tCem\t500")["exitCode"], 0);
  tree_.Write("disk/Quizconfig.dat", "&ton=aus");
  Json loaded = backup;
  loaded["files"].push_back(
      {{"name", "/../other.txt"}, {"codepage", "utf-8"}, {"lines", {"&x=1"}}});
  loaded["files"].push_back({{"name", "/quiz.swf"}, {"codepage", "utf-8"}, {"lines", {"&x=1"}}});
  loaded["files"].push_back(
      {{"name", "/up/other.txt"}, {"codepage", "utf-8"}, {"lines", {"&x=1"}}});
  loaded["files"].push_back(
      {{"name", "/fragen.txt"}, {"codepage", "utf-8"}, {"lines", {"&frage1=Wo?"}}});
  const auto restore = [&](bool replace) {
    std::vector<std::pair<std::string, std::string>> fields = {{"backup", loaded.dump()}};
    if (replace) fields.emplace_back("replace", "1");
    const HttpAnswer answer = Post("/restore", FormBody(fields));
    EXPECT_EQ(answer.status, 200) << answer.body;
    return Json::parse(answer.body);
  };
  const Json first = restore(false);
  EXPECT_EQ(first["written"], Json::parse(R"(["config.dat", "/liste.txt"])"));
  EXPECT_EQ(first["merged"], Json::parse(R"(["config.dat", "/liste.txt"])"));
  EXPECT_EQ(first["kept"], Json::parse(R"(["/fragen.txt"])"));
  EXPECT_EQ(first["refused"],
            Json::parse(R"([{"name": "/../other.txt", "reason": "Ungültiger Dateiname."},
                           {"name": "/quiz.swf", "reason": "Dateizugriff verweigert."},
                           {"name": "/up/other.txt", "reason": "Ungültiger Dateiname."}])"));
  const std::string merged = tree_.Read("disk/Quiz/liste.txt");
  const ScoreTable places = ParseList(merged, SimpleLayout());
  EXPECT_EQ(places[1].Name + " " + std::to_string(places[1].Points), "Cem 500");
  EXPECT_EQ(places[2].Name + " " + std::to_string(places[2].Points), "Anna 420");
  EXPECT_TRUE(IsEmptySlot(places[3]));
  EXPECT_NE(list, merged);
  EXPECT_EQ(tree_.Read("disk/Quizconfig.dat"), "&ton=aus&stufe=2");  // its value kept
  EXPECT_EQ(tree_.Read("disk/Quiz/fragen.txt"), "&frage1=Wer?");
  EXPECT_EQ(tree_.Read("disk/other.txt"), "secret");
  // Loaded again: nothing twice; with "replace", the differing file is the backup's.
  const Json second = restore(true);
  EXPECT_EQ(second["written"], Json::parse(R"(["/fragen.txt"])"));
  EXPECT_EQ(tree_.Read("disk/Quiz/liste.txt"), merged);
  EXPECT_EQ(tree_.Read("disk/Quiz/fragen.txt"), "&frage1=Wo?");
}

TEST_F(PlayServerTest, ListNamesLeavingTheFolderAreRefusedAndNothingIsWritten) {
  Start();
  const auto before = tree_.Snapshot();
  for (const std::string name : {"\\..\\x.txt", "/../other.txt", "C:\\x.txt", "\\up\\other.txt",
                                 "\\up\\new.txt", "sub\\x.txt", "\\.quiz.swf.swfhelper-lock"}) {
    for (const std::string command : {"hs_eintrag", "hs_reset", "hs2_eintrag", "hs_check"}) {
      const Json answer = Exec("swfhelper.exe\t" + command + "\t" + name + "\tAnna\t5");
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
  for (const int version : {5, 8}) {
    SCOPED_TRACE(version);
    Start(version);
    EXPECT_EQ(Exec("swfhelper.exe\ths_reset\t\\liste.txt")["exitCode"], 0);
    EXPECT_EQ(Exec("C:\\Quiz\\SWFHELPER.EXE\ths_eintrag\t\\liste.txt\t" + juergen + "\t420"),
              Json::parse(R"({"ran": true, "exitCode": 0, "box": null, "notice": null})"));
    EXPECT_EQ(Exec("quiz.exe hs_eintrag \\liste.txt \"Anna Maria\" 5")["exitCode"], 0);
    EXPECT_EQ(Exec("swfhelper config farbe gr\xC3\xBCn")["exitCode"], 0);
    const std::string name = version <= 5 ? "J\xFCrgen Maria" : juergen;
    const std::string green = version <= 5 ? "gr\xFCn" : "gr\xC3\xBCn";
    const std::string list = tree_.Read("disk/Quiz/liste.txt");
    EXPECT_EQ(list.find("&n1=" + name + "&p1=420&"), 0u) << list;
    EXPECT_NE(list.find("\r\n&n2=Anna Maria&p2=5&"), std::string::npos) << list;
    EXPECT_EQ(tree_.Read("disk/Quizconfig.dat"), "&farbe=" + green);
    EXPECT_EQ(Get("/files/Quiz/liste.txt").body, list);

    // A bad number: the helper's German message, with the text as typed, nothing changed.
    const Json bad = Exec("swfhelper.exe\ths_eintrag\t\\liste.txt\tX\tgr\xC3\xBCn");
    EXPECT_EQ(bad["exitCode"], 1);
    EXPECT_EQ(bad["box"]["text"], "'gr\xC3\xBCn' ist kein g\xC3\xBCltiger Integerwert.");
    EXPECT_EQ(bad["box"]["title"], "swfhelper");
    EXPECT_EQ(tree_.Read("disk/Quiz/liste.txt"), list);
    Stop();
  }
}

// The exec line as browsers send a form (URLSearchParams: "+" for a blank, "%09" for a TAB),
// read by the library's form reader; a field sent twice counts once, a body of another type has
// no field.
TEST_F(PlayServerTest, ReadsTheExecLineAsTheBrowserSendsTheForm) {
  Start();
  const struct {
    std::string what;
    std::string body;
    std::string type;
    int status;
  } cases[] = {
      {"blanks as +", "line=swfhelper.exe%09hs_eintrag%09%5Cliste.txt%09Anna+Maria%095", "", 200},
      {"a second line ignored",
       "line=swfhelper.exe%09hs_eintrag%09%5Cliste.txt%09Bert%094&line=swfhelper.exe%09hs_reset%09"
       "%5Cliste.txt",
       "", 200},
      {"no line", "zeile=swfhelper.exe%09hs_reset%09%5Cliste.txt", "", 400},
      {"another type", "line=swfhelper.exe%09hs_reset%09%5Cliste.txt", "text/plain", 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string type = c.type.empty() ? "application/x-www-form-urlencoded" : c.type;
    const HttpAnswer answer = HttpRequest(
        port_, "POST", "/exec", {{"Origin", Origin()}, Session(), {"Content-Type", type}}, c.body);
    EXPECT_EQ(answer.status, c.status) << answer.body;
  }
  const std::string list = tree_.Read("disk/Quiz/liste.txt");
  EXPECT_EQ(list.find("&n1=Anna Maria&p1=5&"), 0u) << list;
  EXPECT_NE(list.find("\r\n&n2=Bert&p2=4&"), std::string::npos) << list;
}

TEST_F(PlayServerTest, OtherProgramsAndBatchFilesAreNotRun) {
  Start();
  const auto before = tree_.Snapshot();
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
  ASSERT_EQ(RunHelper(folder, {"hs_reset", "/liste.txt"}), 0);
  ASSERT_EQ(RunHelper(folder, {"hs_eintrag", "/liste.txt", "Erste", "900"}), 0);
  ASSERT_EQ(RunHelper(folder, {"hs_eintrag", "/liste.txt", "Zweite", "800"}), 0);
  ASSERT_EQ(RunHelper(folder, {"config", "alt", "1"}), 0);
  chmod((tree_.root() + "/disk/Quiz").c_str(), 0555);
  const auto disk_before = tree_.Snapshot();
  ASSERT_TRUE(MakeFolders(tree_.root() + "/data/Quiz"));
  Start(5, tree_.root() + "/data");
  EXPECT_EQ(Exec("swfhelper.exe\ths_eintrag\t/liste.txt\tDritte\t850"),
            Json::parse(R"({"ran": true, "exitCode": 0, "box": null, "notice": null})"));
  EXPECT_EQ(Exec("swfhelper.exe\tconfig\tneu\t2")["exitCode"], 0);
  const std::string list = tree_.Read("data/Quiz/liste.txt");
  EXPECT_EQ(list.find("&n1=Erste&p1=900&"), 0u) << list;
  EXPECT_NE(list.find("\r\n&n2=Dritte&p2=850&"), std::string::npos) << list;
  EXPECT_NE(list.find("\r\n&n3=Zweite&p3=800&"), std::string::npos) << list;
  const std::string config = tree_.Read("data/Quizconfig.dat");
  EXPECT_NE(config.find("&alt=1"), std::string::npos) << config;
  EXPECT_NE(config.find("&neu=2"), std::string::npos) << config;
  EXPECT_EQ(Get("/files/Quiz/liste.txt").body, list);
  EXPECT_EQ(Get("/files/Quizconfig.dat").body, config);
  // The movie's side is as it was.
  auto disk_after = tree_.Snapshot();
  std::erase_if(disk_after, [](const auto& entry) { return entry.first.rfind("data", 0) == 0; });
  EXPECT_EQ(disk_after, disk_before);
}

TEST_F(PlayServerTest, KeepsServingThroughMalformedAndSlowRequests) {
  Start();
  const auto before = tree_.Snapshot();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  const std::string signed_in = "X-Swfhelper-Session: " + kToken + "\r\n";
  // Slow clients, each with an unfinished request.
  std::vector<int> slow;
  for (int i = 0; i < 40; ++i) slow.push_back(SendRaw(port_, "POST /exec HTTP/1.1\r\n"));
  const std::string malformed[] = {
      "\r\n\r\n",
      "GARBAGE\r\n\r\n",
      "GET\r\n\r\n",
      "GET / HTTP/9.9\r\n\r\n",
      "GET /session HTTP/1.1\r\n" + host + signed_in + std::string(20000, 'X') + "\r\n\r\n",
      "POST /exec HTTP/1.1\r\n" + host + signed_in + "Content-Length: -5\r\n\r\n",
      "POST /exec HTTP/1.1\r\n" + host + signed_in +
          "Transfer-Encoding: chunked\r\nOrigin: http://x\r\n\r\nzz\r\n",
      "POST /exec HTTP/1.1\r\n" + host + signed_in + "Content-Length: 99999999999\r\n\r\n",
      std::string("GET /\0\0\0 HTTP/1.1\r\n\r\n", 22),
      "GET /files/Quiz/%zz HTTP/1.1\r\n" + host + signed_in + "\r\n",
  };
  for (int round = 0; round < 4; ++round) {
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
      EXPECT_EQ(answer.find("HTTP/1.1 2"), std::string::npos) << answer;
    }
  }
  // While the slow ones still hold their connections, a good request is served.
  EXPECT_EQ(Get("/session").status, 200);
  EXPECT_EQ(Exec("swfhelper.exe\ths_reset\t/liste.txt")["exitCode"], 0);
  for (int fd : slow) close(fd);
  auto after = tree_.Snapshot();
  after.erase("disk/Quiz/liste.txt");
  after.erase("disk/Quiz/.liste.txt.swfhelper-lock");
  EXPECT_EQ(after, before);
}

// Many ranges in one request get the whole file once, never the file many times over.
TEST_F(PlayServerTest, ARequestForManyRangesGetsTheFileOnce) {
  Start();
  const std::string file = tree_.Read("runtime/ruffle.js");
  std::string ranges = "bytes=0-" + std::to_string(file.size() - 1);
  for (int i = 0; i < 1000; ++i) ranges += ",0-" + std::to_string(file.size() - 1);
  for (const std::string& path :
       {std::string("/ruffle/ruffle.js"), std::string("/files/Quiz/quiz.swf")}) {
    const HttpAnswer answer = Get(path, {{"Range", ranges}});
    ASSERT_TRUE(answer.received) << path;
    EXPECT_EQ(answer.status, 200) << path;
    EXPECT_EQ(answer.body, path[1] == 'r' ? file : tree_.Read("disk/Quiz/quiz.swf")) << path;
  }
}

// The resident memory of this process (the server runs in it), in bytes.
size_t ResidentBytes(const char* field = "VmRSS:") {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  size_t kib = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, field, std::strlen(field)) == 0)
      kib = std::strtoull(line + std::strlen(field), nullptr, 10);
  }
  std::fclose(status);
  return kib * 1024;
}

// Sends `start`, then `piece` again and again, up to `limit` bytes in all, until the server closes
// the connection; returns how many bytes it took.
size_t Flood(int port, const std::string& start, const std::string& piece, size_t limit) {
  const int fd = SendRaw(port, start);
  if (fd < 0) return limit;
  timeval wait{30, 0};  // a server that neither reads nor closes ends the flood too (and fails it)
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  size_t sent = start.size();
  while (sent < limit) {
    const ssize_t n = send(fd, piece.data(), piece.size(), MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  if (sent >= limit) sent = limit;
  close(fd);
  return sent;
}

// Floods of headers, one endless header line, bodies sent in chunks or announced too long: each
// ends with the connection closed long before it is read whole, and the server's memory stays
// bounded and drops back.
TEST_F(PlayServerTest, FloodsAndLongBodiesAreCutOffAndMemoryStaysBounded) {
  Start();
  constexpr size_t kFlood = 100u << 20;
  // What loopback sockets buffer between the two ends, and then some.
  constexpr size_t kAccepted = 32u << 20;
  const std::string head = "Host: 127.0.0.1:" + std::to_string(port_) +
                           "\r\nX-Swfhelper-Session: " + kToken + "\r\nOrigin: " + Origin() +
                           "\r\n";
  const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
  const struct {
    std::string what;
    std::string start;
    std::string piece;
  } cases[] = {
      {"4 KB header lines", "GET /session HTTP/1.1\r\n" + head,
       "X-Pad: " + std::string(4096, 'p') + "\r\n"},
      {"one long header line",
       "GET /session HTTP/1.1\r\n" + head + "X-Long: ", std::string(65536, 'l')},
      {"a long request line", "GET /files/", std::string(65536, 'u')},
      {"a chunked exec body",
       "POST /exec HTTP/1.1\r\n" + head + "Transfer-Encoding: chunked\r\n\r\n", chunk},
      {"an announced long exec body",
       "POST /exec HTTP/1.1\r\n" + head + "Content-Length: " + std::to_string(kFlood) + "\r\n\r\n",
       std::string(65536, 'b')},
  };
  const size_t before = ResidentBytes();
  for (const auto& c : cases) {
    EXPECT_LT(Flood(port_, c.start, c.piece, kFlood), kAccepted) << c.what;
  }
  // Several at once.
  std::vector<std::future<size_t>> floods;
  for (int i = 0; i < 8; ++i) {
    floods.push_back(std::async(std::launch::async, [&, i] {
      const auto& c = cases[i % std::size(cases)];
      return Flood(port_, c.start, c.piece, kFlood);
    }));
  }
  for (auto& flood : floods) EXPECT_LT(flood.get(), kAccepted);
  const size_t peak = ResidentBytes("VmHWM:");
  EXPECT_LT(peak, before + (48u << 20)) << "before " << before;
  EXPECT_EQ(Exec("swfhelper.exe\ths_reset\t/liste.txt")["exitCode"], 0);
  EXPECT_LT(ResidentBytes(), before + (16u << 20)) << "before " << before;
}

// 500 connections from another process, half of them idle and half sending a header line now
// and then: the page still loads and every exec is answered before its client gives up after
// a second.
TEST_F(PlayServerTest, FiveHundredSlowAndIdleConnectionsDoNotHoldUpThePage) {
  Start();
  const std::string script = R"(
import socket, sys, time
port = int(sys.argv[1])
held = []
for i in range(500):
    s = socket.create_connection(("127.0.0.1", port))
    if i % 2:
        s.sendall(b"POST /exec HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n" % port)
    held.append(s)
print("ready", flush=True)
end = time.monotonic() + 90
while time.monotonic() < end:
    if sys.stdin.readable() and __import__("select").select([sys.stdin], [], [], 1)[0]:
        break
    for s in held[1::2]:
        try:
            s.sendall(b"X-Slow: 1\r\n")
        except OSError:
            pass
)";
  int to_child[2];
  int from_child[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(from_child), 0);
  const std::string port = std::to_string(port_);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(to_child[0], 0);
    dup2(from_child[1], 1);
    close(to_child[1]);
    close(from_child[0]);
    execl("/usr/bin/python3", "python3", "-c", script.c_str(), port.c_str(), nullptr);
    _exit(127);
  }
  close(to_child[0]);
  close(from_child[1]);
  std::string said;
  char buffer[64];
  for (ssize_t got; said.find("ready\n") == std::string::npos &&
                    (got = read(from_child[0], buffer, sizeof buffer)) > 0;) {
    said.append(buffer, static_cast<size_t>(got));
  }
  ASSERT_NE(said.find("ready\n"), std::string::npos) << said;

  EXPECT_EQ(Get("/ruffle/core.wasm").status, 200);
  EXPECT_EQ(Get("/session").status, 200);
  // Execs one after another, each given up after one second without an answer; on a busy
  // machine a few may be late, but answers must keep coming.
  int answered = 0;
  int late = 0;
  for (int i = 0; answered < 10 && i < 60; ++i) {
    const HttpAnswer answer = HttpRequest(
        port_, "POST", "/exec",
        {{"Origin", Origin()}, Session(), {"Content-Type", "application/x-www-form-urlencoded"}},
        FormBody({{"line", "swfhelper.exe\ths_eintrag\t/liste.txt\tA\t" + std::to_string(i)}}),
        1000);
    if (answer.received && answer.status == 200) {
      ++answered;
    } else {
      ++late;
    }
  }
  EXPECT_EQ(answered, 10) << late << " execs unanswered within a second";
  close(to_child[1]);
  close(from_child[0]);
  int status = 0;
  waitpid(pid, &status, 0);
}

TEST_F(PlayServerTest, APortAlreadyTakenIsNotSharedWithAnotherServer) {
  Start();
  ServerSettings settings;
  settings.token = kToken;
  PlayServer second(settings, *system_);
  BindError error = BindError::kNone;
  EXPECT_EQ(second.Bind(port_, error), -1);
  EXPECT_EQ(error, BindError::kPortTaken);
  // A port held by any other program's socket too.
  const int other = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(other, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(other, 1), 0);
  ASSERT_EQ(getsockname(other, reinterpret_cast<sockaddr*>(&address), &length), 0);
  PlayServer third(settings, *system_);
  EXPECT_EQ(third.Bind(ntohs(address.sin_port), error), -1);
  EXPECT_EQ(error, BindError::kPortTaken);
  close(other);
  // The first one still answers every request itself.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Get("/session").status, 200);
}

// The list keeps 100 places: two pages enter 45 results each and the helper run from a shell 10,
// all at once, every result with its own points, so that every one of them must be kept.
TEST_F(PlayServerTest, TwoPagesAndTheHelperAtOnceLoseNothing) {
  Start();
  const std::string folder = tree_.root() + "/disk/Quiz";
  constexpr int kPerPage = 45;
  constexpr int kShell = 10;
  const auto page = [this](char who, int base) {
    int failures = 0;
    for (int i = 0; i < kPerPage; ++i) {
      const std::string line = std::string("swfhelper.exe\ths_eintrag\t/liste.txt\t") + who +
                               std::to_string(i) + "\t" + std::to_string(base + i);
      const HttpAnswer answer = Post("/exec", FormBody({{"line", line}}));
      if (answer.status != 200 || Json::parse(answer.body)["exitCode"] != 0) ++failures;
    }
    return failures;
  };
  auto first = std::async(std::launch::async, page, 'A', 1000);
  auto second = std::async(std::launch::async, page, 'B', 2000);
  auto shell = std::async(std::launch::async, [&] {
    int failures = 0;
    for (int i = 0; i < kShell; ++i) {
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

TEST_F(PlayServerTest, EndsOnQuitAndWhenThePagesAreDone) {
  Start();
  const HttpAnswer quit = Post("/quit", "");
  EXPECT_EQ(quit.status, 204);
  ASSERT_TRUE(Ended());
  EXPECT_EQ(server_->EndReason(), "Der Film hat das Programm beendet.");
  server_.reset();

  // Every page said it was closed, and none came back.
  after_close_ = std::chrono::milliseconds(300);
  Start();
  EXPECT_EQ(Post("/heartbeat", "page=eins").status, 204);
  EXPECT_EQ(Post("/heartbeat", "page=zwei").status, 204);
  EXPECT_EQ(Post("/closed", "page=eins").status, 204);
  EXPECT_EQ(Post("/closed", "page=zwei").status, 204);
  ASSERT_TRUE(Ended());
  EXPECT_EQ(server_->EndReason(), "Keine Seite mehr offen.");
  server_.reset();

  // A page that vanished without a word: a long silence.
  silence_ = std::chrono::milliseconds(300);
  Start();
  EXPECT_EQ(Post("/heartbeat", "page=eins").status, 204);
  EXPECT_EQ(Post("/heartbeat", "").status, 400);
  ASSERT_TRUE(Ended());
  EXPECT_EQ(server_->EndReason(), "Keine Seite mehr offen.");
  server_.reset();
}

// Told to end (Ctrl+C), the server answers each open page's next heartbeat that the program
// ended, then ends; the page that quits is not waited for; a page that never comes back is
// waited for no longer than the grace, and a second Stop() does not wait at all.
TEST_F(PlayServerTest, TellsTheOpenPagesThatTheProgramEnded) {
  const auto grace = [this](std::chrono::milliseconds time) {
    adjust_ = [time](ServerSettings& settings) { settings.ending_grace = time; };
  };
  grace(std::chrono::minutes(5));
  Start();
  EXPECT_EQ(Post("/heartbeat", "page=eins").status, 204);
  EXPECT_EQ(Post("/heartbeat", "page=zwei").status, 204);
  server_->Stop("Beendet.");
  const HttpAnswer first = Post("/heartbeat", "page=eins");
  EXPECT_EQ(first.status, kEndedStatus);
  EXPECT_EQ(first.body, "Das Programm wurde beendet.\n");
  EXPECT_EQ(Post("/heartbeat", "page=zwei").status, kEndedStatus);
  ASSERT_TRUE(Ended());
  EXPECT_EQ(server_->EndReason(), "Beendet.");
  server_.reset();

  Start();
  EXPECT_EQ(Post("/heartbeat", "page=eins").status, 204);
  EXPECT_EQ(Post("/heartbeat", "page=zwei").status, 204);
  EXPECT_EQ(Post("/quit", "page=eins").status, 204);
  EXPECT_EQ(Post("/heartbeat", "page=zwei").status, kEndedStatus);
  ASSERT_TRUE(Ended());
  EXPECT_EQ(server_->EndReason(), "Der Film hat das Programm beendet.");
  server_.reset();

  Start();
  EXPECT_EQ(Post("/heartbeat", "page=eins").status, 204);
  server_->Stop("Beendet.");
  server_->Stop("Beendet.");
  ASSERT_TRUE(Ended());
  server_.reset();

  grace(std::chrono::milliseconds(300));
  Start();
  EXPECT_EQ(Post("/heartbeat", "page=eins").status, 204);
  server_->Stop("Beendet.");
  ASSERT_TRUE(Ended());
  server_.reset();
}

// The page's title names what the user opened (a projector, a folder), not the movie inside.
TEST_F(PlayServerTest, TheSessionsTitleIsWhatTheUserOpened) {
  adjust_ = [](ServerSettings& settings) { settings.title = "QUIZ.EXE"; };
  Start();
  const HttpAnswer session = Get("/session");
  ASSERT_EQ(session.status, 200);
  EXPECT_EQ(Json::parse(session.body)["title"], "QUIZ.EXE");
}

}  // namespace
}  // namespace swf::play
