#pragma once

#include <string>
#include <string_view>

namespace swf {

// The variable text a Flash movie loads: pairs "&key=value" run together.

// `data_dir` followed directly by `name`: no separator is added or removed.
std::string BuildListPath(std::string_view data_dir, std::string_view name);

// A value in the form it is written: "&", CR and LF, which would break the line into other
// pairs or lines, become %26, %0D and %0A, and Ctrl-Z, which ends the file for its reader,
// becomes %1A (the movie percent-decodes them back); every other byte stays as it is.
std::string EncodeValue(std::string_view value);

// A key in the form it is written: like EncodeValue, and "=" becomes %3D so that the key cannot
// end early.
std::string EncodeKey(std::string_view key);

// False when EncodeValue(value) is `value` itself, for sure; true when it may differ. Cheaper
// than encoding: most values hold no byte that encoding changes.
bool ValueMayNeedEncoding(std::string_view value);

// The size of EncodeValue(value), without building it.
size_t EncodedValueSize(std::string_view value);

// Writes EncodeValue(value) to `out`, which has room for EncodedValueSize(value) bytes, and
// returns the end of what it wrote.
char* WriteEncodedValue(std::string_view value, char* out);

}  // namespace swf
