#include "bridge/exec_line.h"

#include <gtest/gtest.h>

namespace swf {
namespace {

using Parts = std::vector<std::string>;

TEST(SplitExecLine, TabFormKeepsBlanksElseTheHelpersCommandLineRule) {
  const struct {
    std::string line;
    Parts parts;
  } cases[] = {
      // TAB form: blanks stay inside a part, empty parts are dropped, quotes are ordinary.
      {"swfhelper.exe\ths_eintrag\t/liste.txt\tAnna Maria\t420",
       {"swfhelper.exe", "hs_eintrag", "/liste.txt", "Anna Maria", "420"}},
      {"swfhelper.exe\t\ths_reset\t\t/l.txt\t", {"swfhelper.exe", "hs_reset", "/l.txt"}},
      {"\tswfhelper.exe\tconfig\t\"a b\"\t ", {"swfhelper.exe", "config", "\"a b\"", " "}},
      {"C:\\Quiz Daten\\swfhelper.exe\ths_check\t/l.txt",
       {"C:\\Quiz Daten\\swfhelper.exe", "hs_check", "/l.txt"}},
      // Command-line form.
      {"swfhelper.exe hs_eintrag /l.txt Anna 5",
       {"swfhelper.exe", "hs_eintrag", "/l.txt", "Anna", "5"}},
      {R"("C:\Program Files\Quiz\swfhelper.exe" hs_eintrag \l.txt "Anna Maria" 5)",
       {"C:\\Program Files\\Quiz\\swfhelper.exe", "hs_eintrag", "\\l.txt", "Anna Maria", "5"}},
      {R"(swfhelper.exe config a"b c"d)", {"swfhelper.exe", "config", "ab cd"}},
      {R"(swfhelper.exe hs_eintrag "" x)", {"swfhelper.exe", "hs_eintrag", "x"}},
      {"", {}},
      {"   ", {}},
      {"\t\t", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitExecLine(c.line), c.parts) << c.line;
}

TEST(ClassifyProgram, HelperByFileNameIgnoringCaseBatchFilesAndOthers) {
  const Parts names = {"quiztool", "Punkte.EXE"};
  const struct {
    std::string program;
    ProgramKind kind;
  } cases[] = {
      {"swfhelper.exe", ProgramKind::kHelper},
      {"SWFHELPER.EXE", ProgramKind::kHelper},
      {"swfhelper", ProgramKind::kHelper},
      {"C:\\Spiele\\Quiz\\SwfHelper.exe", ProgramKind::kHelper},
      {"./bin/swfhelper", ProgramKind::kHelper},
      {"quiztool", ProgramKind::kHelper},
      {"QuizTool.exe", ProgramKind::kHelper},
      {"punkte.exe", ProgramKind::kHelper},
      {"punkte", ProgramKind::kOther},
      {"swfhelper2.exe", ProgramKind::kOther},
      {"swfhelper.com", ProgramKind::kOther},
      {"swfhelper.exe\\x", ProgramKind::kOther},
      {"notepad.exe", ProgramKind::kOther},
      {"start.bat", ProgramKind::kBatch},
      {"C:\\Quiz\\START.BAT", ProgramKind::kBatch},
      {"run.Cmd", ProgramKind::kBatch},
      {"swfhelper.exe.bat", ProgramKind::kBatch},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClassifyProgram(c.program, names), c.kind) << c.program;
  }
  EXPECT_EQ(ClassifyProgram("quiztool", {}), ProgramKind::kOther);
  EXPECT_EQ(ProgramFileName("C:\\a/b\\quiz.exe"), "quiz.exe");
}

// The line is split and its program classified once; the notice follows from that kind.
TEST(PlanExec, SplitsOnceClassifiesOnceAndSaysWhyNoHelperRuns) {
  ExecSettings settings;
  settings.helper_names = {"HSTOOL"};
  const struct {
    std::string line;
    Parts args;
    ProgramKind program;
    std::optional<std::string> notice;
  } cases[] = {
      {"swfhelper.exe\ths_reset\t/l.txt",
       {"swfhelper.exe", "hs_reset", "/l.txt"},
       ProgramKind::kHelper,
       std::nullopt},
      {"C:\\Quiz\\hstool.exe config a 1",
       {"C:\\Quiz\\hstool.exe", "config", "a", "1"},
       ProgramKind::kHelper,
       std::nullopt},
      {"notepad.exe liste.txt",
       {"notepad.exe", "liste.txt"},
       ProgramKind::kOther,
       "Das Programm \xE2\x80\x9Enotepad.exe\xE2\x80\x9C wird im Browser nicht gestartet."},
      {"C:\\quiz\\START.BAT\tx",
       {"C:\\quiz\\START.BAT", "x"},
       ProgramKind::kBatch,
       "Batch-Dateien (\xE2\x80\x9ESTART.BAT\xE2\x80\x9C) werden im Browser nicht "
       "ausgef\xC3\xBChrt."},
      {"  ", {}, ProgramKind::kOther, "Der Film hat kein Programm zum Starten angegeben."},
  };
  for (const auto& c : cases) {
    const ExecPlan plan = PlanExec(c.line, settings);
    EXPECT_EQ(plan.args, c.args) << c.line;
    EXPECT_EQ(plan.program, c.program) << c.line;
    EXPECT_EQ(plan.notice, c.notice) << c.line;
  }
}

}  // namespace
}  // namespace swf
