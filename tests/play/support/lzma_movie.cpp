/*
 * Repacks an uncompressed movie from MovieBytes: the body goes through liblzma's raw encoder in
 * memory, and a 17-byte header is put before the result. A liblzma step that fails throws
 * std::runtime_error.
 */
#include "lzma_movie.h"

#include <lzma.h>

#include <stdexcept>

namespace swf::play {

std::string LzmaMovieBytes(const TestMovie& movie) {
  TestMovie plain_movie = movie;
  plain_movie.compressed = false;
  const std::string plain = MovieBytes(plain_movie);
  // The first 8 bytes, signature, version and length, are never packed.
  const std::string body = plain.substr(8);

  lzma_options_lzma options{};
  if (lzma_lzma_preset(&options, 6)) throw std::runtime_error("lzma_lzma_preset");
  options.dict_size = 1 << 16;  // what a small movie needs; keeps the encoder small
  const lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  // A raw stream carries no settings of its own, so a decoder needs these bytes to read it.
  uint8_t properties[5] = {};
  if (lzma_properties_encode(&filters[0], properties) != LZMA_OK) {
    throw std::runtime_error("lzma_properties_encode");
  }
  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_raw_encoder(&stream, filters) != LZMA_OK) throw std::runtime_error("lzma_raw_encoder");
  std::string packed(body.size() + 1024, '\0');
  stream.next_in = reinterpret_cast<const uint8_t*>(body.data());
  stream.avail_in = body.size();
  stream.next_out = reinterpret_cast<uint8_t*>(packed.data());
  stream.avail_out = packed.size();
  // LZMA_FINISH says that all input is present. If packed filled up, liblzma would end the loop
  // with an error instead of LZMA_STREAM_END.
  lzma_ret result = LZMA_OK;
  while (result == LZMA_OK) result = lzma_code(&stream, LZMA_FINISH);
  packed.resize(packed.size() - stream.avail_out);
  lzma_end(&stream);
  if (result != LZMA_STREAM_END) throw std::runtime_error("lzma_code");

  auto le32 = [](uint32_t value) {
    std::string out;
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 255);
    return out;
  };
  // The five bytes from offset 3 are the version and the unpacked length, which still counts the 8
  // header bytes.
  return "ZWS" + plain.substr(3, 5) + le32(static_cast<uint32_t>(packed.size())) +
         std::string(reinterpret_cast<const char*>(properties), 5) + packed;
}

}  // namespace swf::play
