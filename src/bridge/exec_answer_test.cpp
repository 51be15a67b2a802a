#include "bridge/exec_answer.h"

#include <gtest/gtest.h>

namespace swf {
namespace {

TEST(JsonString, EscapesWhatJsonMustAndMendsBrokenUtf8) {
  EXPECT_EQ(JsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(JsonString("Zeile 1\nZeile 2\t\x01"), "\"Zeile 1\\nZeile 2\\t\\u0001\"");
  EXPECT_EQ(JsonString("J\xFCrgen"), "\"J\xEF\xBF\xBDrgen\"");  // a Windows-1252 byte
  EXPECT_EQ(JsonString("\xE2\x80\x9E\xC3\xBC\xE2\x80\x9C"), "\"\xE2\x80\x9E\xC3\xBC\xE2\x80\x9C\"");
}

TEST(JsonBox, IsNullOrAnObject) {
  EXPECT_EQ(JsonBox(std::nullopt), "null");
  EXPECT_EQ(JsonBox(Box{"error", "swfhelper", "Datei nicht gefunden."}),
            "{\"icon\":\"error\",\"title\":\"swfhelper\",\"text\":\"Datei nicht gefunden.\"}");
}

// Both wings' pages read these names; "file" and "written" only where the page keeps the files.
TEST(ExecAnswerJson, OneSetOfNamesForBothWings) {
  const auto answer = [](auto fill) {
    ExecAnswer a;
    fill(a);
    return a;
  };
  const struct {
    const char* what;
    ExecAnswer answer;
    std::string json;
  } cases[] = {
      {"nothing ran", answer([](ExecAnswer&) {}),
       R"({"ran":false,"exitCode":null,"box":null,"notice":null})"},
      {"another program",
       answer([](ExecAnswer& a) { a.notice = "Das Programm \xE2\x80\x9Ex\xE2\x80\x9C"; }),
       "{\"ran\":false,\"exitCode\":null,\"box\":null,\"notice\":\"Das Programm "
       "\xE2\x80\x9Ex\xE2\x80\x9C\"}"},
      {"ran with a box", answer([](ExecAnswer& a) {
         a.ran = true;
         a.exit_code = 1;
         a.box = Box{"error", "swfhelper", "Dateizugriff verweigert."};
       }),
       R"({"ran":true,"exitCode":1,"box":{"icon":"error","title":"swfhelper",)"
       R"("text":"Dateizugriff verweigert."},"notice":null})"},
      {"web, planned",
       answer([](ExecAnswer& a) { a.file = std::optional<std::string>("/quiz/l.txt"); }),
       R"({"ran":false,"exitCode":null,"box":null,"notice":null,"file":"/quiz/l.txt"})"},
      {"web, nothing to read", answer([](ExecAnswer& a) { a.file.emplace(); }),
       R"({"ran":false,"exitCode":null,"box":null,"notice":null,"file":null})"},
      {"web, ran and wrote", answer([](ExecAnswer& a) {
         a.ran = true;
         a.exit_code = 0;
         a.file = std::optional<std::string>("/config.dat");
         a.written = std::vector<std::string>{"/config.dat"};
       }),
       R"({"ran":true,"exitCode":0,"box":null,"notice":null,"file":"/config.dat",)"
       R"("written":["/config.dat"]})"},
      {"web, wrote nothing", answer([](ExecAnswer& a) { a.written.emplace(); }),
       R"({"ran":false,"exitCode":null,"box":null,"notice":null,"written":[]})"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExecAnswerJson(c.answer), c.json) << c.what;
}

}  // namespace
}  // namespace swf
