/*
 * Cuts the Flash movie out of a projector by the footer at the file's end. MovieLength checks the
 * footer for both ways in: MovieFromProjector works on bytes in memory, while FindMovie opens a
 * file and leaves the stream open for its caller to read the movie or just its signature. In each
 * case the footer is checked first and the movie's first three bytes after it.
 */
#include "play/movie/projector.h"

#include <cstdint>
#include <fstream>

namespace swf::play {
namespace {

constexpr uint32_t kProjectorMagic = 0xFA123456;
// The shortest movie: its signature, version and length.
constexpr uint32_t kShortestMovie = 8;

// Needs at least four bytes. It starts with the last, the highest: 56 34 12 FA gives 0xFA123456.
uint32_t ReadLe32(std::string_view bytes) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[i]);
  return value;
}

bool StartsLikeMovie(std::string_view bytes) {
  const std::string_view signature = bytes.substr(0, 3);
  return signature == "FWS" || signature == "CWS" || signature == "ZWS";
}

// Where the movie lies in a file of `size` bytes ending in `footer`: its length (the movie is
// that many bytes before the footer), or nullopt and the German `error`.
std::optional<uint32_t> MovieLength(uint64_t size, std::string_view footer, std::string_view name,
                                    std::string& error) {
  // The size is tested first because the footer may be empty for a short file, and ReadLe32 would
  // then read past its end.
  if (size < kProjectorFooterSize || ReadLe32(footer) != kProjectorMagic) {
    error = "Die Datei " + std::string(name) +
            " enthält keinen Flash-Film: an ihrem Ende fehlt die Kennung eines Flash-Projektors "
            "(ein Projektor trägt den Film hinter dem Programm, gefolgt von 8 Bytes mit Kennung "
            "und Länge). Ist die Datei unvollständig kopiert, hilft eine neue Kopie; sonst den "
            "Film (.swf) selbst angeben.";
    return std::nullopt;
  }
  const uint32_t length = ReadLe32(footer.substr(4));
  const uint64_t before = size - kProjectorFooterSize;
  // `length` comes from the file and must be checked before it is used to find the start or to set
  // a buffer's size. Comparing it with the bytes before the footer keeps the later subtractions
  // from going below zero.
  if (length < kShortestMovie || length > before) {
    error = "Der Flash-Projektor " + std::string(name) + " ist beschädigt: sein Ende nennt einen " +
            "Film von " + std::to_string(length) + " Bytes, ";
    error += length < kShortestMovie ? "zu kurz für einen Flash-Film."
                                     : "davor stehen aber nur " + std::to_string(before) +
                                           " Bytes. Ist die Datei unvollständig kopiert?";
    return std::nullopt;
  }
  return length;
}

std::string NotAMovieError(std::string_view name) {
  return "Der Flash-Projektor " + std::string(name) +
         " ist beschädigt: der angehängte Teil ist kein Flash-Film (er beginnt nicht mit FWS, "
         "CWS oder ZWS).";
}

std::string CannotReadError(std::string_view path) {
  return "Die Datei " + std::string(path) + " lässt sich nicht lesen.";
}

// Where the movie starts in the file and how long it is; both are already checked against the
// file's size.
struct MovieSpan {
  std::streamoff at;
  uint32_t length;
};

// Opens `path` in `in` and finds the movie by the footer, reading nothing else.
std::optional<MovieSpan> FindMovie(std::ifstream& in, const std::string& path, std::string& error) {
  in.open(path, std::ios::binary | std::ios::ate);
  // Opening at the end makes tellg give the size; -1 stands for a file that could not be opened.
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  std::string footer(kProjectorFooterSize, '\0');
  // A shorter file skips the read and keeps a footer of zeros; MovieLength then refuses it by its
  // size.
  if (size >= static_cast<std::streamoff>(kProjectorFooterSize)) {
    in.seekg(size - static_cast<std::streamoff>(kProjectorFooterSize));
    in.read(footer.data(), static_cast<std::streamsize>(footer.size()));
  }
  // Catches a failed open and a failed footer read alike, before the footer is judged.
  if (!in || size < 0) {
    error = CannotReadError(path);
    return std::nullopt;
  }
  const std::optional<uint32_t> length =
      MovieLength(static_cast<uint64_t>(size), footer, path, error);
  if (!length) return std::nullopt;
  // With 1000 bytes and a length of 300 the movie starts at 1000 - 8 - 300 = 692.
  return MovieSpan{size - static_cast<std::streamoff>(kProjectorFooterSize) - *length, *length};
}

}  // namespace

std::optional<std::string> MovieFromProjector(std::string_view bytes, std::string_view name,
                                              std::string& error) {
  error.clear();
  const std::string_view footer =
      bytes.size() < kProjectorFooterSize ? "" : bytes.substr(bytes.size() - kProjectorFooterSize);
  const std::optional<uint32_t> length = MovieLength(bytes.size(), footer, name, error);
  if (!length) return std::nullopt;
  // Still a view into `bytes`; the movie is copied only once its signature has been accepted.
  const std::string_view movie =
      bytes.substr(bytes.size() - kProjectorFooterSize - *length, *length);
  if (!StartsLikeMovie(movie)) {
    error = NotAMovieError(name);
    return std::nullopt;
  }
  return std::string(movie);
}

std::optional<std::string> ReadMovieFromProjector(const std::string& path, std::string& error) {
  error.clear();
  std::ifstream in;
  const std::optional<MovieSpan> span = FindMovie(in, path, error);
  if (!span) return std::nullopt;
  // The buffer can be made at full size because the length is known to fit in the file.
  std::string movie(span->length, '\0');
  in.seekg(span->at);
  in.read(movie.data(), static_cast<std::streamsize>(movie.size()));
  // A read that ends early also fails the stream, so a partly read movie is not returned.
  if (!in) {
    error = CannotReadError(path);
    return std::nullopt;
  }
  if (!StartsLikeMovie(movie)) {
    error = NotAMovieError(path);
    return std::nullopt;
  }
  return movie;
}

// The error text is dropped: a file that cannot be read simply counts as no projector.
bool IsProjectorFile(const std::string& path) {
  std::ifstream in;
  std::string error;
  const std::optional<MovieSpan> span = FindMovie(in, path, error);
  if (!span) return false;
  std::string signature(3, '\0');
  in.seekg(span->at);
  // Three bytes are there to read, since MovieLength refuses a movie shorter than eight.
  in.read(signature.data(), 3);
  return in && StartsLikeMovie(signature);
}

}  // namespace swf::play
