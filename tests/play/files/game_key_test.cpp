#include "play/files/game_key.h"

#include <gtest/gtest.h>

#include <set>

#include "support/test_movie.h"

namespace swf::play {
namespace {

// SHA-256 check values worked out apart from this code (sha256sum, Python's hashlib).
constexpr char kSha256Of123456789[] =
    "15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225";
constexpr char kSha256OfNothing[] =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

TEST(GameKey, IsTheNameAndTheFirst128BitsOfTheMoviesSha256) {
  const std::string nothing = std::string(kSha256OfNothing).substr(0, 32);
  const struct {
    std::string name, movie, key;
  } cases[] = {
      {"QUIZ.EXE", "123456789", "QUIZ-15e2b0d3c33891ebb0f1ef609ec41942"},
      {"quiz.swf", "123456789", "QUIZ-15e2b0d3c33891ebb0f1ef609ec41942"},
      {"Quiz 2003 (CD).swf", "", "QUIZ_2003_CD-" + nothing},
      {"Spiel für Kinder.SWF", "", "SPIEL_FUER_KINDER-" + nothing},
      {"Spiel f\xFCr Kinder.swf", "", "SPIEL_FUER_KINDER-" + nothing},  // Windows-1252
      {"GROSSE_Ökö-Frage.swf", "", "GROSSE_OEKOE_FRAGE-" + nothing},
      {"Straße.swf", "", "STRASSE-" + nothing},
      {"quiz.v2.swf", "", "QUIZ_V2-" + nothing},
      {"quiz", "", "QUIZ-" + nothing},
      {".swf", "", "SWF-" + nothing},
      {"---.swf", "", "FILM-" + nothing},
      {"日本.swf", "", "FILM-" + nothing},
      {std::string(60, 'a') + ".swf", "", std::string(40, 'A') + "-" + nothing},
      {std::string(39, 'a') + " b.swf", "", std::string(39, 'A') + "-" + nothing},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GameKey(c.name, c.movie), c.key) << c.name;
    EXPECT_EQ(GameKeyOfSha256(c.name, MovieSha256(c.movie)), c.key) << c.name;
  }
  EXPECT_EQ(MovieSha256("123456789"), kSha256Of123456789);
  EXPECT_EQ(MovieSha256(""), kSha256OfNothing);
}

// The key earlier versions made, by which their data folders are found.
TEST(Crc32GameKey, IsTheNameAndTheCrc32OfTheMovie) {
  const struct {
    std::string name, movie, key;
  } cases[] = {
      // CRC-32 check values worked out apart from this code (the `crc32` tool, Python's
      // zlib.crc32): "123456789" -> cbf43926, "" -> 00000000.
      {"QUIZ.EXE", "123456789", "QUIZ-cbf43926"},
      {"quiz.swf", "123456789", "QUIZ-cbf43926"},
      {"Spiel f\xFCr Kinder.swf", "", "SPIEL_FUER_KINDER-00000000"},
      {"---.swf", "", "FILM-00000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(Crc32GameKey(c.name, c.movie), c.key) << c.name;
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
  EXPECT_EQ(keys.size(), 1 + std::size(others));
}

// A different movie with four bytes appended has the same CRC-32 and so the key earlier versions
// made; its SHA-256, and so its key, differ.
TEST(GameKey, AMovieMadeToMatchTheCrc32KeyGetsAnotherKey) {
  const std::string movie = MovieBytes({5, false, 550, 400, 12.0});
  for (const std::string& other :
       {MovieBytes({8, true, 1, 1, 1.0}), std::string("FWS"), std::string(5000, 'x')}) {
    const std::string forged = WithCrc32Of(other, movie);
    ASSERT_NE(forged, movie);
    ASSERT_EQ(Crc32GameKey("quiz.swf", forged), Crc32GameKey("quiz.swf", movie));
    EXPECT_NE(GameKey("quiz.swf", forged), GameKey("quiz.swf", movie));
    EXPECT_NE(MovieSha256(forged), MovieSha256(movie));
  }
}

}  // namespace
}  // namespace swf::play
