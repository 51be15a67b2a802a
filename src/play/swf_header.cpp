/*
 * Takes the version, stage size and frame rate from the first bytes of a movie, unpacking no more
 * of a compressed body than these need. The signature decides where the body comes from: a view of
 * the bytes after the 8-byte prefix, or the same bytes inflated into a local string. From there
 * both forms share one path, in which a bit reader yields a field width and four rectangle values,
 * and the rate follows at the next whole byte.
 */
#include "play/swf_header.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace swf::play {
namespace {

// Enough of the body for the stage rectangle (at most 17 bytes) and the frame rate.
constexpr size_t kHeaderBodyBytes = 21;

// The first bytes of a zlib stream's output, at most `wanted`.
std::optional<std::string> Inflate(std::string_view compressed, size_t wanted) {
  std::string out(wanted, '\0');
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return std::nullopt;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  // inflate runs until `out` is full or the stream ends. Input that is cut off earlier makes it
  // return Z_BUF_ERROR, which is refused below, while a stream that ends properly before `wanted`
  // bytes gives a shorter text.
  int result = Z_OK;
  while (stream.avail_out > 0 && result == Z_OK) result = inflate(&stream, Z_SYNC_FLUSH);
  const size_t produced = out.size() - stream.avail_out;
  inflateEnd(&stream);
  if (result != Z_OK && result != Z_STREAM_END) return std::nullopt;
  out.resize(produced);
  return out;
}

class BitReader {
 public:
  explicit BitReader(std::string_view bytes) : bytes_(bytes) {}
  // Takes bits from the highest of each byte down. A count of 0 succeeds with value 0, even at the
  // end of the bytes.
  bool Read(int count, uint32_t& value) {
    value = 0;
    for (int i = 0; i < count; ++i) {
      if (bit_ / 8 >= bytes_.size()) return false;
      const uint8_t byte = static_cast<uint8_t>(bytes_[bit_ / 8]);
      value = (value << 1) | ((byte >> (7 - bit_ % 8)) & 1);
      ++bit_;
    }
    return true;
  }
  // Rounds up to a whole byte: after 5 + 4 * 15 = 65 bits the next one is byte 9.
  size_t NextByte() const { return (bit_ + 7) / 8; }

 private:
  std::string_view bytes_;
  size_t bit_ = 0;
};

// Flips the sign bit and subtracts it: 31 in 5 bits becomes 15 - 16 = -1. Width 0 returns early,
// as the shift by bits - 1 would be undefined.
int32_t SignExtend(uint32_t value, int bits) {
  if (bits == 0) return 0;
  const uint32_t sign = 1u << (bits - 1);
  return static_cast<int32_t>((value ^ sign)) - static_cast<int32_t>(sign);
}

}  // namespace

std::optional<SwfHeader> ParseSwfHeader(std::string_view file, std::string& error) {
  error.clear();
  if (file.size() < 8) {
    error = "Die Datei ist kein Flash-Film (zu kurz).";
    return std::nullopt;
  }
  const std::string_view signature = file.substr(0, 3);
  SwfHeader header;
  header.version = static_cast<uint8_t>(file[3]);
  std::string body_storage;
  std::string_view body;
  if (signature == "FWS") {
    body = file.substr(8);
  } else if (signature == "CWS") {
    header.compressed = true;
    std::optional<std::string> inflated = Inflate(file.substr(8), kHeaderBodyBytes);
    if (!inflated) {
      error = "Der komprimierte Flash-Film ist beschädigt.";
      return std::nullopt;
    }
    // `body` is only a view, so the inflated bytes must stay in a string that lives as long as the
    // parsing.
    body_storage = std::move(*inflated);
    body = body_storage;
  } else if (signature == "ZWS") {
    error = "Mit LZMA komprimierte Flash-Filme werden nicht unterstützt.";
    return std::nullopt;
  } else {
    error = "Die Datei ist kein Flash-Film.";
    return std::nullopt;
  }
  BitReader bits(body);
  uint32_t n = 0;
  uint32_t values[4] = {};
  bool ok = bits.Read(5, n);
  for (uint32_t& value : values) ok = ok && bits.Read(static_cast<int>(n), value);
  const size_t rate_at = bits.NextByte();
  // The rate takes two bytes, the fraction first: 0x80 0x0C is 12 + 128 / 256 = 12.5.
  if (!ok || rate_at + 2 > body.size()) {
    error = "Der Kopf des Flash-Films ist unvollständig.";
    return std::nullopt;
  }
  // Five bits give at most 31, so the difference of two values still fits int32_t.
  const int bits_per_value = static_cast<int>(n);
  // Twips: 20 to the pixel.
  header.width =
      (SignExtend(values[1], bits_per_value) - SignExtend(values[0], bits_per_value)) / 20;
  header.height =
      (SignExtend(values[3], bits_per_value) - SignExtend(values[2], bits_per_value)) / 20;
  // 8.8 fixed point, little-endian.
  header.frame_rate =
      static_cast<uint8_t>(body[rate_at + 1]) + static_cast<uint8_t>(body[rate_at]) / 256.0;
  return header;
}

}  // namespace swf::play
