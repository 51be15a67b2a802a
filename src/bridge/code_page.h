#pragma once

#include <string>
#include <string_view>

namespace swf {

// UTF-8 `text` in Windows-1252, as a Western European Windows converts text for a program that
// reads the ANSI code page: a character 1252 holds becomes its byte; one it lacks becomes its
// closest look-alike (a Latin letter with a diacritic 1252 lacks -> the base letter, typographic
// dashes, quotes and blanks -> their plain forms), else "?". Bytes that are no valid UTF-8
// become "?" too.
std::string Utf8ToWindows1252(std::string_view text);

// Windows-1252 `text` as UTF-8. The five bytes 1252 leaves unassigned (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) become U+0081 and so on, as Windows maps them.
std::string Windows1252ToUtf8(std::string_view text);

// `text` with every byte sequence that is no valid UTF-8 replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

}  // namespace swf
