// ExtractValue, the reference rule of the list reader: what follows a key in a line, up to the
// next "&"; and values written in encoded form come back through it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

#include "support/reference_text.h"
#include "vartext/var_line.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool OnlyLetters(const std::string& word) {
  for (const char c : word) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string key = input.ConsumeRandomLengthString(32);
  const int number = input.ConsumeIntegralInRange(1, 100);
  const std::string line = input.ConsumeRemainingBytesAsString();

  const std::string value = swf::reference::ExtractValue(key, line);
  Check(value.find('&') == std::string::npos);
  const size_t found = line.find(key);
  if (found == std::string::npos) {
    Check(value.empty());
  } else {
    // The value starts right after the first occurrence of the key and ends at "&" or the end.
    Check(line.compare(found + key.size(), value.size(), value) == 0);
    const size_t end = found + key.size() + value.size();
    Check(end == line.size() || line[end] == '&');
  }

  // A pair written by AppendPair gives its value back, in written form, whatever it holds.
  if (OnlyLetters(key)) {
    std::string written = "&0=a";  // a pair no key of letters and a number can match
    swf::reference::AppendPair(written, key, number, line);
    swf::reference::AppendPair(written, "zz", 1, "b");
    const std::string back =
        swf::reference::ExtractValue("&" + key + std::to_string(number) + "=", written);
    Check(back == swf::EncodeValue(line));
  }
  return 0;
}
