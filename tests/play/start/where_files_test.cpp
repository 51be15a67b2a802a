// What the start-up lines say about where a game's lists and settings go, checked against where
// real execs write them, for every way a movie can lie: the lines must hold for each.
#include "play/start/where_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>

#include "play/exec/exec.h"
#include "play/files/game_key.h"
#include "play/files/served_files.h"
#include "play/movie/movie_source.h"
#include "play/start/setup.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"
#include "support/test_movie.h"
#include "support/test_projector.h"

namespace fs = std::filesystem;

namespace swf::play {
namespace {

// What the lines say: the folder lists are written in, the settings file, and the files that are
// written somewhere else instead (by the path the movie's folder would have).
struct Said {
  std::string folder;
  std::string config;
  std::map<std::string, std::string> instead;
};

std::optional<Said> WhatTheLinesSay(const std::string& text) {
  static const std::regex in_place(
      "in seinen Ordner (\\S+)/ \\(Einstellungen neben ihn, als (\\S+config\\.dat)\\)");
  static const std::regex elsewhere(
      "\\(Spielst\xC3\xA4nde in (\\S+)/, Einstellungen als (\\S+config\\.dat);");
  static const std::regex instead("\n  statt (\\S+): (\\S+) \\(");
  Said said;
  std::smatch match;
  if (std::regex_search(text, match, in_place) || std::regex_search(text, match, elsewhere)) {
    said.folder = match[1];
    said.config = match[2];
  } else {
    return std::nullopt;
  }
  for (auto it = std::sregex_iterator(text.begin(), text.end(), instead,
                                      std::regex_constants::match_default);
       it != std::sregex_iterator(); ++it) {
    said.instead[(*it)[1]] = (*it)[2];
  }
  return said;
}

// Where the lines say a write of `original` lands.
std::string SaidPlace(const Said& said, const std::string& original) {
  const auto other = said.instead.find(original);
  return other == said.instead.end() ? original : other->second;
}

// A zip that stores `files` (name, bytes) uncompressed.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& files) {
  const auto le = [](std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  std::string zip;
  std::string central;
  for (const auto& [name, bytes] : files) {
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    const uint32_t offset = static_cast<uint32_t>(zip.size());
    const auto common = [&](std::string& out) {
      le(out, 10, 2);  // version needed
      le(out, 0, 2);   // flags
      le(out, 0, 2);   // stored
      le(out, 0, 4);   // time and date
      le(out, crc, 4);
      le(out, static_cast<uint32_t>(bytes.size()), 4);
      le(out, static_cast<uint32_t>(bytes.size()), 4);
      le(out, static_cast<uint32_t>(name.size()), 2);
      le(out, 0, 2);  // extra
    };
    le(zip, 0x04034b50, 4);
    common(zip);
    zip += name + bytes;
    le(central, 0x02014b50, 4);
    le(central, 20, 2);  // made by
    common(central);
    le(central, 0, 2);  // comment
    le(central, 0, 2);  // disk
    le(central, 0, 2);  // internal attributes
    le(central, 0, 4);  // external attributes
    le(central, offset, 4);
    central += name;
  }
  const uint32_t central_at = static_cast<uint32_t>(zip.size());
  zip += central;
  le(zip, 0x06054b50, 4);
  le(zip, 0, 4);
  le(zip, static_cast<uint32_t>(files.size()), 2);
  le(zip, static_cast<uint32_t>(files.size()), 2);
  le(zip, static_cast<uint32_t>(central.size()), 4);
  le(zip, central_at, 4);
  le(zip, 0, 2);
  return zip;
}

bool HiddenOrFolder(const std::string& relative) {
  return relative.ends_with('/') || relative.starts_with('.') ||
         relative.find("/.") != std::string::npos;
}

// The files (not hidden ones) that are new or changed in `after`, as absolute paths.
std::set<std::string> Changed(const std::string& root,
                              const std::map<std::string, std::string>& before,
                              const std::map<std::string, std::string>& after) {
  std::set<std::string> changed;
  for (const auto& [relative, content] : after) {
    const auto was = before.find(relative);
    if (!HiddenOrFolder(relative) && (was == before.end() || was->second != content)) {
      changed.insert(root + "/" + relative);
    }
  }
  return changed;
}

std::string ListWith(const std::string& name, int points) {
  std::string list = "&n1=" + name + "&p1=" + std::to_string(points) + "&d1=1.1.2004\r\n";
  for (int i = 2; i <= 100; ++i) {
    const std::string n = std::to_string(i);
    list += "&n" + n + "=&p" + n + "=0&d" + n + "=\r\n";
  }
  return list + "&ok=1\r\n";
}

// A timed list (hs2_eintrag's) with `name` first.
std::string TimedListWith(const std::string& name, int points) {
  std::string list =
      "&name1=" + name + "&punkte1=" + std::to_string(points) + "&zeit1=60&datum1=1.1.2004\r\n";
  for (int i = 2; i <= 100; ++i) {
    const std::string n = std::to_string(i);
    list += "&name" + n + "=&punkte" + n + "=0&zeit" + n + "=0&datum" + n + "=\r\n";
  }
  return list + "&ok=1\r\n";
}

struct Case {
  std::string what;
  std::function<void(const TempTree&)> arrange;
  std::string movie;  // below the tree: what is given on the command line
  std::string data;   // --data, below the tree
  // Where the lines must send the shipped list, a second list and the settings (below the tree):
  // the places decided here, so lines that are true but send them elsewhere still fail.
  std::string list_lands;
  std::string second_lands;
  std::string config_lands;
};

std::string Movie() { return MovieBytes({6, false, 550, 400, 12 * 256}); }

std::string GameFolder(const std::string& served_name) {
  return "share/swfhelper/" + GameKey(served_name, Movie());
}

void Chmod(const TempTree& tree, const std::string& relative, mode_t mode) {
  ASSERT_EQ(chmod((tree.root() + "/" + relative).c_str(), mode), 0) << relative;
}

// The game's data folder as a CD left it: its scores there, recorded as this movie's; `with_more`:
// its settings and a second list too, one the movie's folder does not hold.
void PlayedFromCd(const TempTree& tree, bool with_more) {
  tree.Write(GameFolder("quiz.swf") + "/.swfhelper-film", MovieSha256(Movie()) + "\n");
  tree.Write(GameFolder("quiz.swf") + "/Filmordner/HIGHSCORE.TXT", ListWith("VonCD", 990));
  if (with_more) {
    tree.Write(GameFolder("quiz.swf") + "/Filmordnerconfig.dat", "&sound=0&");
    tree.Write(GameFolder("quiz.swf") + "/Filmordner/liste2.txt", TimedListWith("AuchCD", 3));
  }
}

// Starts the movie of `c` as the program does, takes what its lines say, and writes a list, a
// second list and the settings with real execs: each must land where the lines said, and nowhere
// else.
void StartAndWrite(const TempTree& tree, const Case& c, Platform& system) {
  ScopedEnv home("HOME", tree.root() + "/home");
  ScopedEnv xdg("XDG_DATA_HOME", tree.root() + "/share");
  fs::create_directories(tree.root() + "/home");
  if (!c.movie.ends_with(".zip")) {
    if (!c.movie.ends_with(".EXE")) tree.Write(c.movie, Movie());
    tree.Write("Spiele/Quiz/HIGHSCORE.TXT", ListWith("Erste", 900));
  }
  c.arrange(tree);
  std::string error;
  const std::optional<MovieSource> source = FindMovieSource(tree.root() + "/" + c.movie, error);
  ASSERT_TRUE(source) << error;
  const std::string data = c.data.empty() ? "" : tree.root() + "/" + c.data;
  const std::optional<Places> places = PlacesFor(*source, {data, "", false, ""}, error);
  ASSERT_TRUE(places) << error;
  const std::string text = WhereFilesText(*places);
  const std::optional<Said> said = WhatTheLinesSay(text);
  ASSERT_TRUE(said) << text;
  const std::string list = SaidPlace(*said, said->folder + "/HIGHSCORE.TXT");
  const std::string second = SaidPlace(*said, said->folder + "/liste2.txt");
  const std::string config = SaidPlace(*said, said->config);
  EXPECT_EQ(list, tree.root() + "/" + c.list_lands) << text;
  EXPECT_EQ(second, tree.root() + "/" + c.second_lands) << text;
  EXPECT_EQ(config, tree.root() + "/" + c.config_lands) << text;

  const std::string cd_list =
      tree.root() + "/" + GameFolder("quiz.swf") + "/Filmordner/HIGHSCORE.TXT";
  const bool cd_scores_kept = list == cd_list && fs::exists(cd_list);
  PlayExecSettings settings;
  settings.places = *places;
  const struct {
    std::string command;
    std::string lands;
    std::string holds;
  } writes[] = {
      {"hs_eintrag\t\\HIGHSCORE.TXT\tNeu\t950", list, "=Neu&"},
      {"hs2_eintrag\t\\liste2.txt\tZweit\t5\t7", second, "=Zweit&"},
      {"config\tsound\t1", config, "sound=1"},
  };
  for (const auto& write : writes) {
    SCOPED_TRACE(write.command);
    const auto before = tree.Snapshot();
    const PlayExecAnswer answer = RunExec("swfhelper.exe\t" + write.command, settings, system);
    ASSERT_EQ(answer.exit_code, 0) << (answer.box ? answer.box->text : "");
    const auto after = tree.Snapshot();
    EXPECT_EQ(Changed(tree.root(), before, after), std::set<std::string>{write.lands}) << text;
    EXPECT_NE(tree.Read(write.lands.substr(tree.root().size() + 1)).find(write.holds),
              std::string::npos);
    // A folder is made only on the way to the file written.
    for (const auto& [relative, content] : after) {
      if (relative.ends_with('/') && before.count(relative) == 0) {
        EXPECT_TRUE(write.lands.starts_with(tree.root() + "/" + relative)) << relative;
      }
    }
  }
  // The page loads what the lines name.
  const std::string url = places->MovieFolder().substr(places->parent.size() + 1);
  EXPECT_EQ(FileForUrl(*places, url + "/HIGHSCORE.TXT"), list) << text;
  EXPECT_EQ(FileForUrl(*places, url + "config.dat"), config) << text;
  // The shipped list's own entries, or those the data folder kept, stay in the list written.
  const std::string written = tree.Read(list.substr(tree.root().size() + 1));
  EXPECT_NE(written.find(cd_scores_kept ? "=VonCD&" : "=Erste&"), std::string::npos) << written;
}

TEST(WhereFilesText, EveryWriteLandsWhereTheStartUpLinesSay) {
  const std::string data_folder = GameFolder("quiz.swf") + "/Filmordner";
  const Case cases[] = {
      {"a writable folder", [](const TempTree&) {}, "Spiele/Quiz/quiz.swf", "",
       "Spiele/Quiz/HIGHSCORE.TXT", "Spiele/Quiz/liste2.txt", "Spiele/Quizconfig.dat"},
      {"a read-only folder", [](const TempTree& tree) { Chmod(tree, "Spiele/Quiz", 0555); },
       "Spiele/Quiz/quiz.swf", "", data_folder + "/HIGHSCORE.TXT", data_folder + "/liste2.txt",
       data_folder + "config.dat"},
      {"a read-only shipped list in a writable folder",
       [](const TempTree& tree) { Chmod(tree, "Spiele/Quiz/HIGHSCORE.TXT", 0444); },
       "Spiele/Quiz/quiz.swf", "", data_folder + "/HIGHSCORE.TXT", "Spiele/Quiz/liste2.txt",
       "Spiele/Quizconfig.dat"},
      {"a writable copy of a game played from its CD",
       [](const TempTree& tree) { PlayedFromCd(tree, false); }, "Spiele/Quiz/quiz.swf", "",
       data_folder + "/HIGHSCORE.TXT", "Spiele/Quiz/liste2.txt", "Spiele/Quizconfig.dat"},
      {"a writable copy of a game whose CD kept settings and a second list",
       [](const TempTree& tree) { PlayedFromCd(tree, true); }, "Spiele/Quiz/quiz.swf", "",
       data_folder + "/HIGHSCORE.TXT", data_folder + "/liste2.txt", data_folder + "config.dat"},
      {"a read-only folder of a game played before",
       [](const TempTree& tree) {
         PlayedFromCd(tree, true);
         Chmod(tree, "Spiele/Quiz", 0555);
       },
       "Spiele/Quiz/quiz.swf", "", data_folder + "/HIGHSCORE.TXT", data_folder + "/liste2.txt",
       data_folder + "config.dat"},
      {"--data DIR", [](const TempTree&) {}, "Spiele/Quiz/quiz.swf", "Sicherung",
       "Sicherung/Quiz/HIGHSCORE.TXT", "Sicherung/Quiz/liste2.txt", "Sicherung/Quizconfig.dat"},
      {"--data DIR for a game played from its CD",
       [](const TempTree& tree) { PlayedFromCd(tree, true); }, "Spiele/Quiz/quiz.swf", "Sicherung",
       "Sicherung/Quiz/HIGHSCORE.TXT", "Sicherung/Quiz/liste2.txt", "Sicherung/Quizconfig.dat"},
      {"a projector in a writable folder",
       [](const TempTree& tree) {
         tree.Write("Spiele/Quiz/QUIZ.EXE", ProjectorBytes("MZ player", Movie()));
       },
       "Spiele/Quiz/QUIZ.EXE", "", "Spiele/Quiz/HIGHSCORE.TXT", "Spiele/Quiz/liste2.txt",
       "Spiele/Quizconfig.dat"},
      {"a projector in a read-only folder",
       [](const TempTree& tree) {
         tree.Write("Spiele/Quiz/QUIZ.EXE", ProjectorBytes("MZ player", Movie()));
         Chmod(tree, "Spiele/Quiz", 0555);
       },
       "Spiele/Quiz/QUIZ.EXE", "", GameFolder("QUIZ.EXE") + "/Filmordner/HIGHSCORE.TXT",
       GameFolder("QUIZ.EXE") + "/Filmordner/liste2.txt",
       GameFolder("QUIZ.EXE") + "/Filmordnerconfig.dat"},
      {"a zip of the game's folder",
       [](const TempTree& tree) {
         tree.Write("Spiele/quiz.zip",
                    StoredZip({{"quiz.swf", Movie()}, {"HIGHSCORE.TXT", ListWith("Erste", 900)}}));
       },
       "Spiele/quiz.zip", "", data_folder + "/HIGHSCORE.TXT", data_folder + "/liste2.txt",
       data_folder + "config.dat"},
  };
  const std::unique_ptr<Platform> system = MakeSystemPlatform(0, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    StartAndWrite(tree, c, *system);
    for (const std::string folder : {"Spiele/Quiz", "Spiele"}) {
      if (fs::exists(tree.root() + "/" + folder)) Chmod(tree, folder, 0755);
    }
  }
}

// A CD copied to disk keeps its read-only bits on every file: the lines name the lists that go to
// the data folder one by one, up to ten, and count the rest; a picture or the movie, which no
// exec may write, is never named.
TEST(WhereFilesText, NamesTheReadOnlyListsOfACopiedCdAndCountsTheRest) {
  TempTree tree;
  ScopedEnv xdg("XDG_DATA_HOME", tree.root() + "/share");
  tree.Write("Spiele/Quiz/quiz.swf", Movie());
  tree.Write("Spiele/Quiz/bild.jpg", "\xFF\xD8\xFF\xE0 picture");
  tree.Write("Spiele/Quiz/leer.txt", "");
  for (int i = 10; i < 24; ++i) {
    tree.Write("Spiele/Quiz/daten/liste" + std::to_string(i) + ".txt", ListWith("Erste", i));
  }
  for (const auto& entry : fs::recursive_directory_iterator(tree.root() + "/Spiele/Quiz")) {
    if (entry.is_regular_file()) fs::permissions(entry.path(), fs::perms(0444));
  }
  std::string error;
  const std::optional<MovieSource> source =
      FindMovieSource(tree.root() + "/Spiele/Quiz/quiz.swf", error);
  ASSERT_TRUE(source) << error;
  const std::optional<Places> places = PlacesFor(*source, {}, error);
  ASSERT_TRUE(places) << error;
  ASSERT_TRUE(places->in_place);
  const std::string text = WhereFilesText(*places);
  const std::optional<Said> said = WhatTheLinesSay(text);
  ASSERT_TRUE(said) << text;
  ASSERT_EQ(said->instead.size(), 10u) << text;
  const std::string mirror = places->MirrorFolder();
  EXPECT_EQ(SaidPlace(*said, said->folder + "/daten/liste10.txt"), mirror + "/daten/liste10.txt")
      << text;
  EXPECT_NE(text.find("\n  und 5 weitere dort.\n"), std::string::npos) << text;  // leer.txt too
  EXPECT_EQ(text.find("bild.jpg"), std::string::npos) << text;
  EXPECT_EQ(text.find("quiz.swf"), std::string::npos) << text;
  EXPECT_EQ(text.find("liegt dort schon"), std::string::npos) << text;
}

}  // namespace
}  // namespace swf::play
