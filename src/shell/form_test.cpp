/*
 * Runs the form against a fake platform that keeps files in a map and records the boxes shown, so
 * a test can compare exit status, files and messages. FormCreate carries out the whole run in one
 * call; arguments and planned failures must therefore be set before it. Table tests that count
 * boxes or writes give every row a platform and form of its own.
 */
#include "shell/form.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "shell/about_text.h"
#include "support/fake_platform.h"

namespace swf {
namespace {

class FormTest : public ::testing::Test {
 protected:
  // Appends to the platform's arguments, which already hold the program path as argument 0. The
  // first text given here is thus argument 1, the command word.
  int Run(std::vector<std::string> args) {
    platform_.args.insert(platform_.args.end(), args.begin(), args.end());
    return form_.FormCreate();
  }

  // Declared before form_, which keeps a reference to it: members are built in this order and
  // destroyed in reverse.
  fakes::FakePlatform platform_;
  TForm1 form_{platform_};
};

TEST_F(FormTest, NoArgumentShowsTheAboutTextTitledByTheProgramName) {
  // An upper-case name shows that the title went through ApplicationTitle: SWFHELPER.EXE becomes
  // "Swfhelper".
  platform_.args = {"C:\\Games\\SWFHELPER.EXE"};
  EXPECT_EQ(Run({}), kExitOk);
  ASSERT_EQ(platform_.shown.size(), 1u);
  EXPECT_EQ(platform_.shown[0].kind, "message");
  EXPECT_EQ(platform_.shown[0].title, "Swfhelper");
  EXPECT_EQ(platform_.shown[0].text, AboutText());
  EXPECT_TRUE(platform_.files.empty());
  EXPECT_TRUE(form_.end_requested());
}

TEST_F(FormTest, HidesTheWindowAndSetsTheLabels) {
  EXPECT_EQ(Run({"hs_reset", "\\s.txt", "x"}), kExitOk);
  // The form starts at 315 by 152 and is set to zero before the command runs.
  EXPECT_EQ(form_.Width, 0);
  EXPECT_EQ(form_.Height, 0);
  EXPECT_EQ(form_.Label1, "C:\\Games\\Quiz\\swfhelper.exe");
  EXPECT_EQ(form_.Label2, "hs_reset");
  EXPECT_EQ(form_.Label3, "\\s.txt");
  // A reset makes no use of argument 3, but the labels are filled before the command word is
  // looked up.
  EXPECT_EQ(form_.Label4, "x");
  // The directory stays here because a reset leaves the place caption alone.
  EXPECT_EQ(form_.Label5, "C:\\Games\\Quiz");
  EXPECT_EQ(form_.DataDir, "C:\\Games\\Quiz");
  EXPECT_EQ(form_.ListFileName, "\\s.txt");
  EXPECT_TRUE(platform_.files.contains("C:\\Games\\Quiz\\s.txt"));
  EXPECT_TRUE(platform_.shown.empty());
}

TEST_F(FormTest, TimedEntryShowsItsPlaceInLabelFive) {
  ASSERT_EQ(Run({"hs2_eintrag", "\\t.txt", "Anna", "12", "95"}), kExitOk);
  // The run's place_caption refers to Label5, so place 1 overwrites the directory put there before
  // the command started.
  EXPECT_EQ(form_.Label5, "1");
}

TEST_F(FormTest, ConfigWritesBesideTheDirectoryName) {
  ASSERT_EQ(Run({"config", "sound", "1"}), kExitOk);
  // Folder and name are joined with nothing between them, which is why the list names in these
  // tests bring their own backslash.
  EXPECT_EQ(platform_.files.at("C:\\Games\\Quizconfig.dat"), "&sound=1");
}

// A bridge asks before the run which file it works on: the same file the run then writes.
TEST_F(FormTest, FileOfRunIsTheFileTheRunWorksOn) {
  // Has to equal the fake's current directory, from which the run builds its path; with another
  // folder the two paths could not agree.
  const std::string folder = "C:\\Games\\Quiz";
  const struct {
    std::vector<std::string> args;
    std::optional<std::string> name, path;
  } cases[] = {
      {{"hs_eintrag", "\\s.txt", "Anna", "5"}, "\\s.txt", "C:\\Games\\Quiz\\s.txt"},
      {{"hs2_reset", "t.txt"}, "t.txt", "C:\\Games\\Quizt.txt"},
      {{"config", "sound", "1"}, "config.dat", "C:\\Games\\Quizconfig.dat"},
      {{"hs_reset"}, "", folder},  // no list name: the folder itself, which fails
      {{"hs_eintrag"}, {}, {}},    // runs nothing without argument 2
      {{"config"}, {}, {}},
      {{"HS_RESET", "\\s.txt"}, {}, {}},  // no command word
      {{}, {}, {}},                       // the about text
      {{"--help"}, {}, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"swfhelper.exe"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const std::optional<CommandFile> file = FileOfRun(platform_, args, folder);
    const std::string shown = args.size() > 1 ? args[1] : "";
    ASSERT_EQ(file.has_value(), c.path.has_value()) << shown;
    // Rows that work on no file end here, as there is no path to compare.
    if (!file) continue;
    EXPECT_EQ(file->name, *c.name) << shown;
    EXPECT_EQ(file->path, *c.path) << shown;
    // The fixture's platform serves all rows, so the files of the row before must go, or the count
    // of one below would fail.
    platform_.files.clear();
    platform_.args = args;
    TForm1 form(platform_);
    form.FormCreate();
    // The fake accepts the folder's own path as a file name, so the reset without a list name also
    // leaves one entry.
    ASSERT_EQ(platform_.files.size(), 1u) << shown;
    EXPECT_EQ(platform_.files.begin()->first, *c.path) << shown;
  }
}

TEST_F(FormTest, DispatchByExactCommandWord) {
  const struct {
    std::vector<std::string> args;
    int status;
    bool writes;
  } cases[] = {
      {{"hs_reset", "\\s.txt"}, kExitOk, true},
      {{"hs_check", "\\s.txt"}, kExitOk, true},
      {{"hs_eintrag", "\\s.txt", "A", "1"}, kExitOk, true},
      {{"hs2_reset", "\\s.txt"}, kExitOk, true},
      {{"hs2_eintrag", "\\s.txt", "A", "1"}, kExitOk, true},
      {{"config", "k", "v"}, kExitOk, true},
      {{"hs_eintrag"}, kExitOk, false},
      {{"hs2_eintrag"}, kExitOk, false},
      {{"config"}, kExitOk, false},
      {{"HS_RESET", "\\s.txt"}, kExitUnknownCommand, false},
      {{"hs_reset ", "\\s.txt"}, kExitUnknownCommand, false},
  };
  for (const auto& c : cases) {
    fakes::FakePlatform platform;
    platform.args.insert(platform.args.end(), c.args.begin(), c.args.end());
    TForm1 form(platform);
    EXPECT_EQ(form.FormCreate(), c.status) << c.args[0];
    // The status alone does not tell whether a command ran: "config" without argument 2 gives
    // kExitOk too, but writes nothing.
    EXPECT_EQ(platform.files.empty(), !c.writes) << c.args[0];
    if (c.status == kExitUnknownCommand) {
      ASSERT_EQ(platform.shown.size(), 1u);
      EXPECT_EQ(platform.shown[0].kind, "unknown");
      // The word is reported unchanged, including the blank at the end of "hs_reset ".
      EXPECT_EQ(platform.shown[0].text, c.args[0]);
    }
  }
}

TEST_F(FormTest, AFailureIsReportedOnceWithAFullStop) {
  const struct {
    std::vector<std::string> args;
    std::optional<int> replace_code;
    bool lock_fails;
    std::string message;
  } cases[] = {
      {{"hs_eintrag", "\\s.txt", "A", "zwei"}, {}, false, "'zwei' ist kein gültiger Integerwert."},
      {{"hs_reset", "\\s.txt"}, 3, false, "Ungültiger Dateiname."},
      {{"hs_reset", "\\s.txt"}, 32, false, "E/A-Fehler 32."},
      {{"config", "a", "b"}, 5, false, "Dateizugriff verweigert."},
      {{"hs_reset", "\\s.txt"}, {}, true, "Die Datei ist durch einen anderen Vorgang gesperrt."},
  };
  for (const auto& c : cases) {
    fakes::FakePlatform platform;
    platform.args.insert(platform.args.end(), c.args.begin(), c.args.end());
    // Unset for the rows that fail elsewhere. Codes 3 and 5 have texts of their own, while 32
    // appears as a number in the general one.
    platform.fail_replace_code = c.replace_code;
    // The lock is taken before the command's function is called, so this failure comes before any
    // reading or writing of the list.
    platform.fail_lock = c.lock_fails;
    TForm1 form(platform);
    EXPECT_EQ(form.FormCreate(), kExitFailed) << c.message;
    ASSERT_EQ(platform.shown.size(), 1u) << c.message;
    EXPECT_EQ(platform.shown[0].kind, "error");
    EXPECT_EQ(platform.shown[0].title, "swfhelper");
    EXPECT_EQ(platform.shown[0].text, c.message);
    // FormClick follows the catch blocks, so a run that failed and was reported asks for the end
    // as well.
    EXPECT_TRUE(form.end_requested());
  }
}

// Out of memory while a file is read: reported as such, once, and nothing written. Any other
// exception is not the form's to report.
TEST_F(FormTest, OutOfMemoryIsReportedOnce) {
  const struct {
    const char* label;
    std::function<void()> read_throws;
  } cases[] = {
      {"bad_alloc", [] { throw std::bad_alloc(); }},
      {"length_error", [] { throw std::length_error("text too long"); }},
  };
  for (const auto& c : cases) {
    fakes::FakePlatform platform;
    platform.args.insert(platform.args.end(), {"hs_eintrag", "\\s.txt", "A", "1"});
    // Gives the file a content that any write of a list would change.
    platform.files["C:\\Games\\Quiz\\s.txt"] = "old";
    platform.on_read = c.read_throws;
    TForm1 form(platform);
    EXPECT_EQ(form.FormCreate(), kExitFailed) << c.label;
    ASSERT_EQ(platform.shown.size(), 1u) << c.label;
    EXPECT_EQ(platform.shown[0].kind, "error");
    EXPECT_EQ(platform.shown[0].text, WithFullStop(Failure::OutOfMemory().Message())) << c.label;
    EXPECT_EQ(platform.files.at("C:\\Games\\Quiz\\s.txt"), "old") << c.label;
    // Counts the writes as well, since putting back the same text would leave "old" in place
    // unnoticed.
    EXPECT_EQ(platform.replace_count, 0) << c.label;
  }
}

TEST_F(FormTest, OtherExceptionsPassThrough) {
  platform_.files["C:\\Games\\Quiz\\s.txt"] = "old";
  platform_.on_read = [] { throw std::runtime_error("not the form's"); };
  // A runtime_error is neither a bad_alloc nor a length_error, so FormCreate throws it on before
  // it shows a box.
  EXPECT_THROW(Run({"hs_eintrag", "\\s.txt", "A", "1"}), std::runtime_error);
  EXPECT_TRUE(platform_.shown.empty());
}

}  // namespace
}  // namespace swf
