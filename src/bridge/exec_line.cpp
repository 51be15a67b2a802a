#include "bridge/exec_line.h"

#include <algorithm>

#include "bridge/code_page.h"
#include "platform/command_line.h"

namespace swf {
namespace {

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() &&
         EqualsIgnoringAsciiCase(text.substr(text.size() - end.size()), end);
}

}  // namespace

std::vector<std::string> SplitExecLine(std::string_view line) {
  if (line.find('\t') == std::string_view::npos) {
    // The splitter reads past the program name; a stand-in first token lets it read the
    // program part by the same rule.
    std::string with_program = "x ";
    with_program += line;
    return SplitCommandLine(with_program);
  }
  std::vector<std::string> parts;
  size_t begin = 0;
  while (begin <= line.size()) {
    size_t end = line.find('\t', begin);
    if (end == std::string_view::npos) end = line.size();
    if (end > begin) parts.emplace_back(line.substr(begin, end - begin));
    begin = end + 1;
  }
  return parts;
}

std::string_view ProgramFileName(std::string_view program) {
  const size_t slash = program.find_last_of("/\\");
  return slash == std::string_view::npos ? program : program.substr(slash + 1);
}

ProgramKind ClassifyProgram(std::string_view program,
                            const std::vector<std::string>& helper_names) {
  const std::string_view name = ProgramFileName(program);
  std::vector<std::string> helpers = {"swfhelper"};
  helpers.insert(helpers.end(), helper_names.begin(), helper_names.end());
  for (const std::string& helper : helpers) {
    if (EqualsIgnoringAsciiCase(name, helper) || EqualsIgnoringAsciiCase(name, helper + ".exe")) {
      return ProgramKind::kHelper;
    }
  }
  if (EndsWithIgnoringAsciiCase(name, ".bat") || EndsWithIgnoringAsciiCase(name, ".cmd")) {
    return ProgramKind::kBatch;
  }
  return ProgramKind::kOther;
}

std::optional<std::string> NotStartedNotice(const std::vector<std::string>& parts,
                                            ProgramKind kind) {
  if (parts.empty()) return "Der Film hat kein Programm zum Starten angegeben.";
  const std::string program = ValidUtf8(ProgramFileName(parts[0]));
  switch (kind) {
    case ProgramKind::kBatch:
      return "Batch-Dateien (\xE2\x80\x9E" + program +
             "\xE2\x80\x9C) werden im Browser nicht ausgef\xC3\xBChrt.";
    case ProgramKind::kOther:
      return "Das Programm \xE2\x80\x9E" + program +
             "\xE2\x80\x9C wird im Browser nicht gestartet.";
    case ProgramKind::kHelper:
      break;
  }
  return std::nullopt;
}

ExecPlan PlanExec(std::string_view line, const ExecSettings& settings) {
  ExecPlan plan;
  plan.args = SplitExecLine(line);
  if (!plan.args.empty()) plan.program = ClassifyProgram(plan.args[0], settings.helper_names);
  plan.notice = NotStartedNotice(plan.args, plan.program);
  return plan;
}

}  // namespace swf
