/*
 * Checks the key made from a movie's file name and its bytes: a cleaned, upper-case name, a hyphen
 * and eight hex digits of CRC-32. One test fixes exact keys in a table, the other compares the
 * keys of nearly equal movies.
 */
#include "play/game_key.h"

#include <gtest/gtest.h>

#include <set>

#include "test_movie.h"

namespace swf::play {
namespace {

TEST(GameKey, IsTheNameAndTheCrc32OfTheMovie) {
  const struct {
    std::string name, movie, key;
  } cases[] = {
      // CRC-32 check values worked out apart from this code (the `crc32` tool, Python's
      // zlib.crc32): "123456789" -> cbf43926, "" -> 00000000.
      {"QUIZ.EXE", "123456789", "QUIZ-cbf43926"},
      {"quiz.swf", "123456789", "QUIZ-cbf43926"},
      {"Quiz 2003 (CD).swf", "", "QUIZ_2003_CD-00000000"},
      {"Spiel für Kinder.SWF", "", "SPIEL_FUER_KINDER-00000000"},
      {"Spiel f\xFCr Kinder.swf", "", "SPIEL_FUER_KINDER-00000000"},  // Windows-1252
      {"GROSSE_Ökö-Frage.swf", "", "GROSSE_OEKOE_FRAGE-00000000"},
      {"Straße.swf", "", "STRASSE-00000000"},
      {"quiz.v2.swf", "", "QUIZ_V2-00000000"},
      {"quiz", "", "QUIZ-00000000"},
      {".swf", "", "SWF-00000000"},
      {"---.swf", "", "FILM-00000000"},
      {"日本.swf", "", "FILM-00000000"},
      {std::string(60, 'a') + ".swf", "", std::string(40, 'A') + "-00000000"},
      {std::string(39, 'a') + " b.swf", "", std::string(39, 'A') + "-00000000"},
  };
  // The name part holds at most 40 characters and does not end in an underscore: 39 letters plus "
  // b" would make 41, the cut leaves the underscore last, and 39 letters remain.
  for (const auto& c : cases) EXPECT_EQ(GameKey(c.name, c.movie), c.key) << c.name;
}

TEST(GameKey, StaysForTheSameMovieAndDiffersForAnother) {
  const std::string movie = MovieBytes({5, false, 550, 400, 12.0});
  const std::string key = GameKey("QUIZ.EXE", movie);
  EXPECT_EQ(GameKey("QUIZ.EXE", std::string(movie)), key);
  EXPECT_EQ(GameKey("quiz.swf", movie), key);  // the projector and the movie taken out of it

  std::set<std::string> keys = {key};
  const std::string others[] = {
      MovieBytes({5, false, 550, 401, 12.0}), MovieBytes({6, false, 550, 400, 12.0}),
      MovieBytes({5, true, 550, 400, 12.0}),  movie + '\0',
      movie.substr(0, movie.size() - 1),
  };
  for (const std::string& other : others) keys.insert(GameKey("QUIZ.EXE", other));
  // A set drops duplicates, so six keys are left only if the five variants differ from the
  // original and from each other.
  EXPECT_EQ(keys.size(), 1 + std::size(others));
}

}  // namespace
}  // namespace swf::play
