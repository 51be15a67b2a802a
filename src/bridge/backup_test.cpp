/*
 * Checks backups from both ends: contents must survive FormatBackup and ParseBackup byte for byte,
 * and hand-written JSON must be loaded, refused file by file, or rejected as a whole with the
 * exact German message. MergeBackupFile is then tried on pairs of contents. Most tests run a table
 * of cases through one loop, with `what` naming the case in a failure. Lists are built with the
 * helper's own FormatList, because only text in exactly that form is recognised as a list.
 */
#include "bridge/backup.h"

#include <gtest/gtest.h>

#include <string>

#include "scores/list_layout.h"
#include "scores/score_table.h"

namespace swf {
namespace {

// A simple list as the helper writes it, with (name, points, date) from the top.
std::string SimpleList(std::initializer_list<ScoreEntry> entries) {
  // Places count from 1. Entries go in as given, without ranking, so an expected list has to be
  // passed in its final order.
  ScoreTable table;
  int place = 1;
  for (const ScoreEntry& entry : entries) table[place++] = entry;
  return FormatList(table, SimpleLayout());
}

// Same as SimpleList in the layout that also keeps the time, the fourth field of an entry.
std::string TimedList(std::initializer_list<ScoreEntry> entries) {
  ScoreTable table;
  int place = 1;
  for (const ScoreEntry& entry : entries) table[place++] = entry;
  return FormatList(table, TimedLayout());
}

// A current backup holding the given files, each entry's JSON written out by hand.
std::string BackupText(const std::string& files) {
  // `files` is pasted in as it is: entries joined by commas, or "" for a backup without files.
  return R"({"format": "swfhelper-backup", "version": 2, "from": "swfhelper-play", "folder": "/quiz", "files": [)" +
         files + "]}";
}

// Nothing is escaped here, so callers write JSON escapes themselves: "\\\\" in the C++ source is
// "\\" in the JSON and one backslash in the name.
std::string Entry(const std::string& name, const std::string& line) {
  return R"({"name": ")" + name + R"(", "codepage": "utf-8", "lines": [")" + line + R"("]})";
}

TEST(Backup, WrittenAndReadBackByteForByte) {
  // Each content strains one step. 0x81, 0x8D and 0x9D have no character assigned in Windows-1252
  // and still need one of their own to come back. The lone LF and CR must not cut a line. The
  // length 9 in the last case takes in the literal's closing zero, so a NUL byte makes the trip
  // too.
  const struct {
    std::string what;
    std::string content;
  } cases[] = {
      {"a simple list", SimpleList({{"Anna", "29.10.2004", 420, 0}, {"Jörg \"J\"", "", 7, 0}})},
      {"a timed list", TimedList({{"Ben", "01.01.2025", 3, 95}})},
      {"Windows-1252 text, all its bytes", std::string("&n1=J\xF6rg\x80\x81\x8D\x9D\xFF\r\n")},
      {"settings without a line end", "&ton=an&stufe=2"},
      {"an empty file", ""},
      {"bare LF and a trailing CR", "&a=1\nb\r"},
      {"control bytes and backslashes", std::string("&a=\x01\t\\x\x7F", 9)},
  };
  for (const auto& c : cases) {
    Backup backup{"swfhelper-play", "/home/anna/Quiz CD", {{"/liste.txt", c.content}}};
    const std::string text = FormatBackup(backup);
    const ReadBackup read = ParseBackup(text);
    // ASSERT rather than EXPECT, as the lines below reach into the optional; the same goes for the
    // size before files[0].
    ASSERT_TRUE(read.backup) << c.what << ": " << read.error;
    EXPECT_TRUE(read.refused.empty()) << c.what;
    ASSERT_EQ(read.backup->files.size(), 1u) << c.what;
    // Compares bytes, so a lost final CR LF or a wrong code page shows up here.
    EXPECT_EQ(read.backup->files[0].content, c.content) << c.what;
    EXPECT_EQ(read.backup->files[0].name, "/liste.txt") << c.what;
    EXPECT_EQ(read.backup->folder, "/home/anna/Quiz CD") << c.what;
    EXPECT_EQ(read.backup->from, "swfhelper-play") << c.what;
  }
}

// Pins the layout of the text and not just its meaning: one list line per text line, indented by
// three blanks, so that a person can read and edit it.
TEST(Backup, KeepsTheListsReadableOneLineEach) {
  const std::string list = SimpleList({{"Anna", "29.10.2004", 420, 0}});
  const std::string text = FormatBackup({"swfhelper-web", "/quiz", {{"/highscore.txt", list}}});
  EXPECT_NE(text.find("\n   \"&n1=Anna&p1=420&d1=29.10.2004\",\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("base64"), std::string::npos);
  // The byte F6 followed by "r" is no UTF-8, which makes FormatBackup fall back to windows-1252
  // and write the name as "Jörg".
  const std::string latin =
      FormatBackup({"swfhelper-play", "/q", {{"/l.txt", std::string("&n1=J\xF6rg")}}});
  EXPECT_NE(latin.find("\"codepage\": \"windows-1252\""), std::string::npos) << latin;
  EXPECT_NE(latin.find("&n1=Jörg"), std::string::npos) << latin;
}

TEST(Backup, ReadsTheBase64BackupsOfSwfhelperWeb) {
  // As swfhelper-web wrote them before: JSON.stringify(..., null, 1) with btoa of the bytes.
  const std::string text = R"({
 "format": "swfhelper-web",
 "version": 1,
 "folder": "/quiz",
 "files": [
  {"path": "/quiz/highscore.txt", "base64": "Jm4xPUrWcmcNCg=="},
  {"path": "/quizconfig.dat", "base64": "JnRvbj1hbg=="},
  {"path": "/anderswo/liste.txt", "base64": "JmE9MQ=="},
  {"path": "/quiz/film.swf", "base64": "JmE9MQ=="}
 ]
})";
  const ReadBackup read = ParseBackup(text);
  ASSERT_TRUE(read.backup) << read.error;
  // The text has no "from"; ParseBackup fills it in for this format.
  EXPECT_EQ(read.backup->from, "swfhelper-web");
  EXPECT_EQ(read.backup->folder, "/quiz");
  ASSERT_EQ(read.backup->files.size(), 2u);
  EXPECT_EQ(read.backup->files[0].name, "/highscore.txt");
  // Base64 carries the bytes themselves, so D6 arrives without any code page being involved.
  EXPECT_EQ(read.backup->files[0].content, "&n1=J\xD6rg\r\n");
  // "/quizconfig.dat" minus "/quiz" leaves the name without a slash.
  EXPECT_EQ(read.backup->files[1].name, "config.dat");
  EXPECT_EQ(read.backup->files[1].content, "&ton=an");
  EXPECT_EQ(read.version, 1);
  ASSERT_EQ(read.refused.size(), 2u);
  // Refused files keep their whole path in this format, also the movie, whose folder had been cut
  // off for the check.
  EXPECT_EQ(read.refused[0].name, "/anderswo/liste.txt");
  EXPECT_EQ(read.refused[0].reason, "Ungültiger Dateiname.");
  EXPECT_EQ(read.refused[1].name, "/quiz/film.swf");
  EXPECT_EQ(read.refused[1].reason, "Dateizugriff verweigert.");
}

TEST(Backup, NoBackupDamagedOrTooLargeIsAnError) {
  // The message shows how far the reading got. Text that fails in Parse, or has no known format
  // and version, is no backup; that includes the wrong UTF-8, the lone surrogate and the deep
  // nesting, although the rest looks like a backup. Only a fault in the folder or the entries
  // counts as damaged. The newer version also lacks a folder, which shows that the version is
  // checked first.
  const struct {
    std::string what;
    std::string text;
    std::string error;
  } cases[] = {
      {"no JSON", "Anna 420", "Die Datei ist keine Sicherung von swfhelper."},
      {"an empty file", "", "Die Datei ist keine Sicherung von swfhelper."},
      {"a score list", "&n1=Anna&p1=420&d1=\r\n", "Die Datei ist keine Sicherung von swfhelper."},
      {"another JSON file", R"({"name": "x", "version": 2})",
       "Die Datei ist keine Sicherung von swfhelper."},
      {"another format", R"({"format": "swfhelper-web", "version": 2, "folder": "", "files": []})",
       "Die Datei ist keine Sicherung von swfhelper."},
      {"text after the JSON", BackupText("") + "x", "Die Datei ist keine Sicherung von swfhelper."},
      {"no UTF-8", BackupText(Entry("/a.txt", "&a=\xF6")),
       "Die Datei ist keine Sicherung von swfhelper."},
      {"nested too deep", std::string(100, '[') + std::string(100, ']'),
       "Die Datei ist keine Sicherung von swfhelper."},
      {"a newer version", R"({"format": "swfhelper-backup", "version": 3, "files": []})",
       "Die Sicherung stammt von einer neueren Version von swfhelper."},
      {"no folder", R"({"format": "swfhelper-backup", "version": 2, "files": []})",
       "Die Sicherung ist beschädigt."},
      {"files no list", R"({"format": "swfhelper-backup", "version": 2, "folder": "", "files": 1})",
       "Die Sicherung ist beschädigt."},
      {"a name that is no text", BackupText(R"({"name": 5, "codepage": "utf-8", "lines": []})"),
       "Die Sicherung ist beschädigt."},
      {"lines no list", BackupText(R"({"name": "/a.txt", "codepage": "utf-8", "lines": "&a"})"),
       "Die Sicherung ist beschädigt."},
      {"a line no text", BackupText(R"({"name": "/a.txt", "codepage": "utf-8", "lines": [1]})"),
       "Die Sicherung ist beschädigt."},
      {"an unknown code page",
       BackupText(R"({"name": "/a.txt", "codepage": "koi8-r", "lines": ["&a"]})"),
       "Die Sicherung ist beschädigt."},
      {"a character Windows-1252 lacks",
       BackupText(R"({"name": "/a.txt", "codepage": "windows-1252", "lines": ["&a=\u0416"]})"),
       "Die Sicherung ist beschädigt."},
      {"a lone surrogate", BackupText(Entry("/a.txt", "&a=\\udc00")),
       "Die Datei ist keine Sicherung von swfhelper."},
      {"bad base64",
       R"({"format": "swfhelper-web", "version": 1, "folder": "/q", "files": [{"path": "/q/a.txt", "base64": "Jm!="}]})",
       "Die Sicherung ist beschädigt."},
      {"too large", std::string(kMaxBackupText + 1, ' '), "Die Sicherung ist zu groß."},
  };
  for (const auto& c : cases) {
    const ReadBackup read = ParseBackup(c.text);
    EXPECT_FALSE(read.backup) << c.what;
    EXPECT_EQ(read.error, c.error) << c.what;
    // Entries refused before the damage was found must not be left behind.
    EXPECT_TRUE(read.refused.empty()) << c.what;
  }
}

// A refused file costs only itself. Each entry follows a harmless one that has to be loaded in
// every case.
TEST(Backup, LeavesOutWhatTheHelperNeverWrites) {
  // Three bytes over the limit, and otherwise acceptable variable text, so that the size alone is
  // the reason.
  const std::string huge = "&a=" + std::string(kMaxBackupFileSize, 'x');
  // `entry` is JSON and `name` is what it must decode to, which is why the backslash and the
  // control byte are written differently in the two. "/index.HTML. " shows that capitals, a final
  // dot and a final blank do not get a page past the write rule.
  const struct {
    std::string what;
    std::string entry;
    std::string name;
    std::string reason;  // "": loaded
  } cases[] = {
      {"a list", Entry("/highscore.txt", "&n1=Anna"), "/highscore.txt", ""},
      {"a list in a folder", Entry("/daten/liste.txt", "&a=1"), "/daten/liste.txt", ""},
      {"config.dat beside", Entry("config.dat", "&ton=an"), "config.dat", ""},
      {"up and out", Entry("/../etc/passwd", "&a=1"), "/../etc/passwd", "Ungültiger Dateiname."},
      {"up in the middle", Entry("/daten/../../x.txt", "&a=1"), "/daten/../../x.txt",
       "Ungültiger Dateiname."},
      {"a dot folder", Entry("/./x.txt", "&a=1"), "/./x.txt", "Ungültiger Dateiname."},
      {"a drive", Entry("C:/x.txt", "&a=1"), "C:/x.txt", "Ungültiger Dateiname."},
      {"a backslash", Entry("/daten\\\\x.txt", "&a=1"), "/daten\\x.txt", "Ungültiger Dateiname."},
      {"a folder beside", Entry("daten/x.txt", "&a=1"), "daten/x.txt", "Ungültiger Dateiname."},
      {"an empty part", Entry("//x.txt", "&a=1"), "//x.txt", "Ungültiger Dateiname."},
      {"a folder only", Entry("/daten/", "&a=1"), "/daten/", "Ungültiger Dateiname."},
      {"no name", Entry("", "&a=1"), "", "Ungültiger Dateiname."},
      {"a control byte", Entry("/a\\u0001.txt", "&a=1"), "/a\x01.txt", "Ungültiger Dateiname."},
      {"the helper's lock file", Entry("/.liste.txt.swfhelper-lock", "&a=1"),
       "/.liste.txt.swfhelper-lock", "Ungültiger Dateiname."},
      {"a movie", Entry("/quiz.swf", "&a=1"), "/quiz.swf", "Dateizugriff verweigert."},
      {"a page", Entry("/index.HTML. ", "&a=1"), "/index.HTML. ", "Dateizugriff verweigert."},
      {"a script", Entry("/swfhelper-sw.js", "&a=1"), "/swfhelper-sw.js",
       "Dateizugriff verweigert."},
      {"a program", Entry("/START.BAT", "&a=1"), "/START.BAT", "Dateizugriff verweigert."},
      {"no variable text", Entry("/liste.txt", "<script>alert(1)</script>"), "/liste.txt",
       "Dateizugriff verweigert."},
      {"a huge list", Entry("/gross.txt", huge), "/gross.txt",
       "Die Datei ist zu groß für eine Sicherung."},
  };
  for (const auto& c : cases) {
    // The harmless entry goes first, so files[0] is known and the tried one can only be files[1].
    const ReadBackup read = ParseBackup(BackupText(Entry("/bleibt.txt", "&a=1") + "," + c.entry));
    ASSERT_TRUE(read.backup) << c.what << ": " << read.error;
    // Guards files[0] below.
    ASSERT_GE(read.backup->files.size(), 1u) << c.what;
    EXPECT_EQ(read.backup->files[0].name, "/bleibt.txt") << c.what;
    if (c.reason.empty()) {
      EXPECT_TRUE(read.refused.empty()) << c.what;
      ASSERT_EQ(read.backup->files.size(), 2u) << c.what;
      EXPECT_EQ(read.backup->files[1].name, c.name) << c.what;
    } else {
      EXPECT_EQ(read.backup->files.size(), 1u) << c.what;
      ASSERT_EQ(read.refused.size(), 1u) << c.what;
      EXPECT_EQ(read.refused[0].name, c.name) << c.what;
      // The reason also tells which check refused the file: the name, the write rule or the size.
      EXPECT_EQ(read.refused[0].reason, c.reason) << c.what;
    }
  }
}

// The first entry wins even though the contents differ; the second is reported and not dropped in
// silence.
TEST(Backup, ANameGivenTwiceIsLoadedOnce) {
  const ReadBackup read =
      ParseBackup(BackupText(Entry("/a.txt", "&a=1") + "," + Entry("/a.txt", "&a=2")));
  ASSERT_TRUE(read.backup);
  ASSERT_EQ(read.backup->files.size(), 1u);
  EXPECT_EQ(read.backup->files[0].content, "&a=1");
  ASSERT_EQ(read.refused.size(), 1u);
  EXPECT_EQ(read.refused[0].reason, "Die Datei steht zweimal in der Sicherung.");
}

TEST(MergeBackupFile, ByTheHelpersOwnRanking) {
  // The fields are name, date, points and time. Ben and Dora have equal points to show how a tie
  // is settled; Fast and Slow have equal points and differ in time.
  const ScoreEntry anna{"Anna", "01.02.2025", 420, 0};
  const ScoreEntry ben{"Ben", "02.02.2025", 300, 0};
  const ScoreEntry cem{"Cem", "03.02.2025", 500, 0};
  const ScoreEntry dora{"Dora", "04.02.2025", 300, 0};
  const ScoreEntry fast{"Fast", "01.03.2025", 2, 40};
  const ScoreEntry slow{"Slow", "02.03.2025", 2, 90};
  const ScoreEntry few{"Few", "03.03.2025", 1, 300};
  // `content` is what the merge must hand back: the full text to write, the backup's own text for
  // a conflict, and nothing for kSame. SimpleList({}) is a formatted list without results and not
  // an empty text, so it is merged into and not treated as a new file.
  const struct {
    std::string what;
    std::string name;
    std::optional<std::string> current;
    std::string incoming;
    MergeKind kind;
    std::string content;
  } cases[] = {
      {"nothing there", "/l.txt", std::nullopt, SimpleList({anna}), MergeKind::kNew,
       SimpleList({anna})},
      {"an empty file there", "/l.txt", "", SimpleList({anna}), MergeKind::kNew,
       SimpleList({anna})},
      {"the same list", "/l.txt", SimpleList({anna}), SimpleList({anna}), MergeKind::kSame, ""},
      {"simple lists interleave", "/l.txt", SimpleList({cem, ben}), SimpleList({anna}),
       MergeKind::kMerged, SimpleList({cem, anna, ben})},
      {"results held already are not doubled", "/l.txt", SimpleList({cem, anna}),
       SimpleList({anna, ben}), MergeKind::kMerged, SimpleList({cem, anna, ben})},
      {"the list holds all the backup has", "/l.txt", SimpleList({cem, anna, ben}),
       SimpleList({anna}), MergeKind::kSame, ""},
      {"a result twice in the backup", "/l.txt", SimpleList({anna}), SimpleList({anna, anna}),
       MergeKind::kMerged, SimpleList({anna, anna})},
      {"equal points: the backup's goes first, as a new entry", "/l.txt", SimpleList({ben}),
       SimpleList({dora}), MergeKind::kMerged, SimpleList({dora, ben})},
      {"a fresh list there", "/l.txt", SimpleList({}), SimpleList({anna}), MergeKind::kMerged,
       SimpleList({anna})},
      {"timed lists: fewer points, then less time", "/z.txt", TimedList({slow}),
       TimedList({few, fast}), MergeKind::kMerged, TimedList({few, fast, slow})},
      {"a simple and a timed list", "/l.txt", SimpleList({anna}), TimedList({fast}),
       MergeKind::kConflict, TimedList({fast})},
      {"a list and other text", "/l.txt", SimpleList({anna}), "&frage1=Wer?", MergeKind::kConflict,
       "&frage1=Wer?"},
      {"other text that differs", "/fragen.txt", "&frage1=Wo?", "&frage1=Wer?",
       MergeKind::kConflict, "&frage1=Wer?"},
      {"config.dat keeps its values, gains new keys", "config.dat", "&ton=aus&stufe=2",
       "&ton=an&name=Anna", MergeKind::kMerged, "&ton=aus&stufe=2&name=Anna"},
      {"config.dat with nothing new", "config.dat", "&ton=aus&stufe=2", "&stufe=3",
       MergeKind::kSame, ""},
  };
  for (const auto& c : cases) {
    // The view points into c.current, which outlives the call; nullopt stands for no file at all
    // and is kept apart from an empty one.
    const std::optional<std::string_view> current =
        c.current ? std::optional<std::string_view>(*c.current) : std::nullopt;
    const Merge merge = MergeBackupFile(c.name, current, c.incoming);
    EXPECT_EQ(merge.kind, c.kind) << c.what;
    // In the interleaved case Anna's 420 points must land between Cem's 500 and Ben's 300. In
    // config.dat "ton" stays "aus" although the backup says "an", and only "name" is added at the
    // end.
    EXPECT_EQ(merge.content, c.content) << c.what;
  }
}

TEST(MergeBackupFile, WhatFallsBelowPlaceHundredIsLeftOut) {
  ScoreTable full;
  // Every place is taken, from P1 with 999 points down to P100 with 900.
  for (int i = 1; i <= kPlaces; ++i) full[i] = {"P" + std::to_string(i), "", 1000 - i, 0};
  const std::string current = FormatList(full, SimpleLayout());
  // Top beats everyone and pushes the list down by one; Low has fewer points than the last place
  // and finds none.
  const Merge merge =
      MergeBackupFile("/l.txt", current, SimpleList({{"Top", "", 5000, 0}, {"Low", "", 1, 0}}));
  // The content is a list only if the merge went through, so the test stops here otherwise.
  ASSERT_EQ(merge.kind, MergeKind::kMerged);
  const ScoreTable merged = ParseList(merge.content, SimpleLayout());
  EXPECT_EQ(merged[1].Name, "Top");
  EXPECT_EQ(merged[2].Name, "P1");
  // P100 was pushed out by Top, and Low did not take the last place from P99.
  EXPECT_EQ(merged[100].Name, "P99");
}

}  // namespace
}  // namespace swf
