#include "web/web_exec.h"

#include <gtest/gtest.h>

#include "web/json_text.h"

namespace swf::web {
namespace {

const ExecSettings kQuiz{"/spiele/quiz", {"HSTOOL"}, false};
const std::string kToday = "16.12.2026";

TEST(PlanExec, NamesTheFileByTheHelpersPathRule) {
  struct Case {
    std::string line;
    std::string file;
  } cases[] = {
      {"swfhelper.exe\ths_eintrag\t\\liste.txt\tAnna Maria\t5", "/spiele/quiz/liste.txt"},
      {"swfhelper hs_eintrag /liste.txt Anna 5", "/spiele/quiz/liste.txt"},
      {"C:\\Quiz\\HSTOOL.EXE hs_reset liste.txt", "/spiele/quizliste.txt"},
      {"swfhelper.exe config sound 1", "/spiele/quizconfig.dat"},
      {"swfhelper.exe", ""},
      {"swfhelper.exe hs_reset", ""},
  };
  for (const Case& c : cases) {
    const ExecPlan plan = PlanExec(c.line, kQuiz);
    EXPECT_TRUE(plan.run) << c.line;
    EXPECT_EQ(plan.file, c.file) << c.line;
  }
}

TEST(PlanExec, RunsNoOtherProgram) {
  const ExecPlan other = PlanExec("notepad.exe liste.txt", kQuiz);
  EXPECT_FALSE(other.run);
  EXPECT_EQ(*other.notice,
            "Das Programm \xE2\x80\x9Enotepad.exe\xE2\x80\x9C wird im Browser nicht gestartet.");
  const ExecPlan batch = PlanExec("C:\\quiz\\START.BAT\tx", kQuiz);
  EXPECT_FALSE(batch.run);
  EXPECT_NE(batch.notice->find("Batch-Dateien"), std::string::npos);
  EXPECT_FALSE(PlanExec("  ", kQuiz).run);
}

TEST(PlanExec, RefusesListNamesLeavingTheFolder) {
  for (const char* name : {"/../liste.txt", "\\..\\..\\x.txt", "sub/x.txt", "/a/../../x",
                           "C:\\x.txt", "/.liste.txt.swfhelper-lock"}) {
    const ExecPlan plan = PlanExec(std::string("swfhelper\ths_eintrag\t") + name + "\tA\t1", kQuiz);
    EXPECT_FALSE(plan.run) << name;
    ASSERT_TRUE(plan.box) << name;
    EXPECT_EQ(plan.box->text, "Ungültiger Dateiname.") << name;
  }
}

TEST(RunExec, EntersAResultIntoTheHandedInList) {
  const ExecResult fresh =
      RunExec("swfhelper\ths_eintrag\t/l.txt\tJ\xC3\xBCrgen M\xC3\xBCller\t420", kQuiz,
              std::nullopt, kToday);
  EXPECT_EQ(fresh.exit_code, 0);
  ASSERT_EQ(fresh.written.size(), 1u);
  const std::string& list = fresh.written.at("/spiele/quiz/l.txt");
  EXPECT_TRUE(list.starts_with(
      "&n1=J\xC3\xBCrgen M\xC3\xBCller&p1=420&d1=16.12.2026\r\n&n2=&p2=0&d2=\r\n"));

  const ExecResult second = RunExec("swfhelper hs_eintrag /l.txt Bert 500", kQuiz, list, kToday);
  EXPECT_TRUE(
      second.written.at("/spiele/quiz/l.txt")
          .starts_with("&n1=Bert&p1=500&d1=16.12.2026\r\n&n2=J\xC3\xBCrgen M\xC3\xBCller&"));
}

TEST(RunExec, WritesWindows1252ForOldMovies) {
  const ExecSettings old{"/q", {}, true};
  const ExecResult result =
      RunExec("swfhelper\ths_eintrag\t/l.txt\tJ\xC3\xBCrgen\t1", old, std::nullopt, kToday);
  EXPECT_TRUE(result.written.at("/q/l.txt").starts_with("&n1=J\xFCrgen&p1=1&"));
}

TEST(RunExec, ReportsABadNumberInABoxAndWritesNothing) {
  const std::string list =
      RunExec("swfhelper hs_eintrag /l.txt Bert 5", kQuiz, std::nullopt, kToday)
          .written.at("/spiele/quiz/l.txt");
  const ExecResult result = RunExec("swfhelper hs_eintrag /l.txt Anna 1.5", kQuiz, list, kToday);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_TRUE(result.written.empty());
  ASSERT_TRUE(result.box);
  EXPECT_EQ(result.box->icon, "error");
  EXPECT_EQ(result.box->text, "'1.5' ist kein gültiger Integerwert.");
}

TEST(RunExec, ShowsTheAboutTextAndRefusesTheFolderAsAFile) {
  const ExecResult about = RunExec("swfhelper.exe", kQuiz, std::nullopt, kToday);
  ASSERT_TRUE(about.box);
  EXPECT_EQ(about.box->icon, "info");
  EXPECT_FALSE(about.box->text.empty());
  const ExecResult folder = RunExec("swfhelper hs_reset", kQuiz, std::nullopt, kToday);
  EXPECT_EQ(folder.exit_code, 1);
  EXPECT_EQ(folder.box->text, "Dateizugriff verweigert.");
}

}  // namespace
}  // namespace swf::web

namespace swf::web {
namespace {

TEST(JsonString, EscapesWhatJsonMustAndMendsBrokenUtf8) {
  EXPECT_EQ(JsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(JsonString("Zeile 1\nZeile 2\t\x01"), "\"Zeile 1\\u000aZeile 2\\u0009\\u0001\"");
  EXPECT_EQ(JsonString("J\xFCrgen"), "\"J\xEF\xBF\xBDrgen\"");  // a Windows-1252 byte
  EXPECT_EQ(JsonString("\xE2\x80\x9E\xC3\xBC\xE2\x80\x9C"), "\"\xE2\x80\x9E\xC3\xBC\xE2\x80\x9C\"");
}

TEST(JsonBox, IsNullOrAnObject) {
  EXPECT_EQ(JsonBox(std::nullopt), "null");
  EXPECT_EQ(JsonBox(Box{"error", "swfhelper", "Datei nicht gefunden."}),
            "{\"icon\":\"error\",\"title\":\"swfhelper\",\"text\":\"Datei nicht gefunden.\"}");
}

}  // namespace
}  // namespace swf::web
