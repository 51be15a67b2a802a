#include "play/movie/projector.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/lzma_movie.h"
#include "support/temp_tree.h"
#include "support/test_movie.h"
#include "support/test_projector.h"

namespace swf::play {
namespace {

// A player part that holds a projector's footer of its own and movie-like bytes, as a real
// player's code and data may.
const std::string kPlayer =
    "MZ\x90\x00player FWS CWS " + ProjectorBytes("", "FWS\x05....") + std::string(300, '\x7F');

TEST(MovieFromProjector, FindsTheMovieBehindThePlayer) {
  const std::string movies[] = {
      MovieBytes({5, false, 550, 400, 12.0}),
      MovieBytes({8, true, 800, 600, 24.0}),
      LzmaMovieBytes({13, true, 640, 480, 30.0}),
  };
  for (const std::string& movie : movies) {
    for (const std::string& player : {kPlayer, std::string()}) {
      std::string error;
      EXPECT_EQ(MovieFromProjector(ProjectorBytes(player, movie), "QUIZ.EXE", error), movie);
      EXPECT_EQ(error, "");
    }
  }
}

TEST(MovieFromProjector, SaysWhatWasExpected) {
  const std::string movie = MovieBytes({5, false, 550, 400, 12.0});
  const std::string projector = ProjectorBytes(kPlayer, movie);
  const std::string no_footer =
      "Die Datei QUIZ.EXE enthält keinen Flash-Film: an ihrem Ende fehlt die Kennung eines "
      "Flash-Projektors (ein Projektor trägt den Film hinter dem Programm, gefolgt von 8 Bytes "
      "mit Kennung und Länge). Ist die Datei unvollständig kopiert, hilft eine neue Kopie; sonst "
      "den Film (.swf) selbst angeben.";
  const struct {
    const char* what;
    std::string bytes;
    std::string error;
  } cases[] = {
      {"empty", "", no_footer},
      {"shorter than a footer", projector.substr(projector.size() - 7), no_footer},
      {"cut short at the end", projector.substr(0, projector.size() - 100), no_footer},
      {"the player alone", kPlayer + "plain program end", no_footer},
      {"a movie, not a projector", movie, no_footer},
      {"a foreign magic number", ProjectorBytes(kPlayer, movie, 0x12345678), no_footer},
      {"the magic in the other byte order", ProjectorBytes(kPlayer, movie, 0x563412FA), no_footer},
      {"cut short at the start", projector.substr(kPlayer.size() + 3),
       "Der Flash-Projektor QUIZ.EXE ist beschädigt: sein Ende nennt einen Film von " +
           std::to_string(movie.size()) + " Bytes, davor stehen aber nur " +
           std::to_string(movie.size() - 3) + " Bytes. Ist die Datei unvollständig kopiert?"},
      {"a length of 4 GiB", ProjectorBytes(kPlayer, movie, kProjectorMagic, 0xFFFFFFFF),
       "Der Flash-Projektor QUIZ.EXE ist beschädigt: sein Ende nennt einen Film von 4294967295 "
       "Bytes, davor stehen aber nur " +
           std::to_string(kPlayer.size() + movie.size()) +
           " Bytes. Ist die Datei unvollständig kopiert?"},
      {"a length of 0", ProjectorBytes(kPlayer, movie, kProjectorMagic, 0),
       "Der Flash-Projektor QUIZ.EXE ist beschädigt: sein Ende nennt einen Film von 0 Bytes, zu "
       "kurz für einen Flash-Film."},
      {"a length of 7", ProjectorBytes(kPlayer, movie.substr(0, 7)),
       "Der Flash-Projektor QUIZ.EXE ist beschädigt: sein Ende nennt einen Film von 7 Bytes, zu "
       "kurz für einen Flash-Film."},
      {"a length one short", ProjectorBytes(kPlayer, movie, kProjectorMagic, movie.size() - 1),
       "Der Flash-Projektor QUIZ.EXE ist beschädigt: der angehängte Teil ist kein Flash-Film (er "
       "beginnt nicht mit FWS, CWS oder ZWS)."},
      {"no movie behind the player", ProjectorBytes(kPlayer, "GIF89a......"),
       "Der Flash-Projektor QUIZ.EXE ist beschädigt: der angehängte Teil ist kein Flash-Film (er "
       "beginnt nicht mit FWS, CWS oder ZWS)."},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(MovieFromProjector(c.bytes, "QUIZ.EXE", error), std::nullopt) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
}

TEST(ReadMovieFromProjector, ReadsTheFileAsTheBytes) {
  TempTree tree;
  const std::string movie = MovieBytes({6, true, 400, 300, 15.0});
  const std::string projector = ProjectorBytes(kPlayer, movie);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"QUIZ.EXE", projector},
      {"klein.exe", ProjectorBytes("", movie)},
      {"kurz.exe", projector.substr(0, projector.size() - 1)},
      {"fremd.exe", ProjectorBytes(kPlayer, movie, 0xFA123457)},
      {"lang.exe", ProjectorBytes(kPlayer, movie, kProjectorMagic, projector.size())},
      {"leer.exe", ""},
      {"film.swf", movie},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tree.Write(c.name, c.bytes);
    const std::string path = tree.root() + "/" + c.name;
    std::string expected_error;
    const std::optional<std::string> expected = MovieFromProjector(c.bytes, path, expected_error);
    std::string error;
    EXPECT_EQ(ReadMovieFromProjector(path, error), expected);
    EXPECT_EQ(error, expected_error);
    EXPECT_EQ(IsProjectorFile(path), expected.has_value());
  }
  std::string error;
  EXPECT_EQ(ReadMovieFromProjector(tree.root() + "/fehlt.exe", error), std::nullopt);
  EXPECT_EQ(error, "Die Datei " + tree.root() + "/fehlt.exe lässt sich nicht lesen.");
  EXPECT_FALSE(IsProjectorFile(tree.root() + "/fehlt.exe"));
}

// Only the footer and the movie are read: a projector of 6 GiB (a sparse file, its player part
// a hole) gives its movie without reading or holding the rest, and offsets beyond 4 GiB hold.
TEST(ReadMovieFromProjector, ReadsOnlyTheFooterAndTheMovie) {
  TempTree tree;
  const std::string movie = MovieBytes({5, false, 550, 400, 12.0});
  const std::string tail = ProjectorBytes("", movie);
  const std::string path = tree.root() + "/QUIZ.EXE";
  tree.Write("QUIZ.EXE", "");
  const uintmax_t size = uintmax_t{6} << 30;
  std::filesystem::resize_file(path, size);
  {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(size - tail.size()));
    file.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    ASSERT_TRUE(file.good());
  }
  std::string error;
  EXPECT_EQ(ReadMovieFromProjector(path, error), movie) << error;
  EXPECT_TRUE(IsProjectorFile(path));
}

}  // namespace
}  // namespace swf::play
