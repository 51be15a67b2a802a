#include "bridge/write_rule.h"

#include <gtest/gtest.h>

#include <string>

namespace swf {
namespace {

TEST(WritableName, NeverWhatABrowserOrTheSystemRunsNorTheHelpersOwnFiles) {
  const struct {
    std::string name;
    bool writable;
  } cases[] = {
      // what movies keep their lists and settings in
      {"scores.txt", true},
      {"config.dat", true},
      {"Quizconfig.dat", true},
      {"highscore.ini", true},
      {"quiz.swf.txt", true},
      {"swf", true},
      {"a.exec", true},
      {"json", true},
      {"swfhelper.txt", true},
      {"my-swfhelper", true},
      // the movie, in any case, also with what Windows and FAT folders drop after the name
      {"quiz.swf", false},
      {"QUIZ.SWF", false},
      {"Quiz.Swf", false},
      {"quiz.swf.", false},
      {"quiz.swf ", false},
      {"quiz.swf. .", false},
      {"film.spl", false},
      // pages, scripts, modules, style sheets, manifests
      {"index.html", false},
      {"index.HTM", false},
      {"seite.xhtml", false},
      {"kopf.shtml", false},
      {"bild.svg", false},
      {"ruffle.js", false},
      {".js", false},
      {"modul.MJS", false},
      {"alt.cjs", false},
      {"core.ruffle.0123abcd.wasm", false},
      {"stil.css", false},
      {"daten.json", false},
      {"site.webmanifest", false},
      // programs Windows starts
      {"swfhelper.exe", false},
      {"START.BAT", false},
      {"run.cmd", false},
      {"command.com", false},
      {"setup.pif", false},
      {"bild.scr", false},
      {"hilfe.hta", false},
      {"x.vbs", false},
      {"x.wsf", false},
      {"x.ps1", false},
      {"Quiz.lnk", false},
      {"x.msi", false},
      {"x.reg", false},
      {"Homepage.url", false},
      {"quiz.desktop", false},
      // pages and settings of web servers
      {"liste.php", false},
      {"liste.phtml", false},
      {"liste.asp", false},
      {"liste.aspx", false},
      {"liste.cgi", false},
      {".htaccess", false},
      {"Web.Config", false},
      // the helper's own files and swfhelper-web's
      {"swfhelper", false},
      {"SWFHELPER", false},
      {"swfhelper-play", false},
      {"swfhelper-web.js", false},
      {"swfhelper-sw.js", false},
      {"swfhelper-sw.js..", false},
      // only the last part counts; both separators
      {"/ruffle/x.wasm", false},
      {"\\ruffle\\x.wasm", false},
      {"/quiz.swf/liste.txt", true},
      {"\\spiele.html\\liste.txt", true},
      {"/spiele/index.html", false},
      // a folder is no file
      {"", false},
      {"/quiz/", false},
      {"\\quiz\\", false},
      {"/quiz/. .", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WritableName(c.name), c.writable) << "'" << c.name << "'";
  }
}

TEST(IsVariableText, OnlyNothingOrWhatTheHelperWrites) {
  const struct {
    std::string content;
    bool variable_text;
  } cases[] = {
      {"&n1=Anna&p1=420&d1=29.10.2004\r\n", true},
      {"&sound=1", true},
      {"&", true},
      {"FWS\x05", false},  // a movie, plain
      {"CWS\x08", false},  // compressed
      {"ZWS\x0d", false},
      {"<!doctype html>", false},
      {"\xEF\xBB\xBF&n1=Anna", false},  // a byte order mark before it: no list the helper wrote
      {" &n1=Anna", false},
      {"\x89PNG\r\n", false},
      {"MZ\x90", false},
      {"n1=Anna&p1=5", false},
      {std::string("\0&", 2), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsVariableText(c.content), c.variable_text) << "'" << c.content << "'";
  }
}

TEST(MayWrite, TheNameAndWhereKnownTheContent) {
  const struct {
    std::string path;
    std::optional<std::string> content;
    bool allowed;
  } cases[] = {
      {"/quiz/liste.txt", std::nullopt, true},
      {"/quiz/liste.txt", "", true},
      {"/quiz/liste.txt", "&n1=Anna", true},
      {"/quizconfig.dat", "&sound=1", true},
      {"/quiz/liste.txt", "FWS\x05", false},  // a movie shipped under a list's name
      {"/quiz/bild.png", "\x89PNG", false},
      {"/quiz/film", "CWS\x08", false},  // a movie without an ending
      {"/quiz/quiz.swf", std::nullopt, false},
      {"/quiz/quiz.swf", "&n1=Anna", false},  // a name is refused whatever it holds
      {"/index.html", "", false},
  };
  for (const auto& c : cases) {
    const std::optional<std::string_view> content =
        c.content ? std::optional<std::string_view>(*c.content) : std::nullopt;
    EXPECT_EQ(MayWrite(c.path, content), c.allowed) << c.path;
  }
}

}  // namespace
}  // namespace swf
