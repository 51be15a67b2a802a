// swfhelper-play: plays a Flash movie in the browser and carries out its calls to swfhelper.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <thread>

#include "platform/failure.h"
#include "play/files/places.h"
#include "play/http/server.h"
#include "play/start/error_page.h"
#include "play/start/launch_page.h"
#include "play/start/options.h"
#include "play/start/runtime_folder.h"
#include "play/start/setup.h"
#include "play/start/where_files.h"

extern char** environ;

namespace {

using namespace swf::play;

// Started from the desktop file (--desktop): no terminal shows stderr.
bool desktop_start = false;

// Runs `program` with `args`, its input and output on /dev/null; true when it ran and exited 0.
bool RunQuietly(const std::string& program, const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = 0;
  const bool started =
      posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  return started && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

#ifdef __APPLE__
const char kOpener[] = "open";
#else
const char kOpener[] = "xdg-open";
#endif

// Shows `text` where a user without a terminal sees it: a page in the browser, else a desktop
// notification.
void ShowOnDesktop(const std::string& text) {
  std::string error;
  if (const std::optional<std::string> page = WriteErrorPage(text, error)) {
    const int watch = WatchPageReads(*page);
    const bool shown = RunQuietly(kOpener, {*page});
    RemoveOnceShown(*page, watch, shown);
    if (shown) return;
  }
  RunQuietly("notify-send", {"--app-name=swfhelper-play", "swfhelper-play", text});
}

int Fail(const std::string& text, int status = 1) {
  std::cerr << "swfhelper-play: " << text << "\n";
  if (desktop_start) ShowOnDesktop(text);
  return status;
}

// Opens `address` (a file of ours: see LaunchPage) in the user's browser; says so when that does
// not work.
void OpenBrowser(const std::string& address) {
  std::thread([address] {
    if (RunQuietly(kOpener, {address})) return;
    const std::string text =
        "Der Browser ließ sich nicht öffnen: die Adresse oben im Browser öffnen.";
    std::cout << text << std::endl;
    if (desktop_start) {
      RunQuietly("notify-send", {"--app-name=swfhelper-play", "swfhelper-play", text});
    }
  }).detach();
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const std::vector<std::string> args(argv + 1, argv + argc);
  desktop_start = std::find(args.begin(), args.end(), "--desktop") != args.end();
  const std::optional<Options> options = ParseOptions(args, error);
  if (!options) {
    if (desktop_start) return Fail(error, 2);
    std::cerr << "swfhelper-play: " << error << "\n\n" << PlayUsageText();
    return 2;
  }
  if (options->help) {
    std::cout << PlayUsageText();
    return 0;
  }
  if (options->version) {
    std::cout << "swfhelper-play " SWFHELPER_VERSION "\n";
    return 0;
  }

  std::optional<MovieSource> source = FindMovieSource(options->movie, error);
  if (!source) return Fail(error);
  const std::string movie = source->path;
  const std::unique_ptr<swf::Platform> system = swf::MakeSystemPlatform(argc, argv);
  const std::optional<SwfHeader> header = ParseSwfHeader(source->movie, error);
  if (!header) return Fail(movie + ": " + error);

  const std::optional<Places> places = PlacesFor(
      *source, {options->data_dir, options->root, options->allow_home, std::nullopt}, error);
  if (!places) return Fail(error);
  std::vector<std::string> runtime_tried;
  const std::optional<std::string> runtime =
      FindRuntime(options->runtime_dir, SWFHELPER_PLAY_BUILD_RUNTIME, &runtime_tried);
  if (!runtime) return Fail(RuntimeMissingText(runtime_tried));

  // Signals are taken by one thread of their own; every other thread blocks them. A shell starts
  // a background job with SIGINT ignored, and a system may drop an ignored signal even while it
  // is blocked (POSIX leaves that open), so that sigwait would never see it.
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  // Each connection takes a descriptor: room for many idle ones beside the page's.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 4096) {
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4096);
    setrlimit(RLIMIT_NOFILE, &files);
  }

  ServerSettings settings;
  settings.exec.places = *places;
  settings.exec.helper_names = options->helper_names;
  settings.exec.windows_1252 = header->version <= 5 || options->codepage;
  settings.movie_name = source->served_name;
  settings.title = OpenedName(*source);
  // Moved, not copied: a projector's movie is held once.
  if (source->from_projector) settings.movie_bytes = std::move(source->movie);
  std::string().swap(source->movie);  // a file's movie is served from disk: held no longer
  settings.header = *header;
  settings.runtime_dir = *runtime;
  settings.token = MakeToken();
  settings.network = options->network;
  const bool windows_1252 = settings.exec.windows_1252;
  // The start-up lines (without the address and its token): the terminal's, and the page's too
  // when no terminal shows them.
  std::string start_text = "Film: " + movie + " (Flash " + std::to_string(header->version) + ", ";
  start_text += windows_1252 ? "Texte in Windows-1252" : "Texte in UTF-8";
  start_text += ")\n";
  start_text += source->notes;
  start_text += WhereFilesText(*places);
  settings.scores_folder = ScoresFolder(*places);
  if (desktop_start) settings.start_lines = start_text;
  PlayServer server(std::move(settings), *system);  // moved: it may hold the movie
  BindError bind_error = BindError::kNone;
  const int port = server.Bind(options->port, bind_error);
  if (port < 0) {
    if (options->port == 0) return Fail("Kein freier Port zu finden.");
    if (bind_error == BindError::kPortTaken) {
      return Fail("Port " + std::to_string(options->port) + " ist belegt.");
    }
    return Fail("Port " + std::to_string(options->port) + " lässt sich nicht öffnen.");
  }

  // The first Ctrl+C lets the open page learn at its next heartbeat that the program ended; a
  // second one ends it at once.
  std::thread([&server, signals] {
    while (true) {
      int number = 0;
      sigwait(&signals, &number);
      server.Stop("Beendet.");
    }
  }).detach();

  std::cout << start_text << "Adresse: " << server.Address() << "\n"
            << "Beenden mit Strg+C" << std::endl;
  // The browser is opened on a file that leads to the address: no command line shows the token.
  std::optional<LaunchPage> launch_page =
      options->open_browser ? LaunchPage::Write(server.Address(), port, error) : std::nullopt;
  if (options->open_browser) {
    if (launch_page) {
      OpenBrowser(launch_page->path());
    } else {
      std::cout << error << "\nDie Adresse oben im Browser öffnen." << std::endl;
      if (desktop_start) ShowOnDesktop(error);
    }
  }
  const bool served = server.Run();
  launch_page.reset();
  if (!served) return Fail(server.EndReason());
  std::cout << server.EndReason() << std::endl;
  return 0;
}
