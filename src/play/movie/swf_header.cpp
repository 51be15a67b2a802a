#include "play/movie/swf_header.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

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
  int result = Z_OK;
  while (stream.avail_out > 0 && result == Z_OK) result = inflate(&stream, Z_SYNC_FLUSH);
  const size_t produced = out.size() - stream.avail_out;
  inflateEnd(&stream);
  if (result != Z_OK && result != Z_STREAM_END) return std::nullopt;
  out.resize(produced);
  return out;
}

uint32_t ReadLe32(std::string_view bytes) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[i]);
  return value;
}

// A "ZWS" movie after its 8-byte header: the length of the LZMA data (4 bytes, little-endian),
// the 5 bytes of LZMA properties, then the raw LZMA stream. The header needs only its start.
constexpr size_t kLzmaPropertiesAt = 12;
constexpr size_t kLzmaDataAt = 17;
// The decoder's dictionary is what a hostile movie could make us allocate (its properties may
// ask for 4 GiB). Matches in the first bytes reach back no further than those bytes, so a small
// dictionary decodes the header exactly as the movie's own would.
constexpr uint32_t kLzmaDictionaryCap = 1 << 16;

// Hands the decoder memory from a fixed budget and refuses what goes beyond it, so no setting
// of a movie's can make it take more.
struct LzmaBudget {
  size_t left = 1 << 20;

  static void* Allocate(void* opaque, size_t count, size_t size) {
    LzmaBudget& budget = *static_cast<LzmaBudget*>(opaque);
    if (size != 0 && count > budget.left / size) return nullptr;
    budget.left -= count * size;
    return malloc(count * size);
  }
  static void Free(void*, void* pointer) { free(pointer); }
};

// The first bytes of a ZWS movie's body, at most `wanted`.
std::optional<std::string> LzmaUnpack(std::string_view file, size_t wanted) {
  if (file.size() < kLzmaDataAt) return std::nullopt;
  const std::string_view properties = file.substr(kLzmaPropertiesAt, 5);
  const uint8_t lc_lp_pb = static_cast<uint8_t>(properties[0]);
  if (lc_lp_pb >= 9 * 5 * 5) return std::nullopt;
  lzma_options_lzma options{};
  options.lc = lc_lp_pb % 9;
  options.lp = lc_lp_pb / 9 % 5;
  options.pb = lc_lp_pb / 45;
  options.dict_size =
      std::clamp(ReadLe32(properties.substr(1)), uint32_t{LZMA_DICT_SIZE_MIN}, kLzmaDictionaryCap);
  const lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  LzmaBudget budget;
  const lzma_allocator allocator{&LzmaBudget::Allocate, &LzmaBudget::Free, &budget};
  lzma_stream stream = LZMA_STREAM_INIT;
  stream.allocator = &allocator;
  if (lzma_raw_decoder(&stream, filters) != LZMA_OK) return std::nullopt;
  std::string out(wanted, '\0');
  const std::string_view data = file.substr(kLzmaDataAt);
  stream.next_in = reinterpret_cast<const uint8_t*>(data.data());
  stream.avail_in = data.size();
  stream.next_out = reinterpret_cast<uint8_t*>(out.data());
  stream.avail_out = out.size();
  lzma_ret result = LZMA_OK;
  while (stream.avail_out > 0 && result == LZMA_OK) result = lzma_code(&stream, LZMA_FINISH);
  const size_t produced = out.size() - stream.avail_out;
  lzma_end(&stream);
  // A body shorter than `wanted` ends the stream early; the caller finds the header incomplete.
  if (result != LZMA_OK && result != LZMA_STREAM_END) return std::nullopt;
  out.resize(produced);
  return out;
}

class BitReader {
 public:
  explicit BitReader(std::string_view bytes) : bytes_(bytes) {}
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
  size_t NextByte() const { return (bit_ + 7) / 8; }

 private:
  std::string_view bytes_;
  size_t bit_ = 0;
};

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
    body_storage = std::move(*inflated);
    body = body_storage;
  } else if (signature == "ZWS") {
    header.compressed = true;
    header.lzma = true;
    std::optional<std::string> unpacked = LzmaUnpack(file, kHeaderBodyBytes);
    if (!unpacked) {
      error = "Der mit LZMA komprimierte Flash-Film ist beschädigt.";
      return std::nullopt;
    }
    body_storage = std::move(*unpacked);
    body = body_storage;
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
  if (!ok || rate_at + 2 > body.size()) {
    error = "Der Kopf des Flash-Films ist unvollständig.";
    return std::nullopt;
  }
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
