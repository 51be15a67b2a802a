#include "play/movie/swf_header.h"

#include <gtest/gtest.h>

#include "support/lzma_movie.h"
#include "support/test_movie.h"

namespace swf::play {
namespace {

TEST(ParseSwfHeader, ReadsPlainAndCompressedMovies) {
  const struct {
    TestMovie movie;
    int width, height;
  } cases[] = {
      {{5, false, 550, 400, 12.0}, 550, 400},
      {{8, true, 800, 600, 24.5}, 800, 600},
      {{6, true, 1, 1, 1.0}, 1, 1},
      {{10, false, 0, 0, 0.0}, 0, 0},
  };
  for (const auto& c : cases) {
    std::string error;
    const std::optional<SwfHeader> header = ParseSwfHeader(MovieBytes(c.movie), error);
    ASSERT_TRUE(header) << error;
    EXPECT_EQ(header->version, c.movie.version);
    EXPECT_EQ(header->compressed, c.movie.compressed);
    EXPECT_EQ(header->width, c.width);
    EXPECT_EQ(header->height, c.height);
    EXPECT_EQ(header->frame_rate, c.movie.frame_rate);
    EXPECT_EQ(error, "");
  }
}

TEST(ParseSwfHeader, RefusesWhatIsNoMovieOrCutShort) {
  const std::string good = MovieBytes({5, false, 550, 400, 12.0});
  std::string corrupt = MovieBytes({8, true, 550, 400, 12.0});
  corrupt[9] = '\x55';  // inside the zlib stream's header
  const std::string cases[] = {
      "",
      "FWS",
      good.substr(0, 8),                        // no stage rectangle
      good.substr(0, 12),                       // part of it
      std::string("FWS\x05\x10\0\0\0\xF8", 9),  // 31 bits a value, nothing after
      corrupt,
      "ZWS" + good.substr(3),  // a plain body under the LZMA signature
      "GIF89a" + good,
      "fws" + good.substr(3),
  };
  for (const std::string& bytes : cases) {
    std::string error;
    EXPECT_FALSE(ParseSwfHeader(bytes, error)) << bytes.size();
    EXPECT_NE(error, "");
  }
}

TEST(ParseSwfHeader, ReadsLzmaMovies) {
  const TestMovie cases[] = {
      {13, true, 550, 400, 12.0},
      {17, true, 1600, 1200, 29.97265625},
      {10, true, 1, 1, 1.0},
  };
  for (const TestMovie& movie : cases) {
    SCOPED_TRACE(movie.width);
    std::string error;
    const std::optional<SwfHeader> header = ParseSwfHeader(LzmaMovieBytes(movie), error);
    ASSERT_TRUE(header) << error;
    EXPECT_EQ(header->version, movie.version);
    EXPECT_TRUE(header->compressed);
    EXPECT_TRUE(header->lzma);
    EXPECT_EQ(header->width, movie.width);
    EXPECT_EQ(header->height, movie.height);
    EXPECT_EQ(header->frame_rate, movie.frame_rate);
    EXPECT_EQ(error, "");
  }
  std::string error;
  const std::optional<SwfHeader> zlib = ParseSwfHeader(MovieBytes({8, true, 8, 8, 8}), error);
  ASSERT_TRUE(zlib) << error;
  EXPECT_FALSE(zlib->lzma);
}

// A movie may claim any dictionary size, up to 4 GiB; the header still reads in small memory.
TEST(ParseSwfHeader, ReadsLzmaMoviesThatClaimAHugeDictionary) {
  for (const std::string& dictionary : {std::string("\xFF\xFF\xFF\xFF"),
                                        std::string("\0\0\0\x40", 4), std::string("\0\0\0\0", 4)}) {
    std::string movie = LzmaMovieBytes({13, true, 640, 480, 25.0});
    movie.replace(kZwsPropertiesAt + 1, 4, dictionary);
    std::string error;
    const std::optional<SwfHeader> header = ParseSwfHeader(movie, error);
    ASSERT_TRUE(header) << error;
    EXPECT_EQ(header->width, 640);
    EXPECT_EQ(header->height, 480);
  }
}

TEST(ParseSwfHeader, RefusesDamagedLzmaMovies) {
  const std::string good = LzmaMovieBytes({13, true, 550, 400, 12.0});
  auto with = [&good](size_t at, char byte) {
    std::string bytes = good;
    bytes[at] = byte;
    return bytes;
  };
  const struct {
    const char* what;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"cut in the properties", good.substr(0, kZwsPropertiesAt + 3),
       "Der mit LZMA komprimierte Flash-Film ist beschädigt."},
      {"no stream", good.substr(0, kZwsStreamAt),
       "Der mit LZMA komprimierte Flash-Film ist beschädigt."},
      {"stream cut short", good.substr(0, kZwsStreamAt + 4),
       "Der mit LZMA komprimierte Flash-Film ist beschädigt."},
      {"properties beyond their range", with(kZwsPropertiesAt, '\xE1'),
       "Der mit LZMA komprimierte Flash-Film ist beschädigt."},
      {"more literal bits than LZMA allows (lc 8)", with(kZwsPropertiesAt, 8),
       "Der mit LZMA komprimierte Flash-Film ist beschädigt."},
      {"a stream that does not begin with 0", with(kZwsStreamAt, '\x55'),
       "Der mit LZMA komprimierte Flash-Film ist beschädigt."},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseSwfHeader(c.bytes, error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
}

}  // namespace
}  // namespace swf::play
