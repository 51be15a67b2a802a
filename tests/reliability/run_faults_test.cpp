// What a run does when the system refuses it something: memory for a file far larger than
// memory, room beyond the file size limit, a current directory that was removed, an output that
// cannot be written; and how it shows a quoted text with control bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "reliability/files.h"
#include "reliability/spawn.h"

namespace swf::reliability {
namespace {

using e2e::ReadBytes;
using e2e::TempDir;
using e2e::WriteBytes;

constexpr long kMemoryLimit = 512L << 20;

off_t SizeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_size;
}

// A list or settings file of 2 TB (sparse: it takes no room on the disk) cannot be held in
// memory: the run says so once and leaves every file as it was.
TEST(RunFaults, AFileLargerThanMemoryIsReportedAndLeftAsItIs) {
#ifdef SWF_SANITIZED
  GTEST_SKIP() << "AddressSanitizer ends the process where operator new would throw bad_alloc";
#endif
  const struct {
    std::vector<std::string> args;
    std::string file;  // relative to the folder above the working directory
  } cases[] = {
      {{"hs_eintrag", "/s.txt", "Neu", "5"}, "w/s.txt"},
      {{"hs2_eintrag", "/t.txt", "Neu", "5", "1"}, "w/t.txt"},
      {{"config", "a", "1"}, "wconfig.dat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    TempDir dir;
    ASSERT_EQ(mkdir(dir.File("w").c_str(), 0755), 0);
    const std::string file = dir.File(c.file);
    WriteBytes(file, "&n1=x");
    constexpr off_t kHuge = off_t{2} << 40;
    ASSERT_EQ(truncate(file.c_str(), kHuge), 0);
    Launch launch;
    launch.args = c.args;
    launch.cwd = dir.File("w");
    launch.memory_limit = kMemoryLimit;
    const RunResult run = Execute(launch);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "swfhelper: Zu wenig Arbeitsspeicher.\n");
    EXPECT_EQ(SizeOf(file), kHuge);
    EXPECT_TRUE(TempFilesIn(dir.File("w")).empty());
    EXPECT_TRUE(TempFilesIn(dir.path()).empty());
  }
}

// The number of "&" in a settings file says nothing about the memory its pairs need: a file of
// 16 MB of "&" holds no pair at all and is read within a small memory limit.
// (The limit applies only without sanitizers.)
TEST(RunFaults, ASettingsFileOfAmpersandsNeedsNoMoreMemoryThanItsSize) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File("w").c_str(), 0755), 0);
  WriteBytes(dir.File("wconfig.dat"), std::string(16 << 20, '&'));
  Launch launch;
  launch.args = {"config", "sound", "1"};
  launch.cwd = dir.File("w");
  launch.memory_limit = kMemoryLimit;
  const RunResult run = Execute(launch);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadBytes(dir.File("wconfig.dat")), "&sound=1");
}

// Under a file size limit (ulimit -f) the write fails with EFBIG instead of the signal ending the
// run: one error, the old file, no temporary file.
TEST(RunFaults, AWriteBeyondTheFileSizeLimitFailsCleanly) {
  TempDir dir;
  const std::string list = dir.File("s.txt");
  const std::string content = ListText(Kind::kSimple, kTwo);
  WriteBytes(list, content);
  Launch launch;
  launch.args = {"hs_eintrag", "/s.txt", "Neu", "5"};
  launch.cwd = dir.path();
  launch.file_size_limit = 1000;  // a list takes about 1.8 KB
  const RunResult run = Execute(launch);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "swfhelper: E/A-Fehler " + std::to_string(EFBIG) + ".\n");
  EXPECT_EQ(ReadBytes(list), content);
  EXPECT_TRUE(TempFilesIn(dir.path()).empty());
}

// Started in a folder that has been removed: what needs no file works as anywhere; a command
// that needs one says that the file name is not valid.
TEST(RunFaults, ARemovedCurrentDirectoryStopsOnlyCommandsThatNeedAFile) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out_start;
    std::string err;
  } cases[] = {
      {{}, 0, "Tool für Flash-Anwendungen\n", ""},
      {{"--version"}, 0, "swfhelper ", ""},
      {{"--help"}, 0, "", ""},
      {{"unbekannt"}, 2, "", "swfhelper: 'unbekannt' ist kein Befehl\n"},
      {{"hs_eintrag"}, 0, "", ""},
      {{"hs2_eintrag"}, 0, "", ""},
      {{"config"}, 0, "", ""},
      {{"hs_reset", "/s.txt"}, 1, "", "swfhelper: Ungültiger Dateiname.\n"},
      {{"hs_check", "/s.txt"}, 1, "", "swfhelper: Ungültiger Dateiname.\n"},
      {{"hs_eintrag", "/s.txt", "A", "1"}, 1, "", "swfhelper: Ungültiger Dateiname.\n"},
      {{"config", "a", "1"}, 1, "", "swfhelper: Ungültiger Dateiname.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(no argument)" : c.args[0]);
    TempDir dir;
    const std::string gone = dir.File("gone");
    ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
    Launch launch;
    launch.args = c.args;
    launch.cwd = gone;
    launch.remove_cwd = true;
    const RunResult run = Execute(launch);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_TRUE(run.out.starts_with(c.out_start)) << run.out;
    const bool prints_a_text = c.args.empty() || c.args[0].starts_with("--");
    EXPECT_EQ(run.out.empty(), !prints_a_text) << run.out;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(e2e::ListDir(dir.path()), std::vector<std::string>{});
  }
}

// The about, help and version texts are the whole point of those runs: when they cannot be
// written, the run fails.
TEST(RunFaults, ATextThatCannotBeWrittenFailsTheRun) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"--help"}, {"--version"}}) {
    SCOPED_TRACE(args.empty() ? "(no argument)" : args[0]);
    TempDir dir;
    Launch launch;
    launch.args = args;
    launch.cwd = dir.path();
    launch.stdout_path = "/dev/full";
    const RunResult run = Execute(launch);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "swfhelper: Zu wenig Speicherplatz.\n");
  }
}

// A text quoted in an error line shows its control bytes escaped, on one line; the files keep
// every byte as it was given.
TEST(RunFaults, ControlBytesInAnErrorLineAreShownEscaped) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"hs_eintrag", "/s.txt", "A", "x\ny"},
       1,
       "swfhelper: 'x\\ny' ist kein gültiger Integerwert.\n"},
      {{"hs_eintrag", "/s.txt", "A", "\x1b[2J\r\t\x7f\x01"},
       1,
       "swfhelper: '\\x1b[2J\\r\\t\\x7f\\x01' ist kein gültiger Integerwert.\n"},
      {{"bad\nword\x1b]0;x\x07"}, 2, "swfhelper: 'bad\\nword\\x1b]0;x\\x07' ist kein Befehl\n"},
      {{"hs_eintrag", "/s.txt", "A", "ü\\x"},
       1,
       "swfhelper: 'ü\\x' ist kein gültiger Integerwert.\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    Launch launch;
    launch.args = c.args;
    launch.cwd = dir.path();
    const RunResult run = Execute(launch);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
  }
  TempDir dir;
  Launch launch;
  launch.args = {"hs_eintrag", "/s.txt", "A\x1b\tB", "5"};
  launch.cwd = dir.path();
  ASSERT_EQ(Execute(launch).status, 0);
  EXPECT_NE(ReadBytes(dir.File("s.txt")).find("&n1=A\x1b\tB&p1=5&"), std::string::npos);
}

}  // namespace
}  // namespace swf::reliability
