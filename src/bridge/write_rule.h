#pragma once

#include <optional>
#include <string_view>

namespace swf {

// What both browser bridges let a movie write (an exec) or a backup restore: only what the helper
// itself writes, a score list or a config.dat, never a file the browser or the system would run
// or load as something else.

// False for a file name the helper never writes (`path` may hold folders; only its last part,
// after "/" or "\", counts): a folder (an empty last part), the names a browser loads as a movie,
// a page, a script, a module, a style sheet or a manifest, the programs Windows starts, the pages
// and settings of web servers, and the own files of the helper and of swfhelper-web
// (kRefusedEndings, kRefusedNames in write_rule.cpp), in any ASCII case, also with dots or blanks
// after them (which Windows and FAT folders drop).
bool WritableName(std::string_view path);

// True for content the helper may replace or store: nothing (an empty file) or variable text,
// whose first byte is "&" as in every list and config.dat the helper writes. A movie, a page, a
// script or a picture never starts so.
bool IsVariableText(std::string_view content);

// The rule both bridges ask before anything is written: the name, and where it is known the
// content the write replaces or stores (the stored file, or the file the site or the movie's
// folder ships at that place; nullopt when there is none).
bool MayWrite(std::string_view path, std::optional<std::string_view> content);

}  // namespace swf
