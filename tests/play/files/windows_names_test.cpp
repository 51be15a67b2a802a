#include "play/files/windows_names.h"

#include <gtest/gtest.h>

#include "support/temp_tree.h"

namespace swf::play {
namespace {

TEST(FoldCase, LowersAsciiAndTheLatinLettersOfWindows1252) {
  const struct {
    std::string name, folded;
  } cases[] = {
      {"HIGHSCORE.TXT", "highscore.txt"},
      {"Quiz_2003 (CD).swf", "quiz_2003 (cd).swf"},
      {"ÄÖÜ_ÀÉÎÕÞ", "äöü_àéîõþ"},
      {"äöüß×÷ÿ", "äöüß×÷ÿ"},  // lower already, no letter, or no upper case form of its own
      {"ŠŒŽŸ", "šœžÿ"},
      {"ĀĹ€", "ĀĹ€"},  // letters Windows-1252 does not hold stay as they are
      {"GR\xDC\xDF"
       "E.TXT",
       "grüße.txt"},  // Windows-1252 bytes
      {"\x8A\x8C\x8E\x9F", "šœžÿ"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FoldCase(c.name), c.folded) << c.name;
}

class FindWindowsNameTest : public ::testing::Test {
 protected:
  FindWindowsNameTest() {
    for (const char* file : {"Daten/HIGHSCORE.TXT", "Daten/Sub/Fragen.txt", "liste.txt",
                             "LISTE.TXT", "Liste.txt", "BILDER/a.png", "Bilder/b.png", "Höhe.txt",
                             "Gr\xFC\xDF"
                             "e.txt",
                             ".versteckt/x.txt", ".Geheim.txt", "Daten/.lock"}) {
      tree_.Write(file, file);
    }
  }
  TempTree tree_;
};

TEST_F(FindWindowsNameTest, FindsTheEntryWindowsWouldOpen) {
  const struct {
    const char* relative;
    std::optional<std::string> found;
  } cases[] = {
      {"Daten/HIGHSCORE.TXT", "Daten/HIGHSCORE.TXT"},
      {"daten/highscore.txt", "Daten/HIGHSCORE.TXT"},
      {"DATEN\\HighScore.Txt", "Daten/HIGHSCORE.TXT"},
      {"\\daten\\highscore.txt", "Daten/HIGHSCORE.TXT"},
      {"./daten//SUB/fragen.TXT", "Daten/Sub/Fragen.txt"},
      {"daten/sub", "Daten/Sub"},
      // Several of one name but for case: the exact one, else the first in byte order.
      {"liste.txt", "liste.txt"},
      {"Liste.txt", "Liste.txt"},
      {"LISTE.TXT", "LISTE.TXT"},
      {"LiStE.tXt", "LISTE.TXT"},
      {"bilder/a.png", "BILDER/a.png"},
      {"Bilder/b.png", "Bilder/b.png"},
      {"bilder/b.png", std::nullopt},  // "BILDER" comes first, and it has no b.png
      // Latin letters in UTF-8, and a name on disk in Windows-1252 bytes.
      {"HÖHE.TXT", "Höhe.txt"},
      {"GRÜßE.TXT",
       "Gr\xFC\xDF"
       "e.txt"},
      {"GR\xDC\xDF"
       "E.TXT",
       "Gr\xFC\xDF"
       "e.txt"},
      // Nothing there, nothing above, nothing hidden, no folder that is a file.
      {"highscore.txt", std::nullopt},
      {"Daten/HIGHSCORE.TXT/x", std::nullopt},
      {"Daten/../liste.txt", std::nullopt},
      {"..", std::nullopt},
      {".versteckt/x.txt", std::nullopt},
      {".VERSTECKT/x.txt", std::nullopt},
      {".Geheim.txt", std::nullopt},
      {"daten/.lock", std::nullopt},
      {"", std::nullopt},
      {"/", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindWindowsName(tree_.root(), c.relative), c.found) << c.relative;
  }
}

TEST_F(FindWindowsNameTest, KeepsTheGivenNameOfAFileAboutToBeMade) {
  const struct {
    const char* relative;
    std::optional<std::string> found;
  } cases[] = {
      {"daten/highscore.txt", "Daten/HIGHSCORE.TXT"},  // an existing file of another case
      {"daten/NEU.txt", "Daten/NEU.txt"},
      {"daten/sub/Neu.txt", "Daten/Sub/Neu.txt"},
      {"bilder/b.png", "BILDER/b.png"},
      {"neu.txt", "neu.txt"},
      {"fehlt/neu.txt", std::nullopt},  // only the last part may be missing
      {"daten/.neu", std::nullopt},
      {"Daten/HIGHSCORE.TXT/neu.txt", std::nullopt},
      {"daten/..", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindWindowsName(tree_.root(), c.relative, LastPart::kMayBeNew), c.found)
        << c.relative;
  }
}

}  // namespace
}  // namespace swf::play
