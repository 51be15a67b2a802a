/*
 * Pins down which texts ParseInteger accepts, their values, and what the Failure carries for the
 * others. The first two tests use the default origin; the last passes each origin explicitly and
 * expects it back.
 */
#include "vartext/integer_text.h"

#include <gtest/gtest.h>

#include "platform/failure.h"

namespace swf {
namespace {

// The pairs sit at the edges of the rule: both ends of the signed range, hex patterns whose top
// bit makes them negative, and leading zeros that make a text long without making its value large.
// The text with a NUL is built with its length, 5, because a plain literal would end at the NUL.
TEST(ParseInteger, AcceptsDecimalAndHexAsTheProgramAlwaysDid) {
  const struct {
    std::string text;
    int32_t value;
  } cases[] = {
      {"0", 0},
      {"-0", 0},
      {"+0", 0},
      {"00", 0},
      {" 12", 12},
      {"  +$01", 1},
      {"420", 420},
      {"-1", -1},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"$7FFFFFFF", 2147483647},
      {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN},
      {"-$FFFFFFFF", 1},
      {"$07FFFFFFF", 2147483647},
      {"x1E", 30},
      {"-x1E", -30},
      {"0XFF", 255},
      {" -0xf", -15},
      {"xEe", 238},
      {"000000000000000000042", 42},
      {std::string("12\0"
                   "34",
                   5),
       12},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseInteger(c.text), c.value) << "'" << c.text << "'";
}

// "2147483648" and "-2147483649" are one past either end, and "$1FFFFFFFF" needs 33 bits. "1x" and
// "00x1" fail because a hex mark counts only at the start or after a single zero.
TEST(ParseInteger, RejectsEverythingElseQuotingTheTextUnchanged) {
  const std::string cases[] = {"",     "   ", "+",    "-",          "--1",         "+-1",
                               "- 5",  "12 ", "\t12", "2147483648", "-2147483649", "$1FFFFFFFF",
                               "$",    "0x",  "x",    "X",          "$g",          "1x",
                               "0x0x", "12a", "1.5",  "00x1",       "4294967296",  "99999999999"};
  for (const std::string& text : cases) {
    try {
      ParseInteger(text);
      // Reached only when nothing was thrown; the loop goes on, so one run names each text wrongly
      // accepted.
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.Message(), "'" + text + "' ist kein gültiger Integerwert");
      EXPECT_EQ(failure.subject(), text);
    }
  }
}

// Look-alikes of digits, signs and the hex mark are no part of a number, and the failure says
// where its text came from so that a box can show it in the right encoding.
TEST(ParseInteger, LookAlikesAreNoNumberAndTheOriginIsKept) {
  // Some literals are split because a hex escape takes in every hex digit that follows: "\x8D" and
  // "5" written together would be one escape.
  const std::string cases[] = {"\xEF\xBC\x99\xEF\xBC\x99", "1\xEF\xBC\x90",
                               "\xEF\xBC\x8D"
                               "5",
                               "\xEF\xBC\x84"
                               "FF",
                               "\xC2\xA0"
                               "5"};
  for (const std::string& text : cases) {
    for (const TextOrigin origin : {TextOrigin::kArgument, TextOrigin::kFile}) {
      try {
        ParseInteger(text, origin);
        ADD_FAILURE() << "accepted '" << text << "'";
      } catch (const Failure& failure) {
        EXPECT_EQ(failure.subject(), text);
        EXPECT_EQ(failure.subject_origin(), origin);
      }
    }
  }
}

}  // namespace
}  // namespace swf
