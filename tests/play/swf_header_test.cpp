/*
 * Checks ParseSwfHeader from both sides: movies built by MovieBytes must come back with the values
 * they were made from, and foreign or damaged bytes must give no header but an error text.
 */
#include "play/swf_header.h"

#include <gtest/gtest.h>

#include "test_movie.h"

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
    // Exact comparison works because these rates are multiples of 1/256: 24.5 is stored as 6272.
    EXPECT_EQ(header->frame_rate, c.movie.frame_rate);
    EXPECT_EQ(error, "");
  }
}

TEST(ParseSwfHeader, RefusesWhatIsNoMovieOrCutShort) {
  const std::string good = MovieBytes({5, false, 550, 400, 12.0});
  std::string corrupt = MovieBytes({8, true, 550, 400, 12.0});
  // The zlib stream starts at offset 8. Its first two bytes, read as one number, must be a
  // multiple of 31, and 0x7855 is not.
  corrupt[9] = '\x55';  // inside the zlib stream's header
  const std::string cases[] = {
      "",
      "FWS",
      good.substr(0, 8),                        // no stage rectangle
      good.substr(0, 12),                       // part of it
      std::string("FWS\x05\x10\0\0\0\xF8", 9),  // 31 bits a value, nothing after
      corrupt,
      "ZWS" + good.substr(3),  // LZMA
      "GIF89a" + good,
      "fws" + good.substr(3),
  };
  for (const std::string& bytes : cases) {
    // Fresh for each case, so one case's text cannot pass for the next one's.
    std::string error;
    EXPECT_FALSE(ParseSwfHeader(bytes, error)) << bytes.size();
    EXPECT_NE(error, "");
  }
}

}  // namespace
}  // namespace swf::play
