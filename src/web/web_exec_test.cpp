/*
 * Checks how an exec line is planned, run and restored for the browser, with plain strings in
 * place of the page's storage. PlanLine gives what the page learns before a run; RunLine plans and
 * runs in one go, and the map it returns is what the page would store. A test that needs an
 * existing list takes it from one run's written map and hands it to the next as content.
 * RestoreRefusal stands apart: it judges a folder, a path and contents without any exec.
 */
#include "web/web_exec.h"

#include <gtest/gtest.h>

#include <map>

namespace swf::web {
namespace {

WebExecSettings Settings(std::string folder, std::vector<std::string> helper_names,
                         bool windows_1252) {
  WebExecSettings settings;
  settings.folder = std::move(folder);
  settings.helper_names = std::move(helper_names);
  settings.windows_1252 = windows_1252;
  return settings;
}

// What the page learns before the run, and what the run did.
struct Planned {
  bool run;
  std::string file;  // "" for none
  std::optional<Box> box;
  std::optional<std::string> notice;
};

// Box and notice come from PlanAnswer, but the file comes from the plan itself. A missing file
// turns into "", so "" covers both a command without a file and a name refused in advance.
Planned PlanLine(const std::string& line, const WebExecSettings& settings) {
  const WebExec exec = PlanWebExec(line, settings);
  const ExecAnswer answer = PlanAnswer(exec);
  return {Runs(exec), exec.file.value_or(""), answer.box, answer.notice};
}

struct Ran {
  std::optional<int> exit_code;
  std::optional<Box> box;
  std::map<std::string, std::string> written;
};

// Calls RunExec without asking Runs first, so use it for lines that do run. The answer lists the
// written names and the map holds their contents; the counts must agree or the page would miss a
// file.
Ran RunLine(const std::string& line, const WebExecSettings& settings,
            const std::optional<std::string>& content, const std::string& today,
            bool writes_fail = false) {
  const WebExecDone done = RunExec(PlanWebExec(line, settings), content, today, writes_fail);
  EXPECT_EQ(done.answer.written->size(), done.written.size()) << line;
  return {done.answer.exit_code, done.answer.box, done.written};
}

// HSTOOL is accepted as a helper name here, so a line starting HSTOOL.EXE runs just as swfhelper
// does.
const WebExecSettings kQuiz = Settings("/spiele/quiz", {"HSTOOL"}, false);
const std::string kToday = "16.12.2026";

// The list name is appended to the folder with no separator added, and backslashes become slashes.
// "\liste.txt" therefore gives "/spiele/quiz/liste.txt", while "liste.txt" gives
// "/spiele/quizliste.txt", beside the folder. The last two rows name no file but still run.
TEST(PlanWebExec, NamesTheFileByTheHelpersPathRule) {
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
    const Planned plan = PlanLine(c.line, kQuiz);
    EXPECT_TRUE(plan.run) << c.line;
    EXPECT_EQ(plan.file, c.file) << c.line;
  }
}

// At the site's top the folder is "", and the helper's path rule gives "config.dat": the page
// stores it under its URL path.
TEST(PlanWebExec, NamesTheFileAtTheSitesTopByItsUrlPath) {
  const WebExecSettings top = Settings("", {}, false);
  EXPECT_EQ(PlanLine("swfhelper config sound 1", top).file, "/config.dat");
  EXPECT_EQ(PlanLine("swfhelper hs_reset \\liste.txt", top).file, "/liste.txt");
  const Ran ran = RunLine("swfhelper config sound 1", top, std::nullopt, kToday);
  EXPECT_EQ(ran.exit_code, 0);
  // The run must report the same key the plan named, or the page would lock one file and store
  // another.
  EXPECT_EQ(ran.written.count("/config.dat"), 1u);
}

TEST(PlanWebExec, RunsNoOtherProgram) {
  const Planned other = PlanLine("notepad.exe liste.txt", kQuiz);
  EXPECT_FALSE(other.run);
  // The escapes are the UTF-8 bytes of the German quotation marks. The notice names the program
  // without its arguments.
  EXPECT_EQ(*other.notice,
            "Das Programm \xE2\x80\x9Enotepad.exe\xE2\x80\x9C wird im Browser nicht gestartet.");
  const Planned batch = PlanLine("C:\\quiz\\START.BAT\tx", kQuiz);
  EXPECT_FALSE(batch.run);
  EXPECT_NE(batch.notice->find("Batch-Dateien"), std::string::npos);
  EXPECT_FALSE(PlanLine("  ", kQuiz).run);
}

TEST(PlanWebExec, RefusesListNamesLeavingTheFolder) {
  // These names are stopped in the plan with a box, not a notice. "/a/../../x" would climb from
  // /spiele/quiz/a to /spiele/x, and "sub/x.txt" would land in the neighbouring folder
  // /spiele/quizsub.
  for (const char* name : {"/../liste.txt", "\\..\\..\\x.txt", "sub/x.txt", "/a/../../x",
                           "C:\\x.txt", "/.liste.txt.swfhelper-lock"}) {
    const Planned plan = PlanLine(std::string("swfhelper\ths_eintrag\t") + name + "\tA\t1", kQuiz);
    EXPECT_FALSE(plan.run) << name;
    ASSERT_TRUE(plan.box) << name;
    EXPECT_EQ(plan.box->text, "Ungültiger Dateiname.") << name;
  }
}

TEST(RunExec, EntersAResultIntoTheHandedInList) {
  // Tabs separate the arguments here, so the space in the name does not split it.
  const Ran fresh = RunLine("swfhelper\ths_eintrag\t/l.txt\tJ\xC3\xBCrgen M\xC3\xBCller\t420",
                            kQuiz, std::nullopt, kToday);
  EXPECT_EQ(fresh.exit_code, 0);
  ASSERT_EQ(fresh.written.size(), 1u);
  const std::string& list = fresh.written.at("/spiele/quiz/l.txt");
  EXPECT_TRUE(list.starts_with(
      "&n1=J\xC3\xBCrgen M\xC3\xBCller&p1=420&d1=16.12.2026\r\n&n2=&p2=0&d2=\r\n"));

  // 500 beats the stored 420, so Bert takes place 1 and the earlier entry moves down to place 2.
  const Ran second = RunLine("swfhelper hs_eintrag /l.txt Bert 500", kQuiz, list, kToday);
  EXPECT_TRUE(
      second.written.at("/spiele/quiz/l.txt")
          .starts_with("&n1=Bert&p1=500&d1=16.12.2026\r\n&n2=J\xC3\xBCrgen M\xC3\xBCller&"));
}

TEST(RunExec, WritesWindows1252ForOldMovies) {
  const WebExecSettings old = Settings("/q", {}, true);
  const Ran result =
      RunLine("swfhelper\ths_eintrag\t/l.txt\tJ\xC3\xBCrgen\t1", old, std::nullopt, kToday);
  // The two bytes C3 BC of the line end up as the single byte FC in the file.
  EXPECT_TRUE(result.written.at("/q/l.txt").starts_with("&n1=J\xFCrgen&p1=1&"));
}

TEST(RunExec, ReportsABadNumberInABoxAndWritesNothing) {
  const std::string list =
      RunLine("swfhelper hs_eintrag /l.txt Bert 5", kQuiz, std::nullopt, kToday)
          .written.at("/spiele/quiz/l.txt");
  const Ran result = RunLine("swfhelper hs_eintrag /l.txt Anna 1.5", kQuiz, list, kToday);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_TRUE(result.written.empty());
  ASSERT_TRUE(result.box);
  EXPECT_EQ(result.box->icon, "error");
  EXPECT_EQ(result.box->text, "'1.5' ist kein gültiger Integerwert.");
}

TEST(RunExec, ShowsTheAboutTextAndRefusesTheFolderAsAFile) {
  const Ran about = RunLine("swfhelper.exe", kQuiz, std::nullopt, kToday);
  ASSERT_TRUE(about.box);
  EXPECT_EQ(about.box->icon, "info");
  EXPECT_FALSE(about.box->text.empty());
  // Without a list name the path is the bare folder "/spiele/quiz", which WebPlatform treats as no
  // file and refuses.
  const Ran folder = RunLine("swfhelper hs_reset", kQuiz, std::nullopt, kToday);
  EXPECT_EQ(folder.exit_code, 1);
  EXPECT_EQ(folder.box->text, "Dateizugriff verweigert.");
}

// The bridges' write rule: a name or a content the helper never writes is refused through its
// own failure path (its box, exit status 1), and nothing is written.
TEST(RunExec, RefusesWhatTheHelperNeverWrites) {
  const WebExecSettings top = Settings("", {}, false);
  // The first rows fail by name, whatever the file holds; a capital ending or a trailing dot makes
  // no difference. The rows for bild.png, film and config fail by the content already there.
  // hs_check is refused too, because the rule is applied when the file is locked, before the
  // command does its work.
  const struct {
    std::string line;
    const WebExecSettings& settings;
    std::optional<std::string> content;  // stored, or the site's own file at that URL
  } cases[] = {
      {"swfhelper\ths_reset\t\\quiz.swf", kQuiz, std::nullopt},
      {"swfhelper\ths_reset\t\\QUIZ.SWF.", kQuiz, std::nullopt},
      {"swfhelper\ths_check\t\\quiz.swf", kQuiz, "FWS\x05"},
      {"swfhelper\ths_eintrag\t\\ruffle\\core.wasm\tAnna\t5", top, std::nullopt},
      {"swfhelper\ths_reset\t\\index.html", top, std::nullopt},
      {"swfhelper\ths_reset\t\\swfhelper-sw.js", top, std::nullopt},
      {"swfhelper\ths2_reset\t\\stil.css", kQuiz, std::nullopt},
      {"swfhelper\ths_reset\t\\bild.png", kQuiz, "\x89PNG\r\n"},
      {"swfhelper\ths_eintrag\t\\film\tAnna\t5", kQuiz, "CWS\x08"},  // a movie without an ending
      {"swfhelper\tconfig\tsound\t1", kQuiz, "<!doctype html>"},     // a page at <folder>config.dat
  };
  for (const auto& c : cases) {
    const Planned plan = PlanLine(c.line, c.settings);
    // The plan still says run: the refusal has to come from the helper itself, with its box and
    // exit status.
    EXPECT_TRUE(plan.run) << c.line;
    const Ran result = RunLine(c.line, c.settings, c.content, kToday);
    EXPECT_EQ(result.exit_code, 1) << c.line;
    ASSERT_TRUE(result.box) << c.line;
    EXPECT_EQ(result.box->icon, "error") << c.line;
    EXPECT_EQ(result.box->title, "swfhelper") << c.line;
    EXPECT_EQ(result.box->text, "Dateizugriff verweigert.") << c.line;
    EXPECT_TRUE(result.written.empty()) << c.line;
  }
  // A name refused whatever is there: the page reads nothing for it (no lock, no site's copy).
  EXPECT_EQ(PlanLine("swfhelper\ths_reset\t\\quiz.swf", kQuiz).file, "");
  // This name alone is allowed, so the plan must name the file for the page to read; its content
  // then decides.
  EXPECT_EQ(PlanLine("swfhelper\ths_reset\t\\bild.png", kQuiz).file, "/spiele/quiz/bild.png");
  // What the helper wrote itself, and an empty file, it writes again.
  const std::string list =
      RunLine("swfhelper hs_eintrag /l.txt Anna 5", kQuiz, std::nullopt, kToday)
          .written.at("/spiele/quiz/l.txt");
  for (const std::optional<std::string>& content :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>(list)}) {
    const Ran result = RunLine("swfhelper hs_reset /l.txt", kQuiz, content, kToday);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.written.size(), 1u);
  }
}

