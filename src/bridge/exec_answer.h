#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/box.h"

namespace swf {

// What one exec did, as both wings tell their page; ExecAnswerJson is its one encoding.
struct ExecAnswer {
  bool ran = false;                   // the helper ran (JSON "ran")
  std::optional<int> exit_code;       // its exit status, when it ran ("exitCode")
  std::optional<Box> box;             // what it showed ("box", null for none)
  std::optional<std::string> notice;  // why no helper ran: another program ("notice")
  // Where the page itself keeps the files (swfhelper-web): the file the command works on, as the
  // page stores it ("file", null: none to read), and the files the run wrote ("written").
  // Absent from the JSON when not set.
  std::optional<std::optional<std::string>> file;
  std::optional<std::vector<std::string>> written;
};

// The answer as one JSON object: {"ran":true,"exitCode":0,"box":null,"notice":null} and, where
// set, "file" and "written".
std::string ExecAnswerJson(const ExecAnswer& answer);

// `text` as a JSON string literal. Bytes that are no valid UTF-8 become U+FFFD.
std::string JsonString(std::string_view text);

// The box as a JSON object, or null.
std::string JsonBox(const std::optional<Box>& box);

}  // namespace swf
