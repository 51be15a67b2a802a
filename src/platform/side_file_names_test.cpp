#include "platform/side_file_names.h"

#include <gtest/gtest.h>

namespace swf {
namespace {

TEST(SideFileNames, ShortNamesKeepEveryDerivedNameWithinALegalLength) {
  EXPECT_EQ(ShortBase("s.txt"), "s.txt");
  EXPECT_EQ(ShortBase(std::string(200, 'n')), std::string(200, 'n'));
  // FNV-1a, 64 bits, over 201 times "a" and over 300 times "n" (worked out apart from this code).
  EXPECT_EQ(ShortBase(std::string(201, 'a')), std::string(200, 'a') + "~" + "9a253eda0ce95884");
  EXPECT_EQ(ShortBase(std::string(300, 'n')), std::string(200, 'n') + "~" + "a4cf91b7088f4495");
  const std::string longest(255, 'x');
  EXPECT_LE(LockFileName(longest).size(), 255u);
  EXPECT_LE(TempFileName(longest, std::string(22, 'R')).size(), 255u);
  EXPECT_EQ(LockFileName("s.txt"), ".s.txt.swfhelper-lock");
  EXPECT_EQ(TempFileName("s.txt", "12-0"), ".s.txt.12-0.swfhelper-tmp");
}

TEST(SideFileNames, TemporaryNamesOfOneFileAreKnownAndNoOthers) {
  const struct {
    std::string name;
    bool is_temp;
  } cases[] = {
      {".s.txt.Ab12Cd.swfhelper-tmp", true},   // mkstemp's form
      {".s.txt.4711-12.swfhelper-tmp", true},  // process number and count
      {".s.txt.4711-12-old.swfhelper-tmp", true},
      {".s.txt.a.swfhelper-tmp", true},
      {".s.txt." + std::string(22, 'z') + ".swfhelper-tmp", true},
      {".s.txt." + std::string(23, 'z') + ".swfhelper-tmp", false},
      {".s.txt..swfhelper-tmp", false},
      {".s.txt.swfhelper-tmp", false},
      {".s.txt.a_b.swfhelper-tmp", false},
      {".s.txt.a b.swfhelper-tmp", false},
      {".s.txt.a.b.swfhelper-tmp", false},
      {".t.txt.Ab12Cd.swfhelper-tmp", false},
      {".S.TXT.Ab12Cd.swfhelper-tmp", false},
      {"..s.txt.1-0.swfhelper-tmp", false},
      {".s.txt.1-0.swfhelper-tmp~", false},
      {".s.txt.swfhelper-lock", false},
      {".s.txt.swfhelper-Ab12Cd", false},
      {"s.txt.Ab12Cd.swfhelper-tmp", false},
      {"s.txt", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsTempFileName(c.name, "s.txt"), c.is_temp) << c.name;
  // A list named like a temporary file of another is never its own leftover.
  const std::string odd = ".x.Ab12Cd.swfhelper-tmp";
  EXPECT_FALSE(IsTempFileName(odd, odd));
  // Long names: the leftovers of one are not those of another with the same first 200 bytes.
  const std::string long_base(230, 'b');
  EXPECT_TRUE(IsTempFileName(TempFileName(long_base, "7-1"), long_base));
  EXPECT_FALSE(IsTempFileName(TempFileName(long_base, "7-1"), long_base + "c"));
}

// The old list a replace moved aside: a temporary name of that list whose unique part ends "-old".
TEST(SideFileNames, BackupsAreTheTemporaryNamesMarkedOld) {
  const struct {
    const char* name;
    bool is_backup;
  } cases[] = {
      {".s.txt.616-0-old.swfhelper-tmp", true},  {".s.txt.old.swfhelper-tmp", false},
      {".s.txt.616-0.swfhelper-tmp", false},     {".s.txt.616-0-old.swfhelper-lock", false},
      {".t.txt.616-0-old.swfhelper-tmp", false}, {".s.txt.616-0-old_.swfhelper-tmp", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsBackupFileName(c.name, "s.txt"), c.is_backup) << c.name;
}

TEST(SideFileNames, SideFilesOfAnyFileAreKnownByTheirForm) {
  const struct {
    std::string name;
    bool is_side;
  } cases[] = {
      {LockFileName("s.txt"), true},
      {TempFileName("s.txt", "Ab12Cd"), true},
      {LockFileName(std::string(300, 'n')), true},
      {".swfhelper-lock", true},
      {"s.txt.swfhelper-lock", false},  // not hidden
      {".s.txt.swfhelper-lock~", false},
      {".s.txt.swfhelper-locks", false},
      {".s.txt", false},
      {"s.txt", false},
      {".", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSideFileName(c.name), c.is_side) << c.name;
}

}  // namespace
}  // namespace swf