TEST(RunExec, AStorageThatRefusedTheWriteGivesTheDiskFullBox) {
  for (const char* line : {"swfhelper hs_eintrag /l.txt Bert 7", "HSTOOL.EXE config sound 1",
                           "swfhelper hs_reset /l.txt"}) {
    // The write rule is checked before the storage failure, so these lines need names it allows to
    // reach the disk-full box.
    const Ran result = RunLine(line, kQuiz, std::nullopt, kToday, /*writes_fail=*/true);
    EXPECT_EQ(result.exit_code, 1) << line;
    ASSERT_TRUE(result.box) << line;
    EXPECT_EQ(result.box->text, "Zu wenig Speicherplatz.") << line;
    EXPECT_TRUE(result.written.empty()) << line;
  }
  // The title follows the program name in the line: HSTOOL.EXE gives "Hstool", swfhelper gives
  // "swfhelper".
  EXPECT_EQ(RunLine("HSTOOL.EXE config sound 1", kQuiz, std::nullopt, kToday, true).box->title,
            "Hstool");
}

// Code 3 means the path is not in its place, code 5 that the write rule forbids the name or a
// content. A shared prefix is not enough: "/Quizconfig.dat" is the folder plus "config.dat" and
// passes, while "/Quizspiel/liste.txt" lies in another folder and gets 3. The folder has to be
// well formed as well, so "/Quiz/", "Quiz" and "/Quiz/.." get 3 even though the path begins with
// them.
TEST(RestoreRefusal, OnlyWhatTheHelperWritesInTheBackupsFolder) {
  const std::string list = "&n1=Anna&p1=5&d1=1.1.2004\r\n";
  const std::string movie = "CWS\x08";
  const struct {
    std::string folder, path, content;
    std::optional<std::string> existing;
    int refusal;  // 0: restored, else the helper's failure code
  } cases[] = {
      {"/Quiz", "/Quiz/highscore.txt", list, std::nullopt, 0},
      {"/Quiz", "/Quiz/daten/liste.txt", list, list, 0},
      {"/Quiz", "/Quizconfig.dat", "&sound=1", std::nullopt, 0},
      {"/Quiz", "/Quiz/leer.txt", "", "", 0},
      {"", "/liste.txt", list, std::nullopt, 0},
      {"", "/config.dat", "&sound=1", std::nullopt, 0},
      // outside the backup's folder
      {"/Quiz", "/Andere/liste.txt", list, std::nullopt, 3},
      {"/Quiz", "/Quiz/../index.txt", list, std::nullopt, 3},
      {"/Quiz", "/Quiz/./liste.txt", list, std::nullopt, 3},
      {"/Quiz", "/Quiz/.liste.txt.swfhelper-lock", "", std::nullopt, 3},
      {"/Quiz", "/Quiz", list, std::nullopt, 3},
      {"/Quiz", "/Quizspiel/liste.txt", list, std::nullopt, 3},
      {"/Quiz", "/Quiz\\..\\x.txt", list, std::nullopt, 3},
      {"/Quiz", "/Quiz/a:b.txt", list, std::nullopt, 3},
      {"/Quiz", "/Quiz/l\nx.txt", list, std::nullopt, 3},
      {"/Quiz/..", "/Quiz/../liste.txt", list, std::nullopt, 3},
      {"/Quiz/", "/Quiz/liste.txt", list, std::nullopt, 3},
      {"Quiz", "Quiz/liste.txt", list, std::nullopt, 3},
      {"", "config.dat", "&sound=1", std::nullopt, 3},
      // a name or a content the helper never writes
      {"/Quiz", "/Quiz/quiz.swf", list, std::nullopt, 5},
      {"/Quiz", "/Quiz/QUIZ.SWF ", list, std::nullopt, 5},
      {"", "/ruffle/core.wasm", list, std::nullopt, 5},
      {"", "/swfhelper-sw.js", list, std::nullopt, 5},
      {"", "/index.html", "", std::nullopt, 5},
      {"/Quiz", "/Quiz/", list, std::nullopt, 5},  // a folder
      {"/Quiz", "/Quiz/daten/", list, std::nullopt, 5},
      {"/Quiz", "/Quiz/liste.txt", movie, std::nullopt, 5},
      {"/Quiz", "/Quiz/liste.txt", "<script>", list, 5},
      {"/Quiz", "/Quiz/film", list, movie, 5},  // the site's own movie there
  };
  for (const auto& c : cases) {
    // The view points into the row's own string, which outlives the call.
    const std::optional<std::string_view> existing =
        c.existing ? std::optional<std::string_view>(*c.existing) : std::nullopt;
    const std::optional<Failure> refusal = RestoreRefusal(c.folder, c.path, c.content, existing);
    EXPECT_EQ(refusal ? refusal->code() : 0, c.refusal) << c.folder << " " << c.path;
  }
}

}  // namespace
}  // namespace swf::web
