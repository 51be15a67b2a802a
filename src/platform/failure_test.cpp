/*
 * Pins down the codes and German texts that a Failure carries, on objects built by its factory
 * functions and inspected directly, so nothing has to be thrown. The number-to-text table comes
 * first; the later tests rely on the same codes when they compare named failures, refusals and
 * quoted input. WithFullStop is tested alone and on whole messages, since Message() itself carries
 * no closing stop.
 */
#include "platform/failure.h"

#include <gtest/gtest.h>

namespace swf {
namespace {

TEST(FileErrorMessage, GermanMessageByCode) {
  const struct {
    int code;
    const char* message;
  } cases[] = {
      {2, "Datei nicht gefunden"},
      {3, "Ungültiger Dateiname"},
      {4, "Zu viele geöffnete Dateien"},
      {5, "Dateizugriff verweigert"},
      {8, "Zu wenig Arbeitsspeicher"},
      {100, "Versuch hinter dem Dateiende zu lesen"},
      {101, "Zu wenig Speicherplatz"},
      {106, "Ungültige numerische Eingabe"},
      {32, "E/A-Fehler 32"},
      {1, "E/A-Fehler 1"},
      {1175, "E/A-Fehler 1175"},
  };
  // A code without wording of its own falls back to its number, as 1175 gives "E/A-Fehler 1175".
  for (const auto& c : cases) {
    EXPECT_EQ(FileErrorMessage(c.code), c.message);
    const Failure failure = Failure::File(c.code);
    EXPECT_EQ(failure.code(), c.code);
    EXPECT_STREQ(failure.what(), c.message);
  }
}

TEST(Failure, OutOfMemoryIsCodeEight) {
  EXPECT_EQ(Failure::OutOfMemory().code(), 8);
  EXPECT_EQ(WithFullStop(Failure::OutOfMemory().Message()), "Zu wenig Arbeitsspeicher.");
}

// A bridge's refusal reads as the system's failure of the same meaning, and is known as one.
TEST(Failure, ARefusalHasTheSystemsMessageAndSaysSo) {
  const Failure bad_name = Failure::Refused(Failure::Refusal::kBadName);
  const Failure denied = Failure::Refused(Failure::Refusal::kAccessDenied);
  EXPECT_EQ(bad_name.Message(), Failure::BadName().Message());
  EXPECT_EQ(bad_name.code(), Failure::BadName().code());
  EXPECT_EQ(denied.Message(), Failure::AccessDenied().Message());
  EXPECT_EQ(denied.code(), Failure::AccessDenied().code());
  EXPECT_EQ(bad_name.refusal(), Failure::Refusal::kBadName);
  EXPECT_EQ(denied.refusal(), Failure::Refusal::kAccessDenied);
  // Code and message are equal for both kinds, so refusal() alone tells them apart.
  EXPECT_EQ(Failure::AccessDenied().refusal(), std::nullopt);
  EXPECT_EQ(Failure::NotFound().code(), 2);
}

// The comparison must be unsigned: 0xFC sorts after '.' (0x2E) and gets a stop, but as a signed
// char it would be -4 and get none. '!' (0x21), ')' (0x29) and the space (0x20) sort before it.
TEST(WithFullStop, AddsOneWhenTheLastByteSortsAfterAFullStop) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"X.", "X."}, {"X!", "X!"},  {"X)", "X)"},  {"X ", "X "},
      {"", ""},     {"Xa", "Xa."}, {"X9", "X9."}, {"X\xFC", "X\xFC."},
  };
  for (const auto& c : cases) EXPECT_EQ(WithFullStop(c.in), c.out) << c.in;
}

// The blanks must survive, and the subject stays separate from the wording because a display may
// have to decode the two from different encodings.
TEST(Failure, NotAnIntegerKeepsTheUsersBytesApart) {
  const Failure failure = Failure::NotAnInteger(" 12 ");
  EXPECT_EQ(failure.before(), "'");
  EXPECT_EQ(failure.subject(), " 12 ");
  EXPECT_EQ(WithFullStop(failure.Message()), "' 12 ' ist kein gültiger Integerwert.");
}

}  // namespace
}  // namespace swf
